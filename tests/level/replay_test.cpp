// Golden replay: a level, a seed and a script of skill assignments run to the end of the level;
// after every step the whole simulation state (masks, zones, per-creature arrays, counters and
// clock) is summed up in a CRC-32, and the trace of those sums is compared with the recorded one
// in tests/level/golden/replay_trace.txt, reporting the first step that differs.
//
// It catches regressions, not errors: when a change to the simulation is meant (for example the
// trap, particle or terrain-working code replacing its placeholder), record the trace again with
// QV_WRITE_GOLDEN=1 set while running this test, and review the difference.
#include "tests/level/creature_fixture.h"

#include "core/Crc32.h"
#include "core/Random.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string goldenPath()
{
    std::string file = __FILE__;
    return file.substr(0, file.find_last_of('/')) + "/golden/replay_trace.txt";
}

class StateBytes {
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

uint32_t stateCrc(const LevelWorld& w, Crc32& crc)
{
    StateBytes b;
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
                      int32_t(w.myTimeLeft), int32_t(w.myEntranceWait), int32_t(w.myNextEntrance),
                      w.myDirtyRect[0], w.myDirtyRect[1], w.myDirtyRect[2], w.myDirtyRect[3]})
        b.add(v);
    return b.crc(crc);
}

std::string traceLine(int32_t step, const LevelWorld& w, Crc32& crc)
{
    std::ostringstream line;
    line << step << " released " << int32_t(w.myCreaturesReleased) << " gone " << int32_t(w.myCreaturesGone)
         << " saved " << int32_t(w.myCreaturesSaved) << " home " << int32_t(w.myCreaturesHome) << " time "
         << w.myTimeLeft << " crc " << std::hex << stateCrc(w, crc);
    return line.str();
}

// Left wall, a ledge under the entrance, the floor, a wall to climb, the exit beyond it; a
// water piece on the left makes a water zone and a block zone.
LevelBuilder replayLevel()
{
    LevelArt art = emptyArt(320, 160);
    fill(art, 0, 0, 4, 140);
    fill(art, 20, 100, 100, 5);
    fill(art, 0, 140, 320, 20);
    fill(art, 150, 90, 10, 50);
    LevelBuilder b;
    b.creatures(8).time(50).terrain(art).entrance(20, 40).exit(170, 100).piece(24, 40, 110);
    b.skill(SkillId_Climb, 3).skill(SkillId_Float, 3).skill(SkillId_Bomb, 3).skill(SkillId_Block, 3);
    return b;
}

struct Assignment {
    int32_t step;
    int32_t slot;
    int32_t creature;
};

// Climbers over the wall to the exit, a floater off the ledge that then blocks and later takes a
// bomb, bombs on walkers, a second float refused, and late skills on whoever is there.
const Assignment Script[] = {
    {100, 0, 0}, {150, 1, 1}, {151, 1, 1}, {250, 0, 2}, {262, 3, 1}, {300, 2, 3}, {330, 1, 4},
    {390, 0, 5}, {400, 2, 1}, {460, 2, 6}, {600, 3, 7},
};

}   // namespace

TEST_F(CreatureTest, GoldenReplayOfAScriptedLevel)
{
    start(replayLevel());
    LevelWorld& w = *myWorld;
    w.myRandom->seed(20261219);
    // A service: it leaves the root's map again when it goes, before the root does.
    Crc32 crc;
    std::vector<std::string> trace;
    std::vector<bool> taken;
    int32_t result = PlayState_Running;
    int32_t step = 0;
    while (result == PlayState_Running && step < 5000) {
        ++step;
        for (const Assignment& a : Script) {
            if (a.step != step)
                continue;
            w.mySelectedSlot = static_cast<uint8_t>(w.mySkillSlotCount - 1 - a.slot);
            taken.push_back(a.creature < w.myCreaturesReleased && w.assignSkill(a.creature));
        }
        result = w.step();
        trace.push_back(traceLine(step, w, crc));
    }
    EXPECT_EQ(FlowState_LevelResults, result);

    if (std::getenv("QV_WRITE_GOLDEN")) {
        std::ofstream out(goldenPath());
        for (const std::string& line : trace)
            out << line << "\n";
        ADD_FAILURE() << "recorded " << trace.size() << " steps to " << goldenPath();
        return;
    }
    std::ifstream in(goldenPath());
    ASSERT_TRUE(in.good()) << "no recorded trace at " << goldenPath();
    std::vector<std::string> golden;
    for (std::string line; std::getline(in, line);)
        golden.push_back(line);
    for (size_t k = 0; k < trace.size() && k < golden.size(); ++k)
        ASSERT_EQ(golden[k], trace[k]) << "first divergence at step " << k + 1;
    EXPECT_EQ(golden.size(), trace.size());
    // All taken but the second float.
    EXPECT_EQ(std::vector<bool>({true, true, false, true, true, true, true, true, true, true, true}), taken);
}
