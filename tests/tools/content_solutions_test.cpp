// Every generated level is won by its committed solution: the script of skill assignments in
// content/solutions/<set folder>/<level>.txt played from the level's start saves the level's
// target before the clock runs out. One level of each set without a script ends lost.
#include "tests/tools/content_level_fixture.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class ContentSolutionTest : public ContentLevelTest {};

TEST_F(ContentSolutionTest, EveryLevelIsWonByItsSolution)
{
    const std::vector<LevelSetRule>& sets = levelSetRules();
    for (int32_t s = 0; s < static_cast<int32_t>(sets.size()); ++s) {
        const std::vector<std::string> names = levelSourceNames(levelSetFolder(s));
        ASSERT_EQ(sets[s].myCount, static_cast<int32_t>(names.size())) << levelSetFolder(s);
        for (int32_t i = 0; i < sets[s].myCount; ++i) {
            const std::string path = solutionPath(levelSetFolder(s), names[i]);
            std::ifstream in(path);
            std::vector<Assignment> script;
            std::string error;
            EXPECT_TRUE(in.good()) << "no solution at " << path;
            ASSERT_TRUE(parseSolution(in, &script, &error)) << path << ": " << error;
            ASSERT_EQ("", load(sets[s], i)) << path;
            const LevelOutcome out = playLevel(myWorld, script);
            EXPECT_TRUE(out.won()) << path << ": saved " << out.mySaved << " of " << out.myTarget << " needed, "
                                   << out.mySteps << " steps, time left " << out.myTimeLeft;
            EXPECT_EQ(0, out.myRefused) << path << ": assignments refused";
        }
    }
}

TEST(SolutionScript, ReadsAssignmentsAndRefusesMalformedLines)
{
    struct Case {
        const char* myText;
        bool myRead;
        size_t myCount;
    };
    const Case cases[] = {
        {"# only a comment\n\n   \n", true, 0},
        {"248 0 1\n", true, 1},
        {"10 2 3  # a builder\r\n20 0 0\n", true, 2},
        {"10 2\n", false, 0},
        {"10 2 3 4\n", false, 0},
        {"ten 2 3\n", false, 0},
        {"0 2 3\n", false, 0},
        {"10 -1 3\n", false, 0},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.myText);
        std::vector<Assignment> script;
        std::string error;
        EXPECT_EQ(c.myRead, parseSolution(in, &script, &error)) << c.myText;
        if (c.myRead) {
            EXPECT_EQ(c.myCount, script.size()) << c.myText;
        } else {
            EXPECT_NE("", error) << c.myText;
        }
    }
    std::istringstream in("10 2 3\n20 0 7\n");
    std::vector<Assignment> script;
    std::string error;
    ASSERT_TRUE(parseSolution(in, &script, &error));
    ASSERT_EQ(2u, script.size());
    EXPECT_EQ(20, script[1].step);
    EXPECT_EQ(0, script[1].slot);
    EXPECT_EQ(7, script[1].creature);
}

// A level of each set played without its solution, or with a script that spoils it, ends lost:
// the win check sees a failure as one.
TEST_F(ContentSolutionTest, LevelsPlayedWrongEndLost)
{
    struct Loss {
        int32_t mySet;
        int32_t myLevel;
        std::vector<Assignment> myScript;
        bool myOutOfTime;  // the clock runs out; else every creature is gone first
    };
    const Loss losses[] = {
        // Nobody digs: the creatures walk their walled box until the clock runs out.
        {0, 0, {}, true},
        // Nobody builds: the creatures walk into the brook.
        {1, 1, {}, false},
        // Nobody jumps: the creatures pace below the step until the time is up.
        {2, 0, {}, true},
        // Nobody builds: the creatures walk into the icy water.
        {3, 1, {}, false},
    };
    for (const Loss& loss : losses) {
        const LevelSetRule& set = levelSetRules()[loss.mySet];
        ASSERT_EQ("", load(set, loss.myLevel));
        const LevelOutcome out = playLevel(myWorld, loss.myScript);
        SCOPED_TRACE(std::string(set.myName) + " level " + std::to_string(loss.myLevel + 1));
        EXPECT_EQ(FlowState_LevelResults, out.myResult);
        EXPECT_FALSE(out.won()) << "saved " << out.mySaved << " of " << out.myTarget;
        EXPECT_LT(out.mySaved, out.myTarget);
        EXPECT_EQ(0, out.myRefused);
        EXPECT_EQ(loss.myOutOfTime, out.myTimeLeft == 0) << "time left " << out.myTimeLeft;
    }
}

// The themed levels that are puzzles: walking alone (no skill given) saves fewer than the target.
TEST_F(ContentSolutionTest, PuzzleLevelsAreLostWithoutSkills)
{
    struct Puzzle {
        int32_t mySet;
        const char* myLevel;
    };
    const Puzzle puzzles[] = {
        {1, "03-snapping-meadow"},
        {1, "05-two-hills"},
    };
    for (const Puzzle& p : puzzles) {
        const std::vector<std::string> names = levelSourceNames(levelSetFolder(p.mySet));
        const auto at = std::find(names.begin(), names.end(), std::string(p.myLevel));
        ASSERT_NE(names.end(), at) << levelSetFolder(p.mySet) << "/" << p.myLevel;
        ASSERT_EQ("", load(levelSetRules()[p.mySet], static_cast<int32_t>(at - names.begin())));
        const LevelOutcome out = playLevel(myWorld, {});
        EXPECT_FALSE(out.won()) << levelSetFolder(p.mySet) << "/" << p.myLevel << ": walking alone saves "
                                << out.mySaved << " of " << out.myTarget;
    }
}

}  // namespace
