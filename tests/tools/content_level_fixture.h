// The generated levels loaded by the level world as a level starts in the game, and played to
// their end with a script of skill assignments (content/solutions/<set folder>/<level>.txt).
#pragma once

#include "tests/tools/content_fixture.h"

#include "core/math/Random.h"
#include "level/LevelWorld.h"
#include "tests/level/replay_fixture.h"
#include "tests/tools/solution_script.h"
#include "tests/level/test_level_host.h"
#include "tools/catalogue/Catalogue.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// The controller's side of a level load: the catalogue's level ids (without a set, the test's
// own levels), the water-zone table, and every theme's music already loaded.
class ContentLevelHost : public TestLevelHost {
public:
    ContentLevelHost()
    {
        myScreenWidth = Screen_Width;
        myScreenHeight = Screen_Height;
    }
    const LevelSetRule* mySet = nullptr;
    bool levelResourceIds(int32_t i, int32_t* d, int32_t* o, int32_t* m) override
    {
        if (mySet == nullptr)
            return TestLevelHost::levelResourceIds(i, d, o, m);
        if (i < 0 || i >= mySet->myCount)
            return false;
        *d = static_cast<int32_t>(mySet->myDescriptions[i]);
        *o = static_cast<int32_t>(mySet->myObjects[i]);
        *m = static_cast<int32_t>(mySet->myMasks[i]);
        return true;
    }
    bool hasSound(int32_t) override { return true; }
};

struct LevelOutcome {
    int32_t myResult = PlayState_Running;
    int32_t mySteps = 0;
    int32_t mySaved = 0;
    int32_t myTarget = 0;
    int32_t myTimeLeft = 0;
    // The clock when the saved count first reached the target (0: never, or with the time out).
    int32_t myTimeAtTarget = 0;
    // Assignments that were refused, or had no use left, or named a creature not yet out.
    int32_t myRefused = 0;
    bool won() const { return myResult == FlowState_LevelResults && mySaved >= myTarget && myTimeAtTarget > 0; }
};

constexpr int32_t SolutionMaxSteps = 40000;

// What a caller does around each step n of a played level.
using StepHook = std::function<void(int32_t n)>;

// Plays the loaded level to its end: before step n the script's assignments for n are made as
// player control makes them (the slot selected, then assignSkill while the slot has a use
// left), and then beforeStep runs; afterStep runs after the step. Tutorial boxes are closed as
// soon as they show.
inline LevelOutcome playLevel(LevelWorld& w, const std::vector<Assignment>& script, int32_t maxSteps = SolutionMaxSteps,
                              const StepHook& beforeStep = nullptr, const StepHook& afterStep = nullptr)
{
    if (w.myRandom)
        w.myRandom->seed(1);
    // As the game flow starts a level: the tutorial script set up, the level running.
    w.enterPlayState(PlayState_Tutorial);
    LevelOutcome out;
    out.myTarget = w.mySaveTarget;
    for (int32_t step = 1; out.myResult != FlowState_LevelResults && step <= maxSteps; ++step) {
        if (w.myTutorialShowing)
            w.closePopups();
        for (const Assignment& a : script) {
            if (a.step != step)
                continue;
            bool taken = false;
            if (a.slot < w.mySkillSlotCount && a.creature < w.myCreaturesReleased) {
                w.mySelectedSlot = static_cast<uint8_t>(w.mySkillSlotCount - 1 - a.slot);
                const int32_t s = w.selectedSkillIndex();
                taken = s >= 0 && *w.mySkillCounts.at(s) > 0 && w.assignSkill(a.creature);
            }
            if (!taken)
                ++out.myRefused;
        }
        if (beforeStep)
            beforeStep(step);
        out.myResult = w.step();
        out.mySteps = step;
        if (afterStep)
            afterStep(step);
        if (out.myTimeAtTarget == 0 && w.myCreaturesSaved >= out.myTarget)
            out.myTimeAtTarget = w.myTimeLeft;
    }
    out.mySaved = w.myCreaturesSaved;
    out.myTimeLeft = w.myTimeLeft;
    return out;
}

// The skill id of each slot of the loaded level, in slot order.
inline std::vector<int32_t> slotSkills(LevelWorld& w)
{
    std::vector<int32_t> skills;
    for (int32_t s = 0; s < w.mySkillSlotCount && s < w.mySkillIds.length(); ++s)
        skills.push_back(*w.mySkillIds.at(s));
    return skills;
}

// The uses each slot of the loaded level starts with, in slot order.
inline std::vector<int32_t> slotStocks(LevelWorld& w)
{
    std::vector<int32_t> stocks;
    for (int32_t s = 0; s < w.mySkillSlotCount && s < w.mySkillCounts.length(); ++s)
        stocks.push_back(*w.mySkillCounts.at(s));
    return stocks;
}

class ContentLevelTest : public ContentTest {
protected:
    // Loads level i of the set; the reason when it does not load.
    std::string load(const LevelSetRule& set, int32_t i) { return load(&set, i); }
    // Without a set: level i of the host's own levels.
    std::string load(const LevelSetRule* set, int32_t i)
    {
        myHost.mySet = set;
        // As the game flow does between levels: the counters and lists of the last one go.
        myWorld.reset();
        myWorld.preparePlay();
        myWorld.myLoadStage = 0;
        LevelLoadResult result = LevelLoad_InProgress;
        for (int32_t step = 0; step < 20 && result == LevelLoad_InProgress; ++step)
            result = myWorld.loadStep(i);
        return result == LevelLoad_Done ? std::string() : "load result " + std::to_string(result);
    }

    ContentLevelHost myHost;
    LevelWorld myWorld{&myHost};
};
