// The whole game played headless on the generated archive: the real program entry, root, host
// and controller, with the level library's world installed as the controller's level world.
// From the boot through the menus into the first tutorial level and the first level of the
// first level set, each played until it ends (the second paused and resumed on the way); a nuke
// from the pause menu loses a level; the
// progress and settings files are read back by a second start.

#include "tests/level/game/whole_game_fixture.h"
#include "tests/tools/solution_script.h"

#include <fstream>
#include <string>
#include <vector>

TEST_F(WholeGameTest, TheFirstTutorialLevelIsDugThroughAndEndsInItsResults)
{
    bootToMenu();
    enterFirstLevel(true);
    // The tutorial's first level teaches digging: creatures land in a walled box on a shelf and
    // walk it until one digs through. Its hint boxes halt the level until the left soft key
    // closes them. The first creature is tapped on the shelf and digs down to the middle floor,
    // where the others follow it; tapped again there, it digs on to the lower floor and the exit.
    int32_t taps = 0;
    int32_t boxes = 0;
    DWORD closedAt = 0;
    myScript.myPlayHook = [&](GameController&, LevelWorld& w) {
        const DWORD now = systemTickCount();
        if (w.myTutorialShowing && now - closedAt > 200) {
            ++boxes;
            closedAt = now;
            ceHeadlessKey(now + 5, VkSoftLeft, true);
            ceHeadlessKey(now + 10, VkSoftLeft, false);
            return;
        }
        // The dig is the level's first skill, the leftmost of its three slots: Star moves there.
        if (!w.myTutorialShowing && w.mySkillSlotCount == 3 && w.mySelectedSlot != 2 && now - closedAt > 200) {
            closedAt = now;
            ceHeadlessKey(now + 5, 0x77, true);
            ceHeadlessKey(now + 10, 0x77, false);
            return;
        }
        const int32_t floorY = taps == 0 ? 72 : 130;
        if (!w.myTutorialShowing && taps < 2 && w.myCreaturesReleased > 0 &&
            *w.myCreatureState.at(0) == CreatureState_Walk && *w.myCreatureY.at(0) == floorY &&
            *w.myCreatureX.at(0) >= 140 && *w.myCreatureX.at(0) <= 200) {
            tapAt(*w.myCreatureX.at(0) + 6 - w.myViewX, *w.myCreatureY.at(0) - 8 - w.myViewY);
            ++taps;
        }
    };
    bool playing = false;
    // A tutorial level shows its first hint box instead of the intro popup.
    step(GameFlowState_Playing, {}, [&](GameController& controller) {
        playing = true;
        LevelWorld& w = static_cast<ControllerLevelWorld*>(controller.levelWorld())->world();
        EXPECT_EQ(w.myTutorialLevel, 1);
        EXPECT_EQ(w.myTutorialShowing, 1);
        EXPECT_TRUE(controller.popupBox()->myShown);
        EXPECT_EQ(w.myCreatureCount, 10);
    });
    LevelOutcome outcome;
    int32_t usesLeft = -1;
    step(GameFlowState_LevelResults, {VkEnter}, [&](GameController& controller) {
        outcome = controller.levelWorld()->outcome();
        EXPECT_EQ(controller.popupBox()->myKind, PopupKind_Message);
        LevelWorld& w = static_cast<ControllerLevelWorld*>(controller.levelWorld())->world();
        usesLeft = w.mySkillCounts.length() > 0 ? *w.mySkillCounts.at(0) : -1;
    });
    bool listed = false;
    step(GameFlowState_LevelList, {}, [&](GameController& controller) {
        listed = true;
        // The results left the level: it was reset. A tutorial level's results write the settings.
        EXPECT_EQ(controller.levelWorld()->creatureCount(), 0);
        EXPECT_TRUE(saveSlotExists(0));
    });
    EXPECT_EQ(runProgram(240000), 0);
    EXPECT_TRUE(playing);
    EXPECT_TRUE(listed);
    EXPECT_GE(boxes, 1);
    EXPECT_EQ(taps, 2);
    // The taps spent two uses of the dig; the digger came home with those that dropped into its
    // second shaft while it was shallow.
    EXPECT_EQ(usesLeft, 3);
    EXPECT_GE(outcome.myCreaturesSaved, 1);
    EXPECT_EQ(outcome.myCreatureCount, 10);
}

