// Player control without drawing: the free cursor's speed, the keys that a held direction masks,
// the keypad selection in eight directions, locking and unlocking, stylus taps over creatures,
// the camera, and the view adjustments a run without drawing must make too.
#include "game/KeyState.h"
#include "level/LevelWorld.h"
#include "tests/level/creature_spots.h"
#include "tests/level/test_level_host.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ControlTest : public ::testing::Test {
protected:
    ControlTest()
    {
        myWorld.myLevelWidth = 1000;
        myWorld.myLevelHeight = 600;
        myWorld.myPanelHeight = 40;
    }

    void creatures(const std::vector<CreatureSpot>& spots) { placeCreatures(myWorld, spots); }

    // Skill slots in level order: (skill id, uses left).
    void skills(const std::vector<std::pair<int32_t, int32_t>>& slots)
    {
        const int32_t n = static_cast<int32_t>(slots.size());
        myWorld.mySkillSlotCount = static_cast<uint8_t>(n);
        myWorld.mySkillIds.resize(n);
        myWorld.mySkillCounts.resize(n);
        for (int32_t i = 0; i < n; ++i) {
            *myWorld.mySkillIds.at(i) = slots[static_cast<size_t>(i)].first;
            *myWorld.mySkillCounts.at(i) = slots[static_cast<size_t>(i)].second;
        }
    }

    // The control part of one tick, in the tick's order: the hot spot, the keys, the cursor by
    // its speed, the camera. The presses count for this tick only.
    void tick(uint32_t pressed = 0)
    {
        myHost.myPressed = pressed;
        myWorld.myCursorHotX = myWorld.myCursorX + 8;
        myWorld.myCursorHotY = myWorld.myCursorY + 8;
        myWorld.handleKeys();
        myWorld.myCursorX += myWorld.myCursorSpeedX >> 16;
        myWorld.myCursorY += myWorld.myCursorSpeedY >> 16;
        myWorld.updateCamera();
        myHost.myPressed = 0;
    }

    // Puts the cursor point (cursor + 9) at the screen point.
    void pointAt(int32_t x, int32_t y)
    {
        myWorld.myCursorX = x - 9;
        myWorld.myCursorY = y - 9;
    }

    int32_t uses(int32_t slot) const { return *myWorld.mySkillCounts.at(slot); }

    TestLevelHost myHost;
    LevelWorld myWorld{&myHost};
};

TEST_F(ControlTest, HoldingRightSpeedsTheFreeCursorUpToItsLimitAndLettingGoStopsItAtOnce)
{
    myHost.myScreenWidth = 480;
    myWorld.myCursorX = 20;
    myWorld.myCursorY = 100;
    myHost.myHeld = KeyBit_Right;
    std::vector<int32_t> moves;
    for (int32_t t = 0; t < 13; ++t) {
        const int32_t before = myWorld.myCursorX;
        tick();
        moves.push_back(myWorld.myCursorX - before);
    }
    EXPECT_EQ((std::vector<int32_t>{4, 6, 9, 11, 14, 17, 19, 22, 24, 27, 26, 24, 27}), moves);
    EXPECT_EQ(100, myWorld.myCursorY);
    EXPECT_EQ(0, myWorld.myViewX);

    myHost.myHeld = 0;
    const int32_t stopped = myWorld.myCursorX;
    tick();
    EXPECT_EQ(stopped, myWorld.myCursorX);
    EXPECT_EQ(0, myWorld.myCursorSpeedX);
    EXPECT_EQ(0, myWorld.myCursorSpeedY);
}

TEST_F(ControlTest, DiagonalDigitsMoveBothAxesAndTheFirstHeldKeyOfTheListWins)
{
    myHost.myScreenWidth = 480;
    myWorld.myCursorX = 200;
    myWorld.myCursorY = 200;
    myHost.myHeld = KeyBit_Num7;
    tick();
    EXPECT_EQ(196, myWorld.myCursorX);
    EXPECT_EQ(204, myWorld.myCursorY);
    // Up and Num9 held: Up comes first in the list, so only y changes speed.
    myWorld.myCursorSpeedX = 0;
    myWorld.myCursorSpeedY = 0;
    myHost.myHeld = KeyBit_Up | KeyBit_Num9;
    tick();
    EXPECT_EQ(196, myWorld.myCursorX);
    EXPECT_EQ(200, myWorld.myCursorY);
}

