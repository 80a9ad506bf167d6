// The level step: the entrance opening and the releases, the clock, the end of the level (also
// in fast forward and with the nuke), and the halted panel.
#include "tests/level/creature_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A wide level with a floor on row 60 and entrances at x = 10, 60 and 110.
LevelBuilder threeEntrances(int8_t creatures, int16_t time)
{
    LevelArt art = emptyArt(600, 80);
    fill(art, 0, 60, 600, 20);
    LevelBuilder b;
    b.creatures(creatures).time(time).terrain(art).entrance(10, 0).entrance(60, 0).entrance(110, 0).exit(-1000, -1000);
    return b;
}

}  // namespace

using LevelStepTest = CreatureTest;

TEST_F(LevelStepTest, ReleasesComeEverySixtyOneStepsAfterTheEntranceOpensFromEachEntranceInTurn)
{
    start(threeEntrances(4, 300));
    LevelWorld& w = *myWorld;
    // The entrance waits 11 steps, then plays its 3 frames: it is open after step 13.
    int32_t opened = 0;
    std::vector<int32_t> releases;
    for (int32_t s = 1; s <= 400; ++s) {
        const int32_t before = w.myCreaturesReleased;
        ASSERT_EQ(PlayState_Running, w.step());
        if (!opened && w.myEntranceAnimation->frame() == EntranceFrames - 1)
            opened = s;
        if (w.myCreaturesReleased != before)
            releases.push_back(s - opened);
    }
    EXPECT_EQ(13, opened);
    EXPECT_EQ(std::vector<int32_t>({61, 122, 183, 244}), releases);
    EXPECT_EQ(4, w.myReleaseCount);
    // In turn 0, 1, 2, 0; each came out falling to the right, then landed.
    const int32_t xs[] = {10 + ReleaseDX, 60 + ReleaseDX, 110 + ReleaseDX, 10 + ReleaseDX};
    // Each was updated from its release step to step 400: 9 falling steps, then walking.
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t released = opened + 61 * (i + 1);
        EXPECT_EQ(CreatureState_Walk, *w.myCreatureState.at(i)) << i;
        EXPECT_EQ(60, *w.myCreatureY.at(i)) << i;
        EXPECT_EQ(xs[i] + (400 - released + 1) - 9, *w.myCreatureX.at(i)) << i;
    }
    EXPECT_EQ(1, w.myNextEntrance);
}

TEST_F(LevelStepTest, AReleasedCreatureStartsFallingRightFromBelowItsEntrance)
{
    start(threeEntrances(2, 300));
    LevelWorld& w = *myWorld;
    for (int32_t s = 0; s < 13 + 61; ++s)
        w.step();
    ASSERT_EQ(1, w.myCreaturesReleased);
    EXPECT_EQ(10 + ReleaseDX, *w.myCreatureX.at(0));
    EXPECT_EQ(ReleaseDY + 5, *w.myCreatureY.at(0));  // and fell once in its first step
    EXPECT_EQ(CreatureState_Fall, *w.myCreatureState.at(0));
    EXPECT_EQ(CreatureDir_Right, *w.myCreatureDir.at(0));
    EXPECT_EQ(5, (*w.myCreatureAnims.at(0))->sequence());
    EXPECT_EQ(5, *w.myCreatureCounter.at(0));
}

TEST_F(LevelStepTest, TheClockLosesAUnitEveryFourteenStepsAndTheLevelEndsThirtyStepsAfterZero)
{
    start(threeEntrances(4, 2));
    LevelWorld& w = *myWorld;
    int32_t end = 0;
    std::vector<int16_t> time(1, w.myTimeLeft);
    for (int32_t s = 1; s <= 200 && !end; ++s) {
        const int32_t result = w.step();
        time.push_back(w.myTimeLeft);
        if (result != PlayState_Running)
            end = s;
        ASSERT_TRUE(result == PlayState_Running || result == FlowState_LevelResults) << result;
    }
    EXPECT_EQ(2, time[13]);
    EXPECT_EQ(1, time[14]);
    EXPECT_EQ(1, time[27]);
    EXPECT_EQ(0, time[28]);
    EXPECT_EQ(57, end);
    EXPECT_EQ(30, w.myEndCountdown);
    EXPECT_EQ(1, myHost.myLevelEnds);
}

