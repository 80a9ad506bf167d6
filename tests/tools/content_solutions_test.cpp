// Every generated level is won by its committed solution: the script of skill assignments in
// content/solutions/<set folder>/<level>.txt played from the level's start saves the level's
// target before the clock runs out. One level of each set without a script ends lost.
#include "tests/tools/content_level_fixture.h"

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

} // namespace