TEST_F(ControlTest, AHeldDirectionKeyMasksFireBackAndZeroAndDropsTheLock)
{
    creatures({{100, 100, CreatureState_Walk}});
    skills({{SkillId_Climb, 5}});
    pointAt(106, 92);
    myWorld.myCreatureLocked = 1;
    myWorld.myIntroShowing = 0;
    myHost.myHeld = KeyBit_Up;
    tick(KeyBit_Fire | KeyBit_Back | KeyBit_Num0);
    EXPECT_EQ(5, uses(0));
    EXPECT_EQ(0, myHost.myPopupHides);
    EXPECT_EQ(0, myWorld.myCreatureLocked);

    // Let go: Fire now gives the skill to the creature under the tap box.
    myHost.myHeld = 0;
    pointAt(106, 92);
    tick(KeyBit_Fire);
    EXPECT_EQ(4, uses(0));
    EXPECT_EQ(1, *myWorld.myCreatureClimber.at(0));
}

TEST_F(ControlTest, ZeroLocksTheCreatureNearestTheCursorButWithoutCreaturesEndsTheKeys)
{
    skills({{SkillId_Climb, 1}, {SkillId_Float, 1}});
    myWorld.myCursorSpeedX = 0x30000;
    myWorld.myCursorSpeedY = -0x20000;
    myWorld.myCursorX = 50;
    myWorld.myCursorY = 50;
    myHost.myPressed = KeyBit_Num0 | KeyBit_Pound;
    myWorld.handleKeys();
    EXPECT_EQ(0x30000, myWorld.myCursorSpeedX);
    EXPECT_EQ(-0x20000, myWorld.myCursorSpeedY);
    EXPECT_EQ(0, myWorld.mySelectedSlot);
    EXPECT_EQ(0, myWorld.myCreatureLocked);

    // The centre is (x + 6, y - 8); creature 1 is nearest but gone, creatures 2 and 3 tie.
    creatures({{200, 200, CreatureState_Walk},
               {54, 67, CreatureState_Gone},
               {64, 67, CreatureState_Walk},
               {44, 67, CreatureState_Walk}});
    pointAt(60, 59);
    myWorld.handleKeys();
    EXPECT_EQ(1, myWorld.myCreatureLocked);
    EXPECT_EQ(2, myWorld.myLockedCreature);
    EXPECT_EQ(0, myWorld.myCursorSpeedX);
    EXPECT_EQ(0, myWorld.myCursorSpeedY);
    EXPECT_EQ(1, myWorld.mySelectedSlot);
}

TEST_F(ControlTest, PoundAndStarWrapAroundTheSlotsAndALevelWithoutSlotsKeepsSlotZero)
{
    struct Case {
        int32_t slots;
        uint32_t key;
        uint8_t from, to;
    } cases[] = {
        {3, KeyBit_Pound, 0, 2}, {3, KeyBit_Pound, 2, 1}, {3, KeyBit_Star, 2, 0},
        {3, KeyBit_Star, 0, 1},  {3, KeyBit_Star, 7, 0},  {1, KeyBit_Pound, 0, 0},
        {1, KeyBit_Star, 0, 0},  {0, KeyBit_Pound, 0, 0}, {0, KeyBit_Star, 0, 0},
    };
    for (const Case& c : cases) {
        for (uint8_t mode : {0, 1}) {
            std::vector<std::pair<int32_t, int32_t>> slots(static_cast<size_t>(c.slots), {SkillId_Climb, 1});
            skills(slots);
            myWorld.myControlMode = mode;
            myWorld.mySelectedSlot = c.from;
            myHost.myPressed = c.key;
            myWorld.handleKeys();
            EXPECT_EQ(c.to, myWorld.mySelectedSlot) << c.slots << " slots, key " << c.key << " from " << int(c.from);
        }
    }
}

TEST_F(ControlTest, KeypadSelectsTheNearestCreatureInEachOfEightDirections)
{
    myWorld.myControlMode = 1;
    // Creature 0 is the selected one; 9 is nearer upward than 1 but gone.
    creatures({{100, 100, CreatureState_Walk},
               {100, 70, CreatureState_Walk},
               {100, 140, CreatureState_Walk},
               {150, 100, CreatureState_Walk},
               {40, 100, CreatureState_Walk},
               {30, 30, CreatureState_Walk},
               {170, 30, CreatureState_Walk},
               {30, 170, CreatureState_Walk},
               {170, 170, CreatureState_Walk},
               {100, 90, CreatureState_Gone}});
    struct Case {
        uint32_t key;
        uint8_t selected;
    } cases[] = {
        {KeyBit_Up, 1},   {KeyBit_Down, 2}, {KeyBit_Right, 3}, {KeyBit_Left, 4},
        {KeyBit_Num1, 5}, {KeyBit_Num3, 6}, {KeyBit_Num7, 7},  {KeyBit_Num9, 8},
    };
    for (const Case& c : cases) {
        myWorld.myLockedCreature = 0;
        myHost.myPressed = c.key;
        myWorld.handleKeys();
        EXPECT_EQ(c.selected, myWorld.myLockedCreature) << "key " << c.key;
        EXPECT_EQ(0, myWorld.myCreatureLocked);
    }
    // From creature 5 at the top left nothing lies up-left: the selection stays.
    myWorld.myLockedCreature = 5;
    myHost.myPressed = KeyBit_Num1;
    myWorld.handleKeys();
    EXPECT_EQ(5, myWorld.myLockedCreature);
}

