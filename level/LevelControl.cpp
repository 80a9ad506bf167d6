// Player control: keys and stylus turn into cursor motion, the skill selection and skill
// requests, and the camera (the view origin) follows the cursor or the selected creature.
//
// Speeds are 16.16 pixels a tick. The free cursor (stylus mode, or the keypad panel open) speeds
// up by a step a tick while a direction key is held and loses a fixed decay every tick; keypad
// mode jumps the selection from creature to creature and the camera follows it.
#include "level/LevelWorld.h"

#include "draw2d/Animation.h"
#include "draw2d/Image.h"
#include "game/KeyState.h"
#include "level/LevelHost.h"

namespace {

constexpr int32_t SpeedStep = 0x40000;
constexpr int32_t SpeedLimit = 0x180000;
constexpr int32_t SpeedDecay = 90304;
constexpr int32_t EdgeScroll = 4;
constexpr int32_t CursorSize = 18;
constexpr int32_t CursorPointOffset = 9;
constexpr int32_t TapBoxOffset = 4;
constexpr int32_t TapBoxSize = 9;
constexpr int32_t SearchStart = 100000;
constexpr int32_t CursorFrame_End = 6;
constexpr int32_t SoftKeyLabels_Play = 24;
// How far below its entrance a released creature starts, and how many rows of the ground under
// it the start view shows above the panel.
constexpr int32_t ReleaseDrop = 17;
constexpr int32_t StartGroundShown = 24;

// The direction keys of the free cursor and of the keypad selection, in the order they are
// tested: the speed change of each, and the search direction of each.
struct DirectionKey {
    uint32_t myBits;
    int32_t myDx;
    int32_t myDy;
    int32_t myDirection;
};

const DirectionKey theDirectionKeys[] = {
    {KeyBit_Left, -1, 0, 3},  {KeyBit_Right, 1, 0, 2}, {KeyBit_Up, 0, -1, 0},   {KeyBit_Down, 0, 1, 1},
    {KeyBit_Num1, -1, -1, 4}, {KeyBit_Num3, 1, -1, 5}, {KeyBit_Num7, -1, 1, 6}, {KeyBit_Num9, 1, 1, 7},
};

// One step in the sign's direction, only while the speed is inside the limit on that side.
void accelerate(int32_t& speed, int32_t sign)
{
    if (sign > 0 && speed < SpeedLimit)
        speed += SpeedStep;
    else if (sign < 0 && speed > -SpeedLimit)
        speed -= SpeedStep;
}

void decay(int32_t& speed)
{
    if (speed > 0)
        speed -= SpeedDecay;
    else if (speed < 0)
        speed += SpeedDecay;
}

int32_t absolute(int32_t v) { return v < 0 ? -v : v; }

// The filter of a search direction: where (x, y) lies from (sx, sy).
bool inDirection(int32_t direction, int32_t x, int32_t y, int32_t sx, int32_t sy)
{
    switch (direction) {
    case 0: return y < sy;
    case 1: return y > sy;
    case 2: return x > sx;
    case 3: return x < sx;
    case 4: return x < sx && y < sy;
    case 5: return x > sx && y < sy;
    case 6: return x < sx && y > sy;
    case 7: return x > sx && y > sy;
    default: return false;
    }
}

// One frame of the cursor's confirmation while it runs; at the end frame it stops, back on frame
// 0 when rewind is set. Without an animation there is nothing to run.
void advanceConfirmation(Animation* cursor, uint8_t& running, bool rewind)
{
    if (!running)
        return;
    if (!cursor) {
        running = 0;
        return;
    }
    cursor->nextFrame();
    if (cursor->frame() == CursorFrame_End) {
        if (rewind)
            cursor->setFrame(0);
        running = 0;
    }
}

}  // namespace

void LevelWorld::closePopups()
{
    myTutorialShowing = 0;
    if (myHost) {
        myHost->hidePopup();
        myHost->setSoftKeyLabels(SoftKeyLabels_Play);
    }
    myIntroShowing = 0;
}

int32_t LevelWorld::nearestCreatureToCursor() const
{
    const int32_t px = myCursorX + CursorPointOffset;
    const int32_t py = myCursorY + CursorPointOffset;
    int32_t best = SearchStart;
    int32_t found = 0;
    for (int32_t i = 0; i < myCreaturesReleased && isCreature(i); ++i) {
        if (*myCreatureState.at(i) == CreatureState_Gone)
            continue;
        const int32_t d = distance(*myCreatureX.at(i) + myCreatureHotX - myViewX,
                                   *myCreatureY.at(i) - myCreatureHotY - myViewY, px, py);
        if (d < best) {
            best = d;
            found = i;
        }
    }
    return found;
}

