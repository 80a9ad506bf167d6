// Golden replays: a level, a seed and a script of skill assignments run to the end of the level;
// after every step the whole simulation state (masks, zones, per-creature arrays, counters and
// clock) is summed up in a CRC-32, and the trace of those sums is compared with one recorded in
// tests/level/golden/, reporting the first step that differs.
//
// They catch regressions, not errors: when a change to the simulation is meant, record the traces
// again with QV_WRITE_GOLDEN=1 set while running the replay tests, and review the difference.
#pragma once

#include "core/math/Crc32.h"
#include "core/math/Random.h"
#include "level/LevelWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

class ReplayStateBytes {
public:
    void add(int32_t v)
    {
        for (int32_t k = 0; k < 4; ++k)
            myBytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
    }
    template <typename T>
    void add(const Array<T>& a)
    {
        add(a.length());
        for (int32_t i = 0; i < a.length(); ++i)
            add(static_cast<int32_t>(*a.at(i)));
    }
    void add(const ByteArray& a)
    {
        add(a.length());
        myBytes.insert(myBytes.end(), a.data(), a.data() + a.length());
    }
    uint32_t crc(Crc32& crc) { return crc.compute(myBytes.data(), myBytes.size()); }

private:
    std::vector<uint8_t> myBytes;
};

inline uint32_t replayStateCrc(const LevelWorld& w, Crc32& crc)
{
    ReplayStateBytes b;
    b.add(w.mySolidMask);
    b.add(w.mySteelMask);
    b.add(w.myChangedMask);
    b.add(w.myBlockZones);
    b.add(w.myWaterZones);
    b.add(w.myCreatureX);
    b.add(w.myCreatureY);
    b.add(w.myCreatureState);
    b.add(w.myCreatureDir);
    b.add(w.myCreatureCounter);
    b.add(w.myCreatureSubState);
    b.add(w.myCreatureFloater);
    b.add(w.myCreatureClimber);
    b.add(w.myCreatureBomb);
    b.add(w.myFuseTicks);
    b.add(w.myFuseSeconds);
    for (int32_t i = 0; i < w.myCreatureAnims.length(); ++i) {
        const Animation* a = *w.myCreatureAnims.at(i);
        b.add(a ? a->sequence() : -2);
        b.add(a ? a->frame() : -2);
    }
    b.add(w.mySkillCounts);
    for (int32_t v : {int32_t(w.myCreaturesReleased), int32_t(w.myReleaseCount), int32_t(w.myCreaturesGone),
                      int32_t(w.myCreaturesSaved), int32_t(w.myCreaturesHome), int32_t(w.myReleaseTimer),
                      w.myClockTicks, int32_t(w.myEndCountdown), int32_t(w.myNukeIndex), int32_t(w.myTickParity),
                      int32_t(w.myTimeLeft), int32_t(w.myEntranceWait), int32_t(w.myNextEntrance), w.myDirtyRect[0],
                      w.myDirtyRect[1], w.myDirtyRect[2], w.myDirtyRect[3]})
        b.add(v);
    return b.crc(crc);
}

inline std::string replayTraceLine(int32_t step, const LevelWorld& w, Crc32& crc)
{
    std::ostringstream line;
    line << step << " released " << int32_t(w.myCreaturesReleased) << " gone " << int32_t(w.myCreaturesGone)
         << " saved " << int32_t(w.myCreaturesSaved) << " home " << int32_t(w.myCreaturesHome) << " time "
         << w.myTimeLeft << " crc " << std::hex << replayStateCrc(w, crc);
    return line.str();
}

// Before step `step`, the skill of slot `slot` (in level order) goes to creature `creature`.
struct Assignment {
    int32_t step;
    int32_t slot;
    int32_t creature;
};

struct ReplayRun {
    std::vector<std::string> myTrace;
    // Per assignment: the creature was out and took the skill.
    std::vector<bool> myTaken;
    int32_t myResult = 0;
    // Bit s set when some creature stood in state s (below 32) after a step.
    uint32_t myStatesSeen = 0;
};

// Seeds the level's random service and steps the loaded level to its end (at most maxSteps);
// afterStep, when given, runs after every step with the step's number.
inline ReplayRun runReplay(LevelWorld& w, uint32_t seed, const std::vector<Assignment>& script, int32_t maxSteps = 5000,
                           const std::function<void(int32_t)>& afterStep = nullptr)
{
    w.myRandom->seed(seed);
    // A service: it leaves the root's map again when it goes, before the root does.
    Crc32 crc;
    ReplayRun run;
    run.myResult = PlayState_Running;
    for (int32_t step = 1; run.myResult == PlayState_Running && step <= maxSteps; ++step) {
        for (const Assignment& a : script) {
            if (a.step != step)
                continue;
            w.mySelectedSlot = static_cast<uint8_t>(w.mySkillSlotCount - 1 - a.slot);
            run.myTaken.push_back(a.creature < w.myCreaturesReleased && w.assignSkill(a.creature));
        }
        run.myResult = w.step();
        for (int32_t i = 0; i < w.myCreaturesReleased; ++i) {
            const int32_t s = *w.myCreatureState.at(i);
            if (s >= 0 && s < 32)
                run.myStatesSeen |= 1u << s;
        }
        run.myTrace.push_back(replayTraceLine(step, w, crc));
        if (afterStep)
            afterStep(step);
    }
    return run;
}

// Compares the run's trace with tests/level/golden/<name>, or records it there when
// QV_WRITE_GOLDEN is set (the test then fails, so a recording is never taken for a pass).
inline void expectGoldenTrace(const std::vector<std::string>& trace, const std::string& name)
{
    const std::string file = __FILE__;
    const std::string path = file.substr(0, file.find_last_of('/')) + "/golden/" + name;
    if (std::getenv("QV_WRITE_GOLDEN")) {
        std::ofstream out(path);
        for (const std::string& line : trace)
            out << line << "\n";
        ADD_FAILURE() << "recorded " << trace.size() << " steps to " << path;
        return;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in.good()) << "no recorded trace at " << path;
    std::vector<std::string> golden;
    for (std::string line; std::getline(in, line);)
        golden.push_back(line);
    for (size_t k = 0; k < trace.size() && k < golden.size(); ++k)
        ASSERT_EQ(golden[k], trace[k]) << "first divergence at step " << k + 1;
    EXPECT_EQ(golden.size(), trace.size());
}

inline void expectGoldenTrace(const ReplayRun& run, const std::string& name) { expectGoldenTrace(run.myTrace, name); }