TEST_F(ControlTest, KeypadSelectionTiesGoToTheLowerIndexAndOneCreatureChangesNothing)
{
    myWorld.myControlMode = 1;
    creatures({{100, 100, CreatureState_Walk},
               {130, 100, CreatureState_Walk},
               {100, 70, CreatureState_Walk},
               {130, 100, CreatureState_Walk}});
    myHost.myPressed = KeyBit_Right;
    myWorld.handleKeys();
    EXPECT_EQ(1, myWorld.myLockedCreature);

    creatures({{100, 100, CreatureState_Walk}});
    myWorld.myLockedCreature = 0;
    const int32_t viewX = myWorld.myViewX;
    for (uint32_t key : {KeyBit_Left, KeyBit_Right, KeyBit_Up, KeyBit_Down}) {
        myHost.myPressed = key;
        myWorld.handleKeys();
        EXPECT_EQ(0, myWorld.myLockedCreature);
        EXPECT_EQ(viewX, myWorld.myViewX);
    }
}

TEST_F(ControlTest, TheLockHoldsForAPressOnTheLockedCreatureAndDropsForAnyOtherOrADrag)
{
    creatures({{100, 100, CreatureState_Walk}, {200, 100, CreatureState_Walk}});
    myWorld.myLockedCreature = 0;
    struct Case {
        const char* name;
        int32_t pressX, pressY;
        uint8_t locked;
    } cases[] = {
        {"inside", 105, 90, 1},
        {"top-left edge", 100, 83, 1},
        {"bottom-right edge", 112, 100, 1},
        {"just right", 113, 90, 0},
        {"just above", 105, 82, 0},
        {"on another creature", 205, 90, 0},
        {"consumed press (a drag)", -1, -1, 0},
    };
    for (const Case& c : cases) {
        myWorld.myCreatureLocked = 1;
        myHost.myPressX = c.pressX;
        myHost.myPressY = c.pressY;
        myWorld.setCursorFromPointer(150, 150);
        EXPECT_EQ(c.locked, myWorld.myCreatureLocked) << c.name;
        EXPECT_EQ(141, myWorld.myCursorX);
        EXPECT_EQ(141, myWorld.myCursorY);
    }
    // Keypad mode with the panel closed: the stylus moves nothing and keeps the lock.
    myWorld.myControlMode = 1;
    myWorld.myCreatureLocked = 1;
    myWorld.setCursorFromPointer(20, 20);
    EXPECT_EQ(141, myWorld.myCursorX);
    EXPECT_EQ(1, myWorld.myCreatureLocked);
}

TEST_F(ControlTest, ATapGivesTheSkillToTheFirstCreatureUnderItThatTakesIt)
{
    // Creature 0 is a climber already and refuses; creature 1 under the same tap box takes it.
    creatures({{100, 100, CreatureState_Walk}, {104, 100, CreatureState_Walk}});
    *myWorld.myCreatureClimber.at(0) = 1;
    skills({{SkillId_Float, 3}, {SkillId_Climb, 2}});
    myWorld.mySelectedSlot = 0;  // the rightmost slot: the level's last skill
    myWorld.myViewX = 50;
    myWorld.myViewY = 20;
    // Tap box (cursor + 4, 9 x 9) over the screen boxes at (50..62, 63..80) and (54..66, ...).
    myWorld.myCursorX = 55;
    myWorld.myCursorY = 65;
    myWorld.applySkillAtCursor();
    EXPECT_EQ(1, uses(1));
    EXPECT_EQ(1, *myWorld.myCreatureClimber.at(1));
    EXPECT_EQ(1, myWorld.myCursorAnimating);

    // Beside every creature, or with the slot spent, nothing is given.
    myWorld.myCursorAnimating = 0;
    myWorld.myCursorX = 200;
    myWorld.applySkillAtCursor();
    *myWorld.mySkillCounts.at(1) = 0;
    *myWorld.myCreatureClimber.at(1) = 0;
    myWorld.myCursorX = 55;
    myWorld.applySkillAtCursor();
    EXPECT_EQ(0, uses(1));
    EXPECT_EQ(0, *myWorld.myCreatureClimber.at(1));
    EXPECT_EQ(0, myWorld.myCursorAnimating);
}