TEST_F(LevelStepTest, FastForwardRunsTwoStepsATickAndStopsAtTheEnd)
{
    start(threeEntrances(4, 2));
    LevelWorld& w = *myWorld;
    w.myFastForward = 1;
    // Twice the clock's pace: one unit every 7 ticks.
    for (int32_t t = 0; t < 7; ++t)
        EXPECT_EQ(PlayState_Running, w.runTickSteps());
    EXPECT_EQ(1, w.myTimeLeft);
    // The level ends in the first step of tick 29 (step 57); the tick reports it and runs no
    // second step, so the ending is not counted past.
    int32_t ticks = 7;
    int32_t result = PlayState_Running;
    while (result == PlayState_Running && ticks < 100) {
        result = w.runTickSteps();
        ++ticks;
    }
    EXPECT_EQ(FlowState_LevelResults, result);
    EXPECT_EQ(29, ticks);
    EXPECT_EQ(30, w.myEndCountdown);
    EXPECT_EQ(1, myHost.myLevelEnds);
}

TEST_F(LevelStepTest, TheNukeCountdownAndTheEndTestBothCountInOneStep)
{
    // The clock stands at 0 and no creature is out: once the nuke has handled every released
    // creature its countdown counts too, so the ending comes twice as fast.
    start(threeEntrances(1, 300));
    LevelWorld& w = *myWorld;
    w.myTimeLeft = 0;
    w.myEntranceWait = 11;
    w.myEntranceAnimation->setFrame(EntranceFrames - 1);
    w.myNuke = 1;
    w.myNukeIndex = 0;
    struct Case {
        int16_t from;
        int32_t steps;
    };
    for (const Case& c : {Case{27, 2}, Case{28, 1}, Case{29, 1}, Case{0, 15}}) {
        w.myEndCountdown = c.from;
        int32_t steps = 0;
        int32_t result = PlayState_Running;
        while (result == PlayState_Running && steps < 100) {
            result = w.step();
            ++steps;
        }
        EXPECT_EQ(FlowState_LevelResults, result) << c.from;
        EXPECT_EQ(c.steps, steps) << c.from;
    }
}

TEST_F(LevelStepTest, TheNukeGivesABombToOneCreatureAStepAndStopsTheRelease)
{
    start(threeEntrances(6, 300));
    LevelWorld& w = *myWorld;
    for (int32_t s = 0; s < 13 + 61 * 3; ++s)
        w.step();
    ASSERT_EQ(3, w.myCreaturesReleased);
    w.setCreatureState(CreatureState_Exit, 1);
    w.myNuke = 1;
    w.myNukeIndex = 0;
    w.myReleaseTimer = 60;
    w.step();
    EXPECT_EQ(1, *w.myCreatureBomb.at(0));
    EXPECT_EQ(0, *w.myCreatureBomb.at(1));
    EXPECT_EQ(1, w.myNukeIndex);
    w.step();
    EXPECT_EQ(0, *w.myCreatureBomb.at(1));  // leaving through the exit: skipped, one step spent
    EXPECT_EQ(0, *w.myCreatureBomb.at(2));
    w.step();
    EXPECT_EQ(1, *w.myCreatureBomb.at(2));
    EXPECT_EQ(3, w.myCreaturesReleased);
    EXPECT_EQ(3, w.myNukeIndex);
}

TEST_F(LevelStepTest, WhileThePanelIsOpenNothingMoves)
{
    start(threeEntrances(2, 300));
    LevelWorld& w = *myWorld;
    for (int32_t s = 0; s < 13 + 61 + 3; ++s)
        w.step();
    w.myPanelOpen = 1;
    const int32_t y = *w.myCreatureY.at(0);
    const int16_t time = w.myTimeLeft;
    const int32_t ticks = w.myClockTicks;
    const uint8_t timer = w.myReleaseTimer;
    for (int32_t s = 0; s < 100; ++s)
        EXPECT_EQ(PlayState_Running, w.step());
    EXPECT_EQ(y, *w.myCreatureY.at(0));
    EXPECT_EQ(time, w.myTimeLeft);
    EXPECT_EQ(ticks, w.myClockTicks);
    EXPECT_EQ(timer, w.myReleaseTimer);
    EXPECT_EQ(1, w.myCreaturesReleased);
}