bool LevelWorld::creatureUnderPoint(int32_t x, int32_t y) const
{
    for (int32_t i = 0; i < myCreaturesReleased && isCreature(i); ++i) {
        if (*myCreatureState.at(i) == CreatureState_Gone)
            continue;
        if (pointInRect(x, y, *myCreatureX.at(i) - myViewX, *myCreatureY.at(i) - myViewY - CreatureHeight,
                        CreatureWidth, CreatureHeight))
            return true;
    }
    return false;
}

void LevelWorld::handleKeys()
{
    if (!myHost)
        return;
    adjustView();
    const bool freeCursor = myControlMode == 0 || myPanelOpen;
    if (freeCursor) {
        const DirectionKey* held = nullptr;
        for (const DirectionKey& key : theDirectionKeys) {
            if (myHost->keysHeld(key.myBits)) {
                held = &key;
                break;
            }
        }
        if (held) {
            accelerate(myCursorSpeedX, held->myDx);
            accelerate(myCursorSpeedY, held->myDy);
            myCreatureLocked = 0;
        } else {
            if (myHost->keysPressed(KeyBit_Fire)) {
                applySkillAtCursor();
            } else if (myHost->keysPressed(KeyBit_Back)) {
                closePopups();
            } else if (myHost->keysPressed(KeyBit_Num0) && !myPanelOpen) {
                // Nothing to lock on: the rest of the keys wait for the next tick.
                if (myCreaturesReleased == 0)
                    return;
                myLockedCreature = static_cast<uint8_t>(nearestCreatureToCursor());
                myCreatureLocked = 1;
            }
            myCursorSpeedX = 0;
            myCursorSpeedY = 0;
        }
    } else {
        for (const DirectionKey& key : theDirectionKeys) {
            if (myHost->keysPressed(key.myBits)) {
                nearestCreatureInDirection(key.myDirection);
                break;
            }
        }
        if (myHost->keysPressed(KeyBit_Back))
            closePopups();
        if (myHost->keysPressed(KeyBit_Fire))
            applySkillAtCursor();
    }

    // Slots count from the right: Pound moves the highlight one slot right, Star one left, both
    // wrapping. A level without slots keeps slot 0.
    if (mySkillSlotCount == 0)
        return;
    if (myHost->keysPressed(KeyBit_Pound))
        mySelectedSlot =
            mySelectedSlot == 0 ? static_cast<uint8_t>(mySkillSlotCount - 1) : static_cast<uint8_t>(mySelectedSlot - 1);
    else if (myHost->keysPressed(KeyBit_Star))
        mySelectedSlot = mySelectedSlot >= mySkillSlotCount - 1 ? 0 : static_cast<uint8_t>(mySelectedSlot + 1);
}

void LevelWorld::nearestCreatureInDirection(int32_t direction)
{
    if (myCreaturesReleased < 2 || !isCreature(myLockedCreature))
        return;
    const int32_t sx = *myCreatureX.at(myLockedCreature);
    const int32_t sy = *myCreatureY.at(myLockedCreature);
    int32_t best = SearchStart;
    int32_t found = -1;
    for (int32_t i = 0; i < myCreaturesReleased && isCreature(i); ++i) {
        if (i == myLockedCreature || *myCreatureState.at(i) == CreatureState_Gone)
            continue;
        const int32_t x = *myCreatureX.at(i);
        const int32_t y = *myCreatureY.at(i);
        if (!inDirection(direction, x, y, sx, sy))
            continue;
        const int32_t d = distance(x, y, sx, sy);
        if (d < best) {
            best = d;
            found = i;
        }
    }
    if (found >= 0)
        myLockedCreature = static_cast<uint8_t>(found);
}

