// Golden replay of a level where every skill is taken and acts, among the traps of theme 0 (the
// mechanism and how to record a trace again: tests/level/replay_fixture.h).
#include "tests/level/all_skills_level.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class AllSkillsReplayTest : public WorkerTest {
protected:
    AllSkillsReplayTest() { addAllSkillsTrapArt(myWriter); }
};

}  // namespace

TEST_F(AllSkillsReplayTest, GoldenReplayOfALevelWhereEverySkillActs)
{
    start(allSkillsLevel());
    const ReplayRun run = runReplay(*myWorld, 7, AllSkillsScript);
    EXPECT_EQ(FlowState_LevelResults, run.myResult);
    expectGoldenTrace(run, "replay_all_skills_trace.txt");
    EXPECT_EQ(std::vector<bool>(AllSkillsScript.size(), true), run.myTaken);
    // A skill's state is numbered as the skill: each was entered, and a trap killed.
    for (int32_t skill = 0; skill < SkillIdCount; ++skill)
        EXPECT_TRUE(run.myStatesSeen & (1u << skill)) << "skill " << skill;
    EXPECT_TRUE(run.myStatesSeen & (1u << CreatureState_TrapDeath));
}
