// Golden replay of a scripted level: climbers, floaters, blockers and bombs over a level with a
// water zone (the mechanism and how to record a trace again: tests/level/replay_fixture.h).
#include "tests/level/creature_fixture.h"
#include "tests/level/replay_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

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

// Climbers over the wall to the exit, a floater off the ledge that then blocks and later takes a
// bomb, bombs on walkers, a second float refused, and late skills on whoever is there.
const std::vector<Assignment> Script = {
    {100, 0, 0}, {150, 1, 1}, {151, 1, 1}, {250, 0, 2}, {262, 3, 1}, {300, 2, 3},
    {330, 1, 4}, {390, 0, 5}, {400, 2, 1}, {460, 2, 6}, {600, 3, 7},
};

}  // namespace

TEST_F(CreatureTest, GoldenReplayOfAScriptedLevel)
{
    start(replayLevel());
    const ReplayRun run = runReplay(*myWorld, 20261219, Script);
    EXPECT_EQ(FlowState_LevelResults, run.myResult);
    expectGoldenTrace(run, "replay_trace.txt");
    // All taken but the second float.
    EXPECT_EQ(std::vector<bool>({true, true, false, true, true, true, true, true, true, true, true}), run.myTaken);
}
