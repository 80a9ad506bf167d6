// The level tick: the soft keys and their corner taps, the left action's order, the pause
// request and its way to the pause menu, and what runs while the panel or the intro popup is up.
#include "game/KeyState.h"
#include "tests/level/creature_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class LevelTickTest : public CreatureTest {
protected:
    void SetUp() override
    {
        LevelArt art = emptyArt(400, 80);
        fill(art, 0, 60, 400, 20);
        start(creatureLevel(art, 5));
        myWorld->mySkillSlotCount = 0;
    }

    // One tick with these presses and this stylus press (-1: none).
    int32_t tick(uint32_t pressed = 0, int32_t pressX = -1, int32_t pressY = -1)
    {
        myHost.myPressed = pressed;
        myHost.myPressX = pressX;
        myHost.myPressY = pressY;
        const int32_t result = myWorld->tick(20);
        myHost.myPressed = 0;
        myHost.myPressX = -1;
        myHost.myPressY = -1;
        return result;
    }

    int32_t lastLabels() const { return myHost.myLabels.empty() ? -1 : myHost.myLabels.back(); }
};

}  // namespace

TEST_F(LevelTickTest, TheRightSoftKeyBackOrTheRightCornerLeaveForThePauseMenuWithPlayOnTheBackStack)
{
    // The screen is 240 x 320: the right corner's box is (225, 304, 15, 16), edges included.
    struct Case {
        const char* myName;
        uint32_t myPressed;
        int32_t myX, myY;
    };
    const Case cases[] = {
        {"right soft key", KeyBit_SoftRight, -1, -1},
        {"back", KeyBit_Back, -1, -1},
        {"tap on the right corner", 0, 240, 320},
        {"tap on the corner's top-left edge", 0, 225, 304},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.myName);
        LevelWorld& w = *myWorld;
        w.myPauseRequest = 0;
        myHost.myPushedStates.clear();
        const int32_t clock = w.myClockTicks;
        EXPECT_EQ(FlowState_PauseMenu, tick(c.myPressed, c.myX, c.myY));
        EXPECT_EQ(std::vector<int32_t>{PlayState_Running}, myHost.myPushedStates);
        EXPECT_EQ(1, myHost.myPlayLeaves);
        // No step ran, and the request stays for the game flow to clear.
        EXPECT_EQ(clock, w.myClockTicks);
        EXPECT_EQ(1, w.myPauseRequest);
        myHost.myPlayLeaves = 0;
    }
    // Beside the corner, nothing: the level runs on.
    myWorld->myPauseRequest = 0;
    EXPECT_EQ(PlayState_Running, tick(0, 224, 310));
    EXPECT_EQ(PlayState_Running, tick(0, 230, 303));
}

TEST_F(LevelTickTest, TheControllersPauseRequestLeavesOnTheNextTick)
{
    EXPECT_EQ(PlayState_Running, tick());
    myWorld->myPauseRequest = 1;  // what GameController::pause sets on a deactivation
    EXPECT_EQ(FlowState_PauseMenu, tick());
    EXPECT_EQ(std::vector<int32_t>{PlayState_Running}, myHost.myPushedStates);
}

TEST_F(LevelTickTest, TheTutorialBoxOrTheIntroPopupKeepsTheRightSoftKeyFromPausing)
{
    LevelWorld& w = *myWorld;
    w.myTutorialLevel = 1;
    w.myTutorialShowing = 1;
    EXPECT_NE(FlowState_PauseMenu, tick(KeyBit_SoftRight));
    EXPECT_EQ(0, w.myPauseRequest);
    w.myTutorialShowing = 0;
    w.myIntroShowing = 1;
    EXPECT_EQ(0, tick(KeyBit_Back));
    EXPECT_EQ(0, w.myPauseRequest);
}

TEST_F(LevelTickTest, TheLeftActionTurnsFastForwardOffThenClosesTheIntroThenTogglesThePanel)
{
    LevelWorld& w = *myWorld;
    w.myFastForward = 1;
    w.myIntroShowing = 1;
    w.myCreatureLocked = 1;

    tick(KeyBit_SoftLeft);
    EXPECT_EQ(0, w.myFastForward);
    EXPECT_EQ(1, w.myIntroShowing);
    EXPECT_EQ(24, lastLabels());

    const int32_t hides = myHost.myPopupHides;
    tick(KeyBit_SoftLeft);
    EXPECT_EQ(0, w.myIntroShowing);
    EXPECT_EQ(hides + 1, myHost.myPopupHides);
    EXPECT_EQ(0, w.myPanelOpen);

    tick(KeyBit_SoftLeft);
    EXPECT_EQ(1, w.myPanelOpen);
    EXPECT_EQ(0, w.myCreatureLocked);
    EXPECT_EQ(72, lastLabels());

    tick(KeyBit_SoftLeft);
    EXPECT_EQ(0, w.myPanelOpen);
    EXPECT_EQ(24, lastLabels());
}