void LevelWorld::applySkillAtCursor()
{
    if (!myHost)
        return;
    if (myTutorialLevel && myTutorialShowing) {
        myTutorialShowing = 0;
        myHost->hidePopup();
        myHost->setSoftKeyLabels(SoftKeyLabels_Play);
    }
    if (myIntroShowing) {
        closePopups();
        return;
    }
    const int32_t selected = selectedSkillIndex();
    const bool usesLeft = selected >= 0 && *mySkillCounts.at(selected) > 0;

    if ((myControlMode == 0 && !myCreatureLocked) || myPanelOpen) {
        const int32_t w = myHost->screenWidth();
        const int32_t h = myHost->screenHeight();
        const int32_t cx = myCursorX + TapBoxOffset;
        const int32_t cy = myCursorY + TapBoxOffset;
        const int32_t top = h - myPanelHeight;
        if (pointInRect(cx, cy, 0, top, w, h)) {
            // Slot i - 1 is drawn between w - i * sw and w - (i - 1) * sw; on the edge between two
            // slots the right one (lower number) wins. The strip right of the panel selects none.
            const int32_t sw = mySlotImage ? mySlotImage->width() : 0;
            const int32_t sh = mySlotImage ? mySlotImage->height() : 0;
            for (int32_t i = 0; i <= mySkillSlotCount; ++i) {
                if (pointInRect(cx, cy, w - i * sw, top, sw, sh)) {
                    if (i > 0)
                        mySelectedSlot = static_cast<uint8_t>(i - 1);
                    break;
                }
            }
            return;
        }
        if (!usesLeft)
            return;
        for (int32_t i = 0; i < myCreaturesReleased && isCreature(i); ++i) {
            if (!rectsOverlap(cx, cy, TapBoxSize, TapBoxSize, *myCreatureX.at(i) - myViewX,
                              *myCreatureY.at(i) - myViewY - CreatureHeight, CreatureWidth, CreatureHeight))
                continue;
            if (assignSkill(i)) {
                if (myCursorAnimation)
                    myCursorAnimation->setFrame(0);
                myCursorAnimating = 1;
                return;
            }
        }
        return;
    }

    if (usesLeft && myCreaturesReleased > 0) {
        assignSkill(myLockedCreature);
        if (myCursorAnimation)
            myCursorAnimation->setFrame(0);
        myCursorAnimating = 1;
    }
}

void LevelWorld::setCursorFromPointer(int32_t x, int32_t y)
{
    if (!(myControlMode == 0 || myPanelOpen))
        return;
    myCursorX = x - CursorPointOffset;
    myCursorY = y - CursorPointOffset;
    if (!myCreatureLocked || !myHost)
        return;
    int32_t px = -1;
    int32_t py = -1;
    myHost->pointerPress(&px, &py);
    // A consumed press (-1) is no press: a drag after the tick of the press drops the lock.
    const bool onLocked =
        px != -1 && isCreature(myLockedCreature) &&
        pointInRect(px, py, *myCreatureX.at(myLockedCreature) - myViewX,
                    *myCreatureY.at(myLockedCreature) - myViewY - CreatureHeight, CreatureWidth, CreatureHeight);
    if (!onLocked)
        myCreatureLocked = 0;
}