TEST_F(ControlTest, ALockedCursorGivesTheSkillToTheLockedCreatureWhereverTheCursorIs)
{
    creatures({{100, 100, CreatureState_Walk}, {300, 100, CreatureState_Walk}});
    skills({{SkillId_Climb, 2}});
    myWorld.myLockedCreature = 1;
    myWorld.myCreatureLocked = 1;
    myWorld.myCursorX = 96;
    myWorld.myCursorY = 70;
    myWorld.applySkillAtCursor();
    EXPECT_EQ(0, *myWorld.myCreatureClimber.at(0));
    EXPECT_EQ(1, *myWorld.myCreatureClimber.at(1));
    // Refused the second time, yet the confirmation runs.
    myWorld.myCursorAnimating = 0;
    myWorld.applySkillAtCursor();
    EXPECT_EQ(1, uses(0));
    EXPECT_EQ(1, myWorld.myCursorAnimating);
}

TEST_F(ControlTest, TheIntroPopupTakesTheFirstRequestAndALevelWithoutSlotsGivesNothing)
{
    creatures({{100, 100, CreatureState_Walk}});
    skills({{SkillId_Climb, 2}});
    pointAt(106, 92);
    myWorld.myIntroShowing = 1;
    myWorld.applySkillAtCursor();
    EXPECT_EQ(0, myWorld.myIntroShowing);
    EXPECT_EQ(1, myHost.myPopupHides);
    EXPECT_EQ(std::vector<int32_t>{24}, myHost.myLabels);
    EXPECT_EQ(2, uses(0));

    skills({});
    for (uint8_t locked : {0, 1}) {
        myWorld.myCreatureLocked = locked;
        myWorld.applySkillAtCursor();
        EXPECT_EQ(0, *myWorld.myCreatureClimber.at(0));
        EXPECT_EQ(0, myWorld.myCursorAnimating);
    }
}

TEST_F(ControlTest, TheFollowingCameraCentresTheSelectedCreatureWithinTheLevel)
{
    // Screen 240 x 320, panel 40: the play area is 280 high.
    myWorld.myControlMode = 1;
    struct Case {
        const char* name;
        int32_t x, y, state, dir;
        int32_t viewX, viewY, cursorX, cursorY;
    } cases[] = {
        {"middle", 500, 300, CreatureState_Walk, CreatureDir_Right, 380, 142, 120, 139},
        {"left and top edges", 50, 100, CreatureState_Walk, CreatureDir_Right, 0, 0, 50, 81},
        {"right and bottom edges", 990, 590, CreatureState_Walk, CreatureDir_Right, 760, 320, 230, 251},
        {"high jump, facing left", 500, 300, CreatureState_HighJump, CreatureDir_Left, 380, 142, 106, 139},
        {"long jump, facing right", 500, 300, CreatureState_LongJump, CreatureDir_Right, 380, 142, 126, 134},
        {"long jump, facing left", 500, 300, CreatureState_LongJump, CreatureDir_Left, 380, 142, 111, 134},
    };
    for (const Case& c : cases) {
        creatures({{c.x, c.y, c.state}});
        *myWorld.myCreatureDir.at(0) = c.dir;
        myWorld.updateCamera();
        EXPECT_EQ(c.viewX, myWorld.myViewX) << c.name;
        EXPECT_EQ(c.viewY, myWorld.myViewY) << c.name;
        EXPECT_EQ(c.cursorX, myWorld.myCursorX) << c.name;
        EXPECT_EQ(c.cursorY, myWorld.myCursorY) << c.name;
    }
    // A level narrower than the screen keeps its x; with the panel open nothing follows.
    myWorld.myLevelWidth = 200;
    myWorld.myViewX = 0;
    creatures({{150, 300, CreatureState_Walk}});
    myWorld.updateCamera();
    EXPECT_EQ(0, myWorld.myViewX);
    myWorld.myPanelOpen = 1;
    myWorld.myViewY = 7;
    myWorld.updateCamera();
    EXPECT_EQ(7, myWorld.myViewY);
}

