// Every demo level won through the real program entry on the generated archive with its committed
// solution script, as a player gives it: the slot chosen with the Pound and Star keys, the skill
// given by a stylus tap on the creature. The progress file of the level's set unlocks every level
// before the start; the level is chosen from the level list and played to its results, which must
// show the win and have written it to the progress file.
//
// Input seen in a tick takes effect after that tick's step, and a tap sent after a tick is seen in
// the next one: an assignment made before step n is tapped after the tick that ran step n - 2.
// A tick ran a step when the level clock's step counter moved (no fast forward is used).
// A creature about to be tapped is brought into view first, as a player scrolls to it.
#include "core/files/FileSystem.h"
#include "game/SaveFiles.h"
#include "tests/level/game/whole_game_fixture.h"
#include "tests/tools/solution_script.h"

#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr UINT VkPound = 0x78;
constexpr UINT VkStar = 0x77;

// The progress set of a catalogue set (the tutorial has none), and its row in the level-set
// menu, which lists the tutorial, set 0, set 2, set 1.
int32_t progressSet(int32_t set) { return set - 1; }
int32_t menuRow(int32_t set)
{
    static const int32_t rows[] = {0, 1, 3, 2};
    return set >= 0 && set < 4 ? rows[set] : 0;
}

class LevelSolutionGameTest : public WholeGameTest {
protected:
    // Plays level `level` of catalogue set `set` (0 the tutorial) with its script; true when won.
    void playThroughRoot(int32_t set, int32_t level, const std::string& name)
    {
        SCOPED_TRACE(std::string(levelSetFolder(set)) + "/" + name);
        std::vector<Assignment> script;
        std::string error;
        std::ifstream in(solutionPath(levelSetFolder(set), name));
        ASSERT_TRUE(in.good());
        ASSERT_TRUE(parseSolution(in, &script, &error)) << error;
        std::stable_sort(script.begin(), script.end(),
                         [](const Assignment& a, const Assignment& b) { return a.step < b.step; });
        if (set > 0) {
            ByteArray completed;
            ByteArray unlocked;
            ByteArray mastered;
            const int32_t count = static_cast<int32_t>(levelSourceNames(levelSetFolder(set)).size());
            completed.resize(count);
            unlocked.resize(count);
            mastered.resize(count);
            ASSERT_EQ(completed.length(), count);
            for (int32_t i = 0; i < count; ++i) {
                *completed.at(i) = 0;
                *unlocked.at(i) = 1;
                *mastered.at(i) = 0;
            }
            // The platform's file system, gone again before the program starts its own.
            std::unique_ptr<FileSystem> files(createFileSystem());
            ASSERT_NE(files, nullptr);
            ASSERT_TRUE(saveProgressFile(progressSet(set), completed, unlocked, mastered, files.get()));
        }

        bootToMenu();
        step(GameFlowState_MainMenu, {VkEnter});
        std::vector<UINT> down(static_cast<size_t>(menuRow(set)), VkDown);
        down.push_back(VkEnter);
        step(GameFlowState_LevelSetMenu, down);
        std::vector<UINT> rows(static_cast<size_t>(level), VkDown);
        rows.push_back(VkEnter);
        step(GameFlowState_LevelList, rows);

        int32_t steps = 0;
        int32_t lastClock = -1;
        size_t next = 0;
        int32_t keyTick = -10;
        int32_t ticks = 0;
        DWORD closedAt = 0;
        int32_t chosenLevel = -1;
        int32_t lastBoxes = -1;
        int32_t usesAtStart = -1;
        const auto usesLeft = [](const LevelWorld& w) {
            int32_t sum = 0;
            for (int32_t i = 0; i < w.mySkillCounts.length(); ++i)
                sum += *w.mySkillCounts.at(i);
            return sum;
        };
        myScript.myPlayHook = [&](GameController&, LevelWorld& w) {
            ++ticks;
            if (chosenLevel < 0) {
                chosenLevel = w.myLevelIndex;
                usesAtStart = usesLeft(w);
            }
            const DWORD now = systemTickCount();
            // A box shown by a step costs that step, as the offline player counts them.
            if (lastBoxes >= 0 && w.myTutorialStep > lastBoxes)
                steps += w.myTutorialStep - lastBoxes;
            lastBoxes = w.myTutorialStep;
            if (w.myIntroShowing || w.myTutorialShowing) {
                if (now - closedAt > 200) {
                    closedAt = now;
                    ceHeadlessKey(now + 5, VkSoftLeft, true);
                    ceHeadlessKey(now + 10, VkSoftLeft, false);
                }
                return;
            }
            if (w.myClockTicks != lastClock) {
                if (lastClock != -1 || w.myClockTicks != 0)
                    ++steps;
                lastClock = w.myClockTicks;
            }
            while (next < script.size() && script[next].step - 2 < steps)
                ++next;  // missed: the level will show it
            if (next >= script.size() || w.mySkillSlotCount == 0)
                return;
            const Assignment& a = script[next];
            const int32_t wanted = w.mySkillSlotCount - 1 - a.slot;
            if (w.mySelectedSlot != wanted && ticks - keyTick >= 2) {
                const int32_t up = (w.mySelectedSlot - wanted + w.mySkillSlotCount) % w.mySkillSlotCount;
                const UINT key = up <= w.mySkillSlotCount - up ? VkPound : VkStar;
                ceHeadlessKey(now + 5, key, true);
                ceHeadlessKey(now + 10, key, false);
                keyTick = ticks;
            }
            if (a.creature < w.myCreaturesReleased && a.step - 2 - steps <= ScrollAhead)
                keepInView(w, a.creature);
            if (a.step - 2 == steps && a.creature < w.myCreaturesReleased) {
                if (std::getenv("QV_NO_TAPS") == nullptr)
                    tapAt(*w.myCreatureX.at(a.creature) + CreatureWidth / 2 - w.myViewX,
                          *w.myCreatureY.at(a.creature) - CreatureHeight / 2 - w.myViewY);
                ++next;
            }
        };
        LevelOutcome outcome;
        int32_t completed = -1;
        int32_t usesAtEnd = -1;
        step(GameFlowState_LevelResults, {VkEnter}, [&](GameController& controller) {
            outcome = controller.levelWorld()->outcome();
            usesAtEnd = usesLeft(static_cast<ControllerLevelWorld*>(controller.levelWorld())->world());
            completed = *controller.gameFlow()->myLevelCompleted.at(level);
        });
        bool recorded = set == 0;
        step(GameFlowState_LevelList, {}, [&](GameController&) {
            if (set == 0)
                return;
            LevelProgress progress;
            const int32_t count = static_cast<int32_t>(levelSourceNames(levelSetFolder(set)).size());
            recorded = loadProgressFile(progressSet(set), count, progress) && *progress.myLevelCompleted.at(level) == 1;
        });
        EXPECT_EQ(runProgram(600000), 0);
        std::string states;
        for (int32_t state : myScript.myStates)
            states += std::to_string(state) + " ";
        EXPECT_EQ(chosenLevel, level) << "states: " << states;
        ASSERT_TRUE(entered(GameFlowState_LevelResults));
        EXPECT_GE(outcome.myCreaturesSaved, outcome.mySaveTarget);
        EXPECT_EQ(completed, 1);
        EXPECT_TRUE(recorded);
        // Every assignment of the script was taken: one use spent for each.
        EXPECT_EQ(usesAtStart - usesAtEnd, static_cast<int32_t>(script.size()));
    }
};

}  // namespace

// QV_SOLUTION_SET names the set's source folder; QV_SOLUTION_LEVELS optionally the first n only.
TEST_F(LevelSolutionGameTest, EveryLevelOfTheSetIsWonWithItsScript)
{
    const char* folder = std::getenv("QV_SOLUTION_SET");
    ASSERT_NE(folder, nullptr);
    int32_t set = -1;
    for (int32_t s = 0; s < 4; ++s)
        if (std::string(levelSetFolder(s)) == folder)
            set = s;
    ASSERT_GE(set, 0);
    const std::vector<std::string> names = levelSourceNames(folder);
    ASSERT_FALSE(names.empty());
    const char* limit = std::getenv("QV_SOLUTION_LEVELS");
    const size_t n = limit != nullptr && std::atoi(limit) > 0
                         ? std::min(names.size(), static_cast<size_t>(std::atoi(limit)))
                         : names.size();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) {
            restart();
            std::filesystem::remove_all(appDir());
            std::filesystem::create_directories(appDir());
            std::filesystem::copy_file(std::getenv("QV_CONTENT_ARCHIVE"), appDir() / "quorvel.big");
        }
        playThroughRoot(set, static_cast<int32_t>(i), names[i]);
    }
}
