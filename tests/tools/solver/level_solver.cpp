// level_solver: searches a skill script that wins one generated level, by greedy rounds over
// (step, slot, creature) on a coarse step grid, replaying the level from its start for every
// candidate (the step is deterministic). Not a test: run it by hand, e.g.
//   QV_CONTENT_ARCHIVE=build/quorvel.big QV_SOLVE=meadows/02-over-the-brook build/tests/tools/level_solver
// (QV_SOLVE_GRID, default 8, is the step grid; QV_SOLVE_ROUNDS, default 6, the most assignments;
// QV_SOLVE_MORE=1 goes on after a win while another assignment saves more; QV_SOLVE_FROM=1 starts
// from the level's committed script)
// and copy the printed script into content/solutions/<set folder>/<level>.txt.
// QV_SOLVE_CHECK=1 searches nothing: it plays the committed script, the level with no skill
// given, and the script without each skill it uses, and prints what each saves.
#include "tests/tools/content_level_fixture.h"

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
    // What a candidate script scores: every creature saved counts most, then those still alive
    // at the end, then the time left.
    int64_t score(const LevelOutcome& out) const
    {
        const int64_t alive = int64_t(myWorld.myCreaturesReleased) - (int64_t(myWorld.myCreaturesGone) - out.mySaved);
        return (out.won() ? int64_t(1) << 40 : 0) + int64_t(out.mySaved) * 100000 + alive * 1000 + out.myTimeAtTarget;
    }

    LevelOutcome play(const std::vector<Assignment>& script)
    {
        load(*mySet, myIndex);
        return playLevel(myWorld, script);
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
    }

    const LevelSetRule* mySet = nullptr;
    int32_t myIndex = 0;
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
