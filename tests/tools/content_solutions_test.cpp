// Every generated level is won by its committed solution: the script of skill assignments in
// content/solutions/<set folder>/<level>.txt played from the level's start saves the level's
// target before the clock runs out. The themed sets keep the rules of puzzle levels: none is won
// without skills, every skill is needed in two of them, and no two levels share their terrain.
#include "tests/tools/content_level_fixture.h"

#include <fstream>
#include <iostream>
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

// A level played wrong ends lost, the win check seeing the failure as one: here a tutorial level
// whose clock runs out; the themed sets' levels lost with every creature gone are checked below.
TEST_F(ContentSolutionTest, ALevelPlayedWrongEndsLostWhenTheClockRunsOut)
{
    // Nobody digs: the creatures walk their walled box until the clock runs out.
    ASSERT_EQ("", load(levelSetRules()[0], 0));
    const LevelOutcome out = playLevel(myWorld, {});
    EXPECT_EQ(FlowState_LevelResults, out.myResult);
    EXPECT_FALSE(out.won()) << "saved " << out.mySaved << " of " << out.myTarget;
    EXPECT_LT(out.mySaved, out.myTarget);
    EXPECT_EQ(0, out.myTimeLeft);
}

// The rules every level of the three themed sets keeps, played from the generated archive as
// above.

struct SetLevel {
    int32_t mySet;
    int32_t myIndex;
    std::string myName;  // set folder / level source name
    std::vector<Assignment> myScript;
};

class ContentLevelRuleTest : public ContentLevelTest {
protected:
    // Every level of the themed sets with its committed solution.
    std::vector<SetLevel> setLevels()
    {
        std::vector<SetLevel> all;
        const std::vector<LevelSetRule>& sets = levelSetRules();
        for (int32_t s = 0; s < static_cast<int32_t>(sets.size()); ++s) {
            if (std::string(levelSetFolder(s)) == "tutorial")
                continue;
            const std::vector<std::string> names = levelSourceNames(levelSetFolder(s));
            for (int32_t i = 0; i < sets[s].myCount && i < static_cast<int32_t>(names.size()); ++i) {
                SetLevel level{s, i, std::string(levelSetFolder(s)) + "/" + names[i], {}};
                std::ifstream in(solutionPath(levelSetFolder(s), names[i]));
                std::string error;
                parseSolution(in, &level.myScript, &error);
                all.push_back(level);
            }
        }
        return all;
    }

    bool wins(const SetLevel& level, const std::vector<Assignment>& script)
    {
        if (!load(levelSetRules()[level.mySet], level.myIndex).empty())
            return false;
        return playLevel(myWorld, script).won();
    }
};

// The levels (or skills) that break a rule, listed when there are any.
template <typename T>
void expectNone(const std::vector<T>& breakers, const char* rule)
{
    for (const T& b : breakers)
        ADD_FAILURE() << b << ": " << rule;
}

TEST_F(ContentLevelRuleTest, EverySetLevelIsLostWithoutSkills)
{
    std::vector<std::string> wonByWalking;
    int32_t allGone = 0;  // levels lost with every creature gone before the clock ran out
    for (const SetLevel& level : setLevels()) {
        ASSERT_EQ("", load(levelSetRules()[level.mySet], level.myIndex)) << level.myName;
        const LevelOutcome out = playLevel(myWorld, {});
        if (out.won()) {
            wonByWalking.push_back(level.myName);
            continue;
        }
        EXPECT_EQ(FlowState_LevelResults, out.myResult) << level.myName << ": the level does not end";
        EXPECT_LT(out.mySaved, out.myTarget) << level.myName;
        if (out.myTimeLeft > 0)
            ++allGone;
    }
    expectNone(wonByWalking, "won with no skill given");
    EXPECT_GT(allGone, 0) << "no level is lost with every creature gone";
}

// For each skill, the solutions with that skill's assignments taken out lose at least two set
// levels: the skill is needed there, not decoration.
TEST_F(ContentLevelRuleTest, EverySkillIsNeededInTwoSetLevels)
{
    const int32_t skills[] = {SkillId_Climb,       SkillId_Float,      SkillId_Bomb,          SkillId_Block,
                              SkillId_Build,       SkillId_ClearAhead, SkillId_CarveDiagonal, SkillId_ClearDown,
                              SkillId_ZoneCrawl,   SkillId_Throw,      SkillId_LongJump,      SkillId_CarveAhead,
                              SkillId_CeilingJump, SkillId_HighJump};
    std::vector<std::vector<std::string>> neededIn(20);
    for (const SetLevel& level : setLevels()) {
        ASSERT_EQ("", load(levelSetRules()[level.mySet], level.myIndex)) << level.myName;
        const std::vector<int32_t> skillsOfSlots = slotSkills(myWorld);
        for (const int32_t skill : skills) {
            const std::vector<Assignment> without = scriptWithoutSkill(level.myScript, skillsOfSlots, skill);
            if (without.size() != level.myScript.size() && !wins(level, without))
                neededIn[static_cast<size_t>(skill)].push_back(level.myName);
        }
    }
    std::vector<int32_t> fewer;
    for (const int32_t skill : skills) {
        if (neededIn[static_cast<size_t>(skill)].size() < 2)
            fewer.push_back(skill);
        std::cout << "skill " << skill << " needed in " << neededIn[static_cast<size_t>(skill)].size() << ":";
        for (const std::string& name : neededIn[static_cast<size_t>(skill)])
            std::cout << " " << name;
        std::cout << "\n";
    }
    expectNone(fewer, "needed in fewer than two set levels");
}

// No two levels of any set, the tutorial included, have the same terrain.
TEST_F(ContentLevelRuleTest, NoTwoLevelsShareAMap)
{
    struct Map {
        std::string myName;
        int32_t myWidth, myHeight;
        std::vector<uint8_t> mySolid, mySteel;
    };
    std::vector<Map> maps;
    const std::vector<LevelSetRule>& sets = levelSetRules();
    for (int32_t s = 0; s < static_cast<int32_t>(sets.size()); ++s) {
        const std::vector<std::string> names = levelSourceNames(levelSetFolder(s));
        for (int32_t i = 0; i < sets[s].myCount && i < static_cast<int32_t>(names.size()); ++i) {
            ASSERT_EQ("", load(sets[s], i)) << levelSetFolder(s) << "/" << names[i];
            Map m{std::string(levelSetFolder(s)) + "/" + names[i], myWorld.myLevelWidth, myWorld.myLevelHeight, {}, {}};
            for (int32_t b = 0; b < myWorld.mySolidMask.length(); ++b)
                m.mySolid.push_back(*myWorld.mySolidMask.at(b));
            for (int32_t b = 0; b < myWorld.mySteelMask.length(); ++b)
                m.mySteel.push_back(*myWorld.mySteelMask.at(b));
            maps.push_back(m);
        }
    }
    std::vector<std::string> shared;
    for (size_t a = 0; a < maps.size(); ++a)
        for (size_t b = a + 1; b < maps.size(); ++b)
            if (maps[a].myWidth == maps[b].myWidth && maps[a].myHeight == maps[b].myHeight &&
                maps[a].mySolid == maps[b].mySolid && maps[a].mySteel == maps[b].mySteel)
                shared.push_back(maps[a].myName + " " + maps[b].myName);
    expectNone(shared, "the same terrain");
}

}  // namespace
