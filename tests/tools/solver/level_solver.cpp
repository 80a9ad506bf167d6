// level_solver: searches a skill script that wins one generated level, by greedy rounds over
// (step, slot, creature) on a coarse step grid, replaying the level from its start for every
// candidate (the step is deterministic). Not a test: run it by hand, e.g.
//   QV_CONTENT_ARCHIVE=build/quorvel.big QV_SOLVE=meadows/01-first-steps build/tests/tools/level_solver
// (QV_SOLVE_GRID, default 8, is the step grid; QV_SOLVE_ROUNDS, default 6, the most assignments;
// QV_SOLVE_MORE=1 goes on after a win while another assignment saves more; QV_SOLVE_FROM=1 starts
// from the level's committed script)
// and copy the printed script into content/solutions/<set folder>/<level>.txt. A candidate scores
// by creatures saved, then by how near any creature came to an exit, then by creatures alive, so
// that an assignment that only opens the way for a later one is kept.
// QV_SOLVE_CHECK=1 searches nothing: it plays the committed script, the level with no skill
// given, and the script without each skill it uses, and prints what each saves; then the
// measures of a puzzle level: assignments per creature to save, the clock left at the target,
// each assignment's timing window (how far it moves and still wins) against the set's slack, and
// the stock of each skill against its uses.
#include "tests/tools/content_level_fixture.h"
#include "tests/tools/level_measures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

int32_t envNumber(const char* name, int32_t fallback)
{
    const char* v = std::getenv(name);
    return v ? std::atoi(v) : fallback;
}

class LevelSolver : public ContentLevelTest {
protected:
    // What a candidate script scores: a win counts most, then every creature saved, then how near
    // any creature came to an exit (in 4-pixel steps), then those still alive at the end, then the
    // time left.
    int64_t score(const LevelOutcome& out) const
    {
        const int64_t alive = int64_t(myWorld.myCreaturesReleased) - (int64_t(myWorld.myCreaturesGone) - out.mySaved);
        const int64_t nearness = std::max<int64_t>(0, 4096 - myNearest / 4);
        return (out.won() ? int64_t(1) << 50 : 0) + (int64_t(out.mySaved) << 36) + (nearness << 20) + (alive << 12) +
               std::min<int64_t>(out.myTimeAtTarget, 4095);
    }

    // The distance (across plus down) from the nearest creature still in play to the centre of the
    // nearest exit.
    int32_t nearestToExit() const
    {
        int32_t nearest = 1 << 20;
        for (int32_t e = 0; e < myWorld.myExitX.length() && e < myWorld.myExitY.length(); ++e) {
            const int32_t ex = *myWorld.myExitX.at(e) + myWorld.myExitBox[0] + myWorld.myExitBox[2] / 2;
            const int32_t ey = *myWorld.myExitY.at(e) + myWorld.myExitBox[1] + myWorld.myExitBox[3] / 2;
            for (int32_t c = 0; c < myWorld.myCreaturesReleased && c < myWorld.myCreatureState.length(); ++c)
                if (*myWorld.myCreatureState.at(c) != CreatureState_Gone)
                    nearest = std::min(
                        nearest, std::abs(*myWorld.myCreatureX.at(c) - ex) + std::abs(*myWorld.myCreatureY.at(c) - ey));
        }
        return nearest;
    }

    // Plays the script from the level's start, noting the nearest any creature came to an exit.
    LevelOutcome play(const std::vector<Assignment>& script)
    {
        load(*mySet, myIndex);
        myNearest = 1 << 20;
        return playLevel(myWorld, script, SolutionMaxSteps, nullptr,
                         [&](int32_t) { myNearest = std::min(myNearest, nearestToExit()); });
    }

    // The committed script of the level, the level with no skill given and the script without
    // each of its skills, each with what it saves: a puzzle level is won only by the first.
    void check(const std::string& wanted)
    {
        const size_t slash = wanted.find('/');
        std::ifstream in(solutionPath(wanted.substr(0, slash), wanted.substr(slash + 1)));
        std::vector<Assignment> script;
        std::string error;
        ASSERT_TRUE(parseSolution(in, &script, &error)) << error;
        const auto report = [&](const std::string& what, const std::vector<Assignment>& s) {
            const LevelOutcome out = play(s);
            std::printf("%s: %s, saved %d of %d, %d refused, time left at the target %d\n", what.c_str(),
                        out.won() ? "won" : "lost", out.mySaved, out.myTarget, out.myRefused, out.myTimeAtTarget);
        };
        report("the committed script", script);
        report("no skill given", {});
        load(*mySet, myIndex);
        const std::vector<int32_t> skills = slotSkills(myWorld);
        std::vector<int32_t> used;
        for (const Assignment& a : script)
            if (a.slot < static_cast<int32_t>(skills.size()) &&
                std::find(used.begin(), used.end(), skills[static_cast<size_t>(a.slot)]) == used.end())
                used.push_back(skills[static_cast<size_t>(a.slot)]);
        for (const int32_t skill : used)
            report("without skill " + std::to_string(skill), scriptWithoutSkill(script, skills, skill));
        measure(script);
    }