TEST_F(WholeGameTest, TheFirstLevelOfTheFirstSetIsWonAndItsProgressIsReadBackOnTheNextStart)
{
    bootToMenu();
    enterFirstLevel(false);
    // The level's committed solution, one assignment of its first slot, tapped after the tick
    // that ran two steps before it so that it takes effect at its step; the creature is brought
    // into view first, as a player scrolls to it.
    std::vector<Assignment> script;
    {
        const std::vector<std::string> names = levelSourceNames("meadows");
        ASSERT_FALSE(names.empty());
        std::ifstream in(solutionPath("meadows", names[0]));
        std::string error;
        ASSERT_TRUE(parseSolution(in, &script, &error)) << error;
        ASSERT_EQ(script.size(), 1u);
        ASSERT_EQ(script[0].slot, 0);
    }
    const Assignment solution = script[0];
    int32_t steps = 0;
    int32_t lastClock = -1;
    int32_t crowd = -1;
    bool tapped = false;
    myScript.myPlayHook = [&](GameController&, LevelWorld& w) {
        if (w.myIntroShowing || w.myClockTicks == lastClock)
            return;
        crowd = w.myCreatureCount;
        if (lastClock != -1 || w.myClockTicks != 0)
            ++steps;
        lastClock = w.myClockTicks;
        if (!tapped && w.myCreaturesReleased > solution.creature && solution.step - 2 - steps <= ScrollAhead)
            keepInView(w, solution.creature);
        if (!tapped && steps == solution.step - 2 && w.myCreaturesReleased > solution.creature) {
            tapAt(*w.myCreatureX.at(solution.creature) + CreatureWidth / 2 - w.myViewX,
                  *w.myCreatureY.at(solution.creature) - CreatureHeight / 2 - w.myViewY);
            tapped = true;
        }
    };
    bool intro = false;
    // The level's intro popup is up: the level waits until the left soft key closes it.
    step(GameFlowState_Playing, {VkSoftLeft}, [&](GameController& controller) {
        LevelWorld& w = static_cast<ControllerLevelWorld*>(controller.levelWorld())->world();
        intro = w.myIntroShowing == 1 && controller.popupBox()->myShown;
        EXPECT_EQ(w.myTutorialLevel, 0);
    });
    // The right soft key pauses; Back from the pause menu returns to play, which goes on.
    step(GameFlowState_Playing, {VkSoftRight});
    int32_t releasedAtPause = -1;
    step(GameFlowState_PauseMenu, {VkEscape}, [&](GameController& controller) {
        LevelWorld& w = static_cast<ControllerLevelWorld*>(controller.levelWorld())->world();
        releasedAtPause = w.myCreaturesReleased;
        EXPECT_EQ(w.myPauseRequest, 1);
        EXPECT_EQ(controller.popupBox()->myKind, PopupKind_Menu);
    });
    step(GameFlowState_Playing, {},
         [&](GameController& controller) { EXPECT_FALSE(controller.levelWorld()->pauseRequested()); });
    LevelOutcome outcome;
    int32_t completed = -1;
    step(GameFlowState_LevelResults, {VkEnter}, [&](GameController& controller) {
        outcome = controller.levelWorld()->outcome();
        completed = *controller.gameFlow()->myLevelCompleted.at(0);
    });
    step(GameFlowState_LevelList, {});
    EXPECT_EQ(runProgram(240000), 0);
    EXPECT_TRUE(intro);
    EXPECT_TRUE(tapped);
    EXPECT_GE(releasedAtPause, 0);
    ASSERT_TRUE(entered(GameFlowState_LevelResults));
    EXPECT_GE(outcome.myCreaturesSaved, outcome.mySaveTarget);
    EXPECT_EQ(outcome.myCreatureCount, crowd);
    EXPECT_EQ(completed, 1);

    // The next start reads the progress back: level 0 is completed and the next ones are open.
    restart();
    bootToMenu();
    step(GameFlowState_MainMenu, {VkEnter});
    step(GameFlowState_LevelSetMenu, {VkDown, VkEnter});
    bool listed = false;
    step(GameFlowState_LevelList, {}, [&](GameController& controller) {
        listed = true;
        PopupHost* host = controller.popupBox()->host();
        ASSERT_NE(host, nullptr);
        EXPECT_TRUE(host->levelState(0).myCompleted);
        EXPECT_TRUE(host->levelState(1).myUnlocked);
    });
    EXPECT_EQ(runProgram(20000), 0);
    EXPECT_TRUE(listed);
}

TEST_F(WholeGameTest, ANukeFromThePauseMenuLosesTheLevelAndTheFailureResultsOfferARetry)
{
    bootToMenu();
    enterFirstLevel(false);
    step(GameFlowState_Playing, {VkSoftLeft});
    // Once three creatures are out, the right soft key leaves for the pause menu.
    DWORD pressedAt = 0;
    myScript.myPlayHook = [&](GameController&, LevelWorld& w) {
        if (w.myReleaseCount >= 3 && w.myNuke == 0 && systemTickCount() - pressedAt > 500) {
            pressedAt = systemTickCount();
            ceHeadlessKey(pressedAt + 5, VkSoftRight, true);
            ceHeadlessKey(pressedAt + 10, VkSoftRight, false);
        }
    };
    bool paused = false;
    // Resume, fast forward, nuke: the nuke asks first; "yes" is above the selected "no".
    step(GameFlowState_PauseMenu, {VkDown, VkDown, VkEnter}, [&](GameController& controller) {
        paused = true;
        EXPECT_TRUE(controller.levelWorld()->pauseRequested());
    });
    step(GameFlowState_Confirm, {VkUp, VkEnter});
    LevelOutcome outcome;
    step(GameFlowState_LevelResults, {VkEnter},
         [&](GameController& controller) { outcome = controller.levelWorld()->outcome(); });
    // The retry question: "no" leads back to the level list.
    step(GameFlowState_Confirm, {VkEnter});
    bool listed = false;
    step(GameFlowState_LevelList, {}, [&](GameController& controller) {
        listed = true;
        EXPECT_EQ(*controller.gameFlow()->myLevelCompleted.at(0), 0);
    });
    EXPECT_EQ(runProgram(240000), 0);
    EXPECT_TRUE(paused);
    EXPECT_TRUE(listed);
    EXPECT_EQ(outcome.myCreaturesSaved, 0);
    EXPECT_LT(outcome.myCreaturesSaved, outcome.mySaveTarget);
}