TEST_F(LevelTickTest, ALeftKeyAndATapOnItsCornerActOnceAndTheCornerFollowsTheSoftKeySettings)
{
    LevelWorld& w = *myWorld;
    // Portrait: the left corner sits at the portrait setting.
    myHost.mySoftKeys = {100, -1, 30, -1};
    tick(KeyBit_SoftLeft, 30, 310);
    EXPECT_EQ(1, w.myPanelOpen);
    tick(0, 20, 310);  // where the corner would be without the setting: nothing
    EXPECT_EQ(1, w.myPanelOpen);
    tick(0, 45, 320);
    EXPECT_EQ(0, w.myPanelOpen);

    // Landscape, with a tap on the left corner and the right soft key together: both act.
    myHost.myScreenWidth = 320;
    myHost.myScreenHeight = 240;
    myHost.mySoftKeys = {100, 8, 30, -1};
    EXPECT_EQ(FlowState_PauseMenu, tick(KeyBit_SoftRight, 100, 230));
    EXPECT_EQ(1, w.myPanelOpen);
    // The right corner of landscape is 8 in from the edge.
    w.myPauseRequest = 0;
    myHost.myPushedStates.clear();
    EXPECT_EQ(FlowState_PauseMenu, tick(0, 320 - 8 - 15, 224));
}

TEST_F(LevelTickTest, ClosingThePanelInKeypadModeSelectsTheCreatureNearestTheCursor)
{
    LevelWorld& w = *myWorld;
    w.myControlMode = 1;
    spawn(50, 60);
    spawn(200, 60);
    spawn(210, 60, CreatureState_Gone);
    w.myViewX = 0;
    w.myViewY = 0;
    tick(KeyBit_SoftLeft);
    ASSERT_EQ(1, w.myPanelOpen);
    // The cursor point (cursor + 9) on creature 2's centre: it is gone, so creature 1 wins.
    w.myCursorX = 210 + 6 - 9;
    w.myCursorY = 60 - 8 - 9;
    tick(KeyBit_SoftLeft);
    EXPECT_EQ(0, w.myPanelOpen);
    EXPECT_EQ(1, w.myLockedCreature);
}

TEST_F(LevelTickTest, StepsRunOnceTwiceOrNotAtAllByFastForwardPanelAndIntro)
{
    LevelWorld& w = *myWorld;
    w.myControlMode = 0;
    w.myCursorX = 100;
    w.myCursorY = 100;
    int32_t steps = w.myClockTicks;
    EXPECT_EQ(PlayState_Running, tick());
    EXPECT_EQ(steps + 1, w.myClockTicks);
    EXPECT_EQ(w.myCursorX + 8, w.myCursorHotX);

    w.myFastForward = 1;
    steps = w.myClockTicks;
    EXPECT_EQ(PlayState_Running, tick());
    EXPECT_EQ(steps + 2, w.myClockTicks);
    w.myFastForward = 0;

    // The open panel halts the level, but the cursor moves.
    tick(KeyBit_SoftLeft);
    ASSERT_EQ(1, w.myPanelOpen);
    steps = w.myClockTicks;
    myHost.myHeld = KeyBit_Right;
    EXPECT_EQ(PlayState_Running, tick());
    myHost.myHeld = 0;
    EXPECT_EQ(steps, w.myClockTicks);
    EXPECT_EQ(104, w.myCursorX);
    tick(KeyBit_SoftLeft);

    // The intro popup: no step, no cursor motion, but the keys still work.
    w.myIntroShowing = 1;
    w.mySkillSlotCount = 3;
    w.mySelectedSlot = 0;
    steps = w.myClockTicks;
    const int32_t cursorX = w.myCursorX;
    myHost.myHeld = KeyBit_Right;
    EXPECT_EQ(0, tick(KeyBit_Pound));
    myHost.myHeld = 0;
    EXPECT_EQ(steps, w.myClockTicks);
    EXPECT_EQ(cursorX, w.myCursorX);
    EXPECT_EQ(2, w.mySelectedSlot);
    // The left soft key closes it before the step, so that tick runs the level again.
    EXPECT_EQ(PlayState_Running, tick(KeyBit_SoftLeft));
    EXPECT_EQ(0, w.myIntroShowing);
    EXPECT_EQ(steps + 1, w.myClockTicks);
}

TEST_F(LevelTickTest, OutsideTheRunningStateTheTickDoesNothing)
{
    LevelWorld& w = *myWorld;
    w.myPlayState = PlayState_Enter;
    w.myPauseRequest = 1;
    const int32_t steps = w.myClockTicks;
    EXPECT_EQ(0, tick(KeyBit_SoftLeft));
    EXPECT_EQ(steps, w.myClockTicks);
    EXPECT_EQ(0, w.myPanelOpen);
    EXPECT_TRUE(myHost.myPushedStates.empty());
}