TEST_F(ControlTest, TheFreeCursorScrollsTheViewAtTheScreenEdges)
{
    // Speeds lose their decay before the edges are looked at; the bottom edge is the soft-key
    // bar's top (320 - 20).
    myHost.myBarHeight = 20;
    struct Case {
        const char* name;
        int32_t cursorX, cursorY, speedX, speedY, heldX, heldY, viewX, viewY;
        int32_t wantViewX, wantViewY, wantCursorX, wantCursorY;
    } cases[] = {
        // Past the left edge with speed: the view moves by the speed, never below 0.
        {"left, by speed", -5, 100, -0x60000, 0, -1, -1, 30, 50, 25, 50, 0, 100},
        {"left, by speed, stops at 0", -5, 100, -0x60000, 0, -1, -1, 3, 50, 0, 50, 0, 100},
        // Past the right edge with speed: at most to the level's right edge.
        {"right, by speed", 230, 100, 0x80000, 0, -1, -1, 100, 50, 106, 50, 222, 100},
        {"right, by speed, stops at the edge", 230, 100, 0x80000, 0, -1, -1, 757, 50, 760, 50, 222, 100},
        // The stylus held at an edge scrolls 4 a tick and leaves the cursor where it is.
        {"stylus left", -8, 100, 0, 0, 1, 109, 30, 50, 26, 50, -8, 100},
        {"stylus left, near 0", -8, 100, 0, 0, 1, 109, 4, 50, 0, 50, -8, 100},
        {"stylus top", 100, -8, 0, 0, 109, 1, 30, 50, 30, 46, 100, -8},
        {"stylus bottom", 100, 300, 0, 0, 109, 309, 30, 50, 30, 54, 100, 300},
        {"stylus bottom, at the level's end", 100, 300, 0, 0, 109, 309, 30, 318, 30, 320, 100, 300},
        // Without stylus or speed the cursor is only put back on the screen.
        {"left, still", -3, 100, 0, 0, -1, -1, 30, 50, 30, 50, 0, 100},
        {"bottom, by speed", 100, 305, 0, 0x50000, -1, -1, 30, 50, 30, 53, 100, 302},
    };
    for (const Case& c : cases) {
        myWorld.myCursorX = c.cursorX;
        myWorld.myCursorY = c.cursorY;
        myWorld.myCursorSpeedX = c.speedX;
        myWorld.myCursorSpeedY = c.speedY;
        myHost.myHeldX = c.heldX;
        myHost.myHeldY = c.heldY;
        myWorld.myViewX = c.viewX;
        myWorld.myViewY = c.viewY;
        myWorld.updateCamera();
        EXPECT_EQ(c.wantViewX, myWorld.myViewX) << c.name;
        EXPECT_EQ(c.wantViewY, myWorld.myViewY) << c.name;
        EXPECT_EQ(c.wantCursorX, myWorld.myCursorX) << c.name;
        EXPECT_EQ(c.wantCursorY, myWorld.myCursorY) << c.name;
    }
}

TEST_F(ControlTest, TheCameraMakesTheDrawingsViewAdjustmentsSoARunWithoutDrawingKeepsStep)
{
    struct Case {
        int32_t width, height, levelWidth, levelHeight;
        int32_t viewX, viewY;
    } cases[] = {
        {440, 320, 300, 600, -70, 0},   // centred: backdrop on both sides
        {320, 240, 301, 600, -9, 0},    // rounding towards zero
        {400, 320, 400, 600, 0, 0},     // as wide as the screen: not centred
        {240, 320, 200, 600, 0, 0},     // other widths keep the level at the left
        {240, 458, 1000, 600, 0, 182},  // 458 high: the bottom on the panel (600 - 418)
    };
    for (const Case& c : cases) {
        myHost.myScreenWidth = c.width;
        myHost.myScreenHeight = c.height;
        myWorld.myLevelWidth = c.levelWidth;
        myWorld.myLevelHeight = c.levelHeight;
        myWorld.myViewX = 0;
        myWorld.myViewY = 0;
        myWorld.myCursorX = 100;
        myWorld.myCursorY = 100;
        myWorld.updateCamera();
        EXPECT_EQ(c.viewX, myWorld.myViewX) << c.width << " x " << c.height;
        EXPECT_EQ(c.viewY, myWorld.myViewY) << c.width << " x " << c.height;
        // Whatever the camera did, the pin holds after it.
        myWorld.myViewY = 5;
        myWorld.handleKeys();
        EXPECT_EQ(c.height == 458 ? 182 : 5, myWorld.myViewY);
    }
}

}  // namespace