void LevelWorld::updateCamera()
{
    if (!myHost)
        return;
    const int32_t w = myHost->screenWidth();
    const int32_t h = myHost->screenHeight();
    const int32_t p = h - myPanelHeight;

    if ((myControlMode == 0 || myPanelOpen) && !myCreatureLocked) {
        // The confirmation runs to its end frame and the free cursor's look starts again.
        advanceConfirmation(myCursorAnimation, myCursorAnimating, true);
        myCursorOverCreature = creatureUnderPoint(myCursorHotX, myCursorHotY) ? 1 : 0;
        decay(myCursorSpeedX);
        decay(myCursorSpeedY);

        int32_t heldX = -1;
        int32_t heldY = -1;
        myHost->pointerHeld(&heldX, &heldY);
        const bool held = heldX != -1;

        int32_t s = absolute(myCursorSpeedX >> 16);
        if (myCursorX < 0) {
            if (s == 0) {
                if (held && heldX < (w >> 1) && myViewX - EdgeScroll > 0)
                    myViewX -= EdgeScroll;
                else if (held && heldX < (w >> 1))
                    myViewX = 0;
                else
                    myCursorX = 0;
            } else {
                if (myLevelWidth > w) {
                    myViewX -= s;
                    if (myViewX < 1)
                        myViewX = 0;
                }
                myCursorX = 0;
            }
        } else if (myCursorX + CursorSize > w) {
            if (s == 0) {
                if (held && heldX > (w >> 1) && myViewX + w + EdgeScroll < myLevelWidth)
                    myViewX += EdgeScroll;
                else if (held && heldX > (w >> 1))
                    myViewX = myLevelWidth - w;
                else
                    myCursorX = w - CursorSize;
            } else {
                if (myLevelWidth > w) {
                    myViewX += myCursorSpeedX >> 16;
                    if (myViewX + w >= myLevelWidth)
                        myViewX = myLevelWidth - w;
                }
                myCursorX = w - CursorSize;
            }
        }

        s = absolute(myCursorSpeedY >> 16);
        if (myCursorY < 0) {
            if (s == 0) {
                if (held && heldY < (h >> 1) && myViewY - EdgeScroll > 0)
                    myViewY -= EdgeScroll;
                else if (held && heldY < (h >> 1))
                    myViewY = 0;
                else
                    myCursorY = 0;
            } else {
                myViewY -= s;
                if (myViewY < 1)
                    myViewY = 0;
                myCursorY = 0;
            }
        }
        if (myCursorY + CursorPointOffset >= h - myHost->softKeyBarHeight()) {
            if (s == 0 && held && heldY > (h >> 1)) {
                if (myViewY + EdgeScroll + p >= myLevelHeight)
                    myViewY = myLevelHeight - p;
                else
                    myViewY += EdgeScroll;
            } else {
                const int32_t v = myCursorSpeedY >> 16;
                if (v > 0) {
                    if (myViewY + v + p >= myLevelHeight)
                        myViewY = myLevelHeight - p;
                    else
                        myViewY += v;
                }
                myCursorY = h - CursorSize;
            }
        }
    } else {
        if (!myPanelOpen && isCreature(myLockedCreature)) {
            const int32_t sx = *myCreatureX.at(myLockedCreature);
            const int32_t sy = *myCreatureY.at(myLockedCreature);
            if (sx - (w >> 1) <= 0) {
                if (myLevelWidth > w)
                    myViewX = 0;
            } else if (sx + (w >> 1) > myLevelWidth) {
                if (myLevelWidth > w)
                    myViewX = myLevelWidth - w;
            } else {
                myViewX = sx - (w >> 1);
            }
            if (sy - 17 - (p >> 1) <= 0)
                myViewY = 0;
            else if (sy - 17 + (p >> 1) > myLevelHeight)
                myViewY = myLevelHeight - p;
            else
                myViewY = sy - (p >> 1) - 18;

            const int32_t state = *myCreatureState.at(myLockedCreature);
            const bool right = *myCreatureDir.at(myLockedCreature) == CreatureDir_Right;
            if (state == CreatureState_HighJump) {
                myCursorX = right ? sx - myViewX : sx - myViewX - 14;
                myCursorY = sy - myViewY - 19;
            } else if (state == CreatureState_LongJump) {
                myCursorX = right ? sx - myViewX + 6 : sx - myViewX - 9;
                myCursorY = sy - myViewY - 24;
            } else {
                myCursorX = sx - myViewX;
                myCursorY = sy - myViewY - 19;
            }
        }
        // The confirmation runs to its end frame and stays there.
        advanceConfirmation(myCursorAnimation, myCursorAnimating, false);
        myCursorOverCreature = creatureUnderPoint(myCursorHotX, myCursorHotY) ? 1 : 0;
    }
    adjustView();
}

void LevelWorld::chooseStartView()
{
    if (!myHost || myEntranceX.length() == 0 || myEntranceY.length() == 0)
        return;
    const int32_t w = myHost->screenWidth();
    const int32_t p = myHost->screenHeight() - myPanelHeight;
    const int32_t ex = *myEntranceX.at(0);
    const int32_t ey = *myEntranceY.at(0);
    const int32_t half = myEntranceAnimation ? myEntranceAnimation->boundsWidth() >> 1 : 0;

    myViewX = ex - (w >> 1);
    if (myViewX > myLevelWidth - w)
        myViewX = myLevelWidth - w;
    if (myViewX < 0)
        myViewX = 0;

    // The first ground under the middle of a released creature, which falls from entrance y + 17.
    const int32_t column = ex + half - 6 + (CreatureWidth >> 1);
    int32_t ground = ey + ReleaseDrop;
    while (ground < myLevelHeight && !isSolid(column, ground))
        ++ground;
    int32_t y = ground + StartGroundShown - p;
    if (y > ey)
        y = ey;
    if (y > myLevelHeight - p)
        y = myLevelHeight - p;
    myViewY = y > 0 ? y : 0;
}
