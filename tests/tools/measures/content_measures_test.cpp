// The themed sets measured as puzzles on their committed solutions, played from the generated
// archive: a few skills turn a crowd, every assignment forgives its timing, clocks run in
// minutes, later levels offer a skill the answer does not need (and do not select it at the start),
// and the work rises across a set.
// QV_MEASURE_SET names one set's source folder; without it every themed set is measured.
#include "tests/tools/content_level_fixture.h"
#include "tests/tools/level_measures.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct MeasuredLevel {
    std::string myName;  // set folder / level source name
    int32_t mySet = 0;
    int32_t myIndex = 0;
    int32_t myLevels = 0;  // levels in the set
    std::vector<Assignment> myScript;
    int32_t myCrowd = 0;
    int32_t mySave = 0;
    int32_t myClock = 0;
    LevelOutcome myOutcome;
    std::vector<SkillUse> myUses;
    int32_t myStartSlot = -1;  // in level order: the skill selected when the level starts

    double perSave() const { return mySave > 0 ? double(myScript.size()) / mySave : 0.0; }
};

class ContentMeasuresTest : public ContentLevelTest {
protected:
    // The measured sets, each a list of its levels in order; measured once for all the tests.
    const std::vector<std::vector<MeasuredLevel>>& measuredSets()
    {
        static const std::vector<std::vector<MeasuredLevel>> sets = measure();
        return sets;
    }

    std::vector<std::vector<MeasuredLevel>> measure()
    {
        const char* only = std::getenv("QV_MEASURE_SET");
        std::vector<std::vector<MeasuredLevel>> sets;
        const std::vector<LevelSetRule>& rules = levelSetRules();
        for (int32_t s = 0; s < static_cast<int32_t>(rules.size()); ++s) {
            const std::string folder = levelSetFolder(s);
            if (folder == "tutorial" || (only != nullptr && folder != only))
                continue;
            const std::vector<std::string> names = levelSourceNames(folder);
            std::vector<MeasuredLevel> set;
            for (int32_t i = 0; i < rules[s].myCount && i < static_cast<int32_t>(names.size()); ++i) {
                MeasuredLevel m;
                m.myName = folder + "/" + names[i];
                m.mySet = s;
                m.myIndex = i;
                m.myLevels = rules[s].myCount;
                std::ifstream in(solutionPath(folder, names[i]));
                std::string error;
                EXPECT_TRUE(parseSolution(in, &m.myScript, &error)) << m.myName << ": " << error;
                EXPECT_EQ("", load(rules[s], i)) << m.myName;
                m.myCrowd = myWorld.myCreatureCount;
                m.mySave = myWorld.mySaveTarget;
                m.myClock = myWorld.myTimeLeft;
                m.myUses = skillUses(m.myScript, slotSkills(myWorld), slotStocks(myWorld));
                m.myStartSlot = myWorld.mySkillSlotCount - 1 - myWorld.mySelectedSlot;
                m.myOutcome = playLevel(myWorld, m.myScript);
                set.push_back(m);
            }
            sets.push_back(set);
        }
        return sets;
    }

    WinCheck winCheck(const MeasuredLevel& level)
    {
        return [this, &level](const std::vector<Assignment>& script) {
            if (!load(levelSetRules()[level.mySet], level.myIndex).empty())
                return false;
            const LevelOutcome out = playLevel(myWorld, script);
            return out.won() && out.myRefused == 0;
        };
    }
};

// Crowds of eight or more, mostly 15 to 50; on average at most half an assignment per creature
// to save, and at most two levels of a set at one or more.
TEST_F(ContentMeasuresTest, AFewSkillsTurnACrowd)
{
    for (const std::vector<MeasuredLevel>& set : measuredSets()) {
        ASSERT_FALSE(set.empty());
        int32_t inRange = 0;
        int32_t tapping = 0;
        double sum = 0.0;
        for (const MeasuredLevel& m : set) {
            EXPECT_GE(m.myCrowd, 8) << m.myName << ": a crowd of " << m.myCrowd;
            if (m.myCrowd >= 15 && m.myCrowd <= 50)
                ++inRange;
            sum += m.perSave();
            if (m.perSave() >= 1.0) {
                ++tapping;
                std::cout << m.myName << ": " << m.perSave() << " assignments per creature to save\n";
            }
        }
        const std::string folder = levelSetFolder(set.front().mySet);
        EXPECT_GE(inRange * 3, static_cast<int32_t>(set.size()) * 2) << folder << ": crowds of 15 to 50 in " << inRange;
        EXPECT_LE(sum / static_cast<double>(set.size()), 0.5) << folder << ": assignments per creature to save";
        EXPECT_LE(tapping, 2) << folder << ": levels with an assignment or more per creature to save";
    }
}

// Every assignment still wins when moved by the set's slack either way, or by half of it, the
// others held.
TEST_F(ContentMeasuresTest, EveryAssignmentForgivesItsTiming)
{
    for (const std::vector<MeasuredLevel>& set : measuredSets())
        for (const MeasuredLevel& m : set) {
            const int32_t slack = timingSlack(m.myIndex, m.myLevels);
            const WinCheck wins = winCheck(m);
            for (size_t i = 0; i < m.myScript.size(); ++i)
                for (const int32_t d : losingShifts(m.myScript, i, slackShifts(slack), wins))
                    ADD_FAILURE() << m.myName << ": assignment " << i + 1 << " (step " << m.myScript[i].step
                                  << ") loses when moved by " << d << " steps";
        }
}