    // The measures of a puzzle level for the committed script (see tests/tools/level_measures.h).
    void measure(const std::vector<Assignment>& script)
    {
        const int32_t levels = mySet->myCount;
        load(*mySet, myIndex);
        const int32_t crowd = myWorld.myCreatureCount;
        const int32_t save = myWorld.mySaveTarget;
        const int32_t clock = myWorld.myTimeLeft;
        const std::vector<SkillUse> uses = skillUses(script, slotSkills(myWorld), slotStocks(myWorld));
        const LevelOutcome out = play(script);
        std::printf("crowd %d, save %d, clock %d%s\n", crowd, save, clock, clock < MinimumClock ? " (below 430)" : "");
        std::printf("assignments %zu, %.2f per creature to save\n", script.size(),
                    save > 0 ? double(script.size()) / save : 0.0);
        std::printf("time left at the target %d, %.2f of the clock (wants %.2f)\n", out.myTimeAtTarget,
                    clock > 0 ? double(out.myTimeAtTarget) / clock : 0.0, clockShareLeft(myIndex, levels));
        const int32_t slack = timingSlack(myIndex, levels);
        const WinCheck wins = [&](const std::vector<Assignment>& s) {
            const LevelOutcome o = play(s);
            return o.won() && o.myRefused == 0;
        };
        for (size_t i = 0; i < script.size(); ++i) {
            int32_t earliest = 0;
            int32_t latest = 0;
            timingWindow(script, i, 4 * slack, wins, &earliest, &latest);
            const std::vector<int32_t> losing = losingShifts(script, i, slackShifts(slack), wins);
            std::printf("assignment %zu (step %d, slot %d, creature %d): wins from %+d to %+d steps%s\n", i + 1,
                        script[i].step, script[i].slot, script[i].creature, earliest, latest,
                        losing.empty() ? "" : (" (loses within +-" + std::to_string(slack) + ")").c_str());
        }
        int32_t unused = 0;
        for (const SkillUse& u : uses) {
            std::printf("skill %d: stock %d, used %d%s\n", u.mySkill, u.myStock, u.myUsed,
                        u.myUsed > 0 && u.myStock > u.myUsed + 2 ? " (more than two to spare)" : "");
            if (u.myUsed == 0)
                ++unused;
        }
        std::printf("distinct skills used %d, skills on offer left unused %d\n", distinctSkills(uses), unused);
    }

    const LevelSetRule* mySet = nullptr;
    int32_t myIndex = 0;
    int32_t myNearest = 1 << 20;
};

TEST_F(LevelSolver, Search)
{
    const char* target = std::getenv("QV_SOLVE");
    if (target == nullptr)
        GTEST_SKIP() << "QV_SOLVE names the level: <set folder>/<level source name>";
    const std::string wanted = target;
    for (int32_t s = 0; s < 4 && mySet == nullptr; ++s) {
        const std::vector<std::string> names = levelSourceNames(levelSetFolder(s));
        for (int32_t i = 0; i < static_cast<int32_t>(names.size()); ++i)
            if (std::string(levelSetFolder(s)) + "/" + names[i] == wanted) {
                mySet = &levelSetRules()[s];
                myIndex = i;
            }
    }
    ASSERT_NE(nullptr, mySet) << "no level " << wanted;
    if (envNumber("QV_SOLVE_CHECK", 0) != 0) {
        check(wanted);
        return;
    }
    const int32_t grid = envNumber("QV_SOLVE_GRID", 8);
    const int32_t rounds = envNumber("QV_SOLVE_ROUNDS", 6);
    const bool more = envNumber("QV_SOLVE_MORE", 0) != 0;

    std::vector<Assignment> best;
    if (envNumber("QV_SOLVE_FROM", 0) != 0) {
        const size_t slash = wanted.find('/');
        std::ifstream in(solutionPath(wanted.substr(0, slash), wanted.substr(slash + 1)));
        std::string error;
        ASSERT_TRUE(parseSolution(in, &best, &error)) << error;
    }
    LevelOutcome bestOut = play(best);
    int64_t bestScore = score(bestOut);
    for (int32_t round = 0; round < rounds && (more || !bestOut.won()); ++round) {
        // The released creatures at each step of the current best run, to name only those out.
        load(*mySet, myIndex);
        std::vector<int32_t> released;
        playLevel(myWorld, best, bestOut.mySteps, [&](int32_t) { released.push_back(myWorld.myCreaturesReleased); });
        std::vector<Assignment> roundBest = best;
        LevelOutcome roundOut = bestOut;
        int64_t roundScore = bestScore;
        const int32_t slots = myWorld.mySkillSlotCount;
        for (int32_t step = grid; step <= static_cast<int32_t>(released.size()); step += grid) {
            for (int32_t c = 0; c < released[step - 1]; ++c)
                for (int32_t slot = 0; slot < slots; ++slot) {
                    std::vector<Assignment> candidate = best;
                    candidate.push_back({step, slot, c});
                    const LevelOutcome out = play(candidate);
                    if (out.myRefused > 0)
                        continue;
                    const int64_t sc = score(out);
                    if (sc > roundScore) {
                        roundScore = sc;
                        roundBest = candidate;
                        roundOut = out;
                    }
                }
            if (roundOut.won() && !more)
                break;
        }
        if (roundScore <= bestScore)
            break;
        best = roundBest;
        bestOut = roundOut;
        bestScore = roundScore;
        std::printf("round %d: saved %d of %d, %zu assignments\n", round + 1, bestOut.mySaved, bestOut.myTarget,
                    best.size());
    }
    std::printf("# %s: %s, saved %d of %d, the target reached with %d time left\n", wanted.c_str(),
                bestOut.won() ? "won" : "not won", bestOut.mySaved, bestOut.myTarget, bestOut.myTimeAtTarget);
    for (const Assignment& a : best)
        std::printf("%d %d %d\n", a.step, a.slot, a.creature);
    EXPECT_TRUE(bestOut.won());
}

}  // namespace