// Two minutes or more on every clock, and the target reached with a quarter of it left in the
// first half of a set, a tenth elsewhere.
TEST_F(ContentMeasuresTest, ClocksRunInMinutes)
{
    for (const std::vector<MeasuredLevel>& set : measuredSets())
        for (const MeasuredLevel& m : set) {
            EXPECT_GE(m.myClock, MinimumClock) << m.myName;
            ASSERT_TRUE(m.myOutcome.won()) << m.myName;
            const double share = clockShareLeft(m.myIndex, m.myLevels);
            EXPECT_GE(m.myOutcome.myTimeAtTarget, share * m.myClock)
                << m.myName << ": " << m.myOutcome.myTimeAtTarget << " of " << m.myClock << " left at the target";
        }
}

// From a set's third level on, some skill on offer is left unused, and no used skill has more
// than two uses to spare.
TEST_F(ContentMeasuresTest, LaterLevelsOfferAChoice)
{
    for (const std::vector<MeasuredLevel>& set : measuredSets())
        for (const MeasuredLevel& m : set) {
            if (m.myIndex < 2)
                continue;
            bool unused = false;
            for (const SkillUse& u : m.myUses) {
                if (u.myUsed == 0) {
                    unused = true;
                    continue;
                }
                EXPECT_LE(u.myStock, u.myUsed + 2)
                    << m.myName << ": skill " << u.mySkill << " stocks " << u.myStock << " for " << u.myUsed << " uses";
            }
            EXPECT_TRUE(unused) << m.myName << ": every skill on offer is used";
        }
}

// A newcomer's first tap gives the skill selected when the level starts: it is one the solution
// uses, never the spare.
TEST_F(ContentMeasuresTest, TheSkillSelectedAtTheStartIsNoSpare)
{
    for (const std::vector<MeasuredLevel>& set : measuredSets())
        for (const MeasuredLevel& m : set) {
            ASSERT_GE(m.myStartSlot, 0) << m.myName;
            ASSERT_LT(m.myStartSlot, static_cast<int32_t>(m.myUses.size())) << m.myName;
            EXPECT_GT(m.myUses[m.myStartSlot].myUsed, 0) << m.myName << ": the skill selected at the start ("
                                                         << m.myUses[m.myStartSlot].mySkill << ") is a spare";
        }
}

// Room to look: left to walk, no creature dies within three seconds (150 steps) of landing from
// the entrance, so the first danger is never sprung before the player can see it coming.
TEST_F(ContentMeasuresTest, TheFirstDangerIsThreeSecondsAway)
{
    constexpr int32_t Warning = 150;
    for (const std::vector<MeasuredLevel>& set : measuredSets())
        for (const MeasuredLevel& m : set) {
            ASSERT_EQ("", load(levelSetRules()[m.mySet], m.myIndex)) << m.myName;
            std::vector<int32_t> released;
            std::vector<int32_t> died;
            int32_t soonest = -1;
            playLevel(myWorld, {}, SolutionMaxSteps, nullptr, [&](int32_t step) {
                while (static_cast<int32_t>(released.size()) < myWorld.myCreaturesReleased) {
                    released.push_back(-1);
                    died.push_back(-1);
                }
                for (size_t c = 0; c < released.size(); ++c) {
                    const int32_t state = *myWorld.myCreatureState.at(static_cast<int32_t>(c));
                    if (released[c] < 0 && state != CreatureState_Fall)
                        released[c] = step;  // landed (or ended) after the drop from the entrance
                    const bool dying = state == CreatureState_Splat || state == CreatureState_Drown ||
                                       state == CreatureState_Explode || state == CreatureState_TrapDeath;
                    if (dying && died[c] < 0) {
                        died[c] = step;
                        if (soonest < 0 || step - released[c] < soonest)
                            soonest = step - released[c];
                    }
                }
            });
            if (soonest >= 0) {
                EXPECT_GE(soonest, Warning) << m.myName << ": a walker dies " << soonest << " steps after landing";
            }
        }
}

// The second half of a set asks for more than the first: more assignments per level and more
// distinct skills, on average.
TEST_F(ContentMeasuresTest, TheWorkRisesAcrossASet)
{
    for (const std::vector<MeasuredLevel>& set : measuredSets()) {
        double assignments[2] = {0, 0};
        double skills[2] = {0, 0};
        int32_t levels[2] = {0, 0};
        for (const MeasuredLevel& m : set) {
            const int32_t half = inFirstHalf(m.myIndex, m.myLevels) ? 0 : 1;
            assignments[half] += static_cast<double>(m.myScript.size());
            skills[half] += distinctSkills(m.myUses);
            ++levels[half];
        }
        ASSERT_GT(levels[0], 0);
        ASSERT_GT(levels[1], 0);
        const std::string folder = levelSetFolder(set.front().mySet);
        EXPECT_GE(assignments[1] / levels[1], assignments[0] / levels[0]) << folder << ": assignments per level";
        EXPECT_GE(skills[1] / levels[1], skills[0] / levels[0]) << folder << ": distinct skills per level";
    }
}

}  // namespace
