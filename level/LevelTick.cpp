// The level tick: the soft keys and the taps on their corners, the keypad panel, fast forward,
// closing the intro popup and the tutorial box, the pause request, then one step (two in fast
// forward), the keys, the cursor and the camera.
#include "level/LevelWorld.h"

#include "game/KeyState.h"
#include "level/LevelHost.h"

namespace {

// The box of a soft-key corner at the bottom of the screen.
constexpr int32_t CornerWidth = 15;
constexpr int32_t CornerHeight = 16;
constexpr int32_t SoftKeyLabels_Play = 24;
constexpr int32_t SoftKeyLabels_Panel = 72;
constexpr int32_t CursorHotOffset = 8;

}  // namespace

void LevelWorld::pushFlowState(int32_t state)
{
    if (myHost)
        myHost->pushFlowState(state);
}

void LevelWorld::leftAction()
{
    if (myFastForward) {
        myFastForward = 0;
        myHost->setSoftKeyLabels(SoftKeyLabels_Play);
    } else if (myIntroShowing) {
        closePopups();
    } else if (myTutorialLevel && myTutorialShowing) {
        myHost->setSoftKeyLabels(SoftKeyLabels_Play);
        myTutorialShowing = 0;
        myHost->hidePopup();
    } else if (!myPanelOpen) {
        myPanelOpen = 1;
        myCreatureLocked = 0;
        myHost->setSoftKeyLabels(SoftKeyLabels_Panel);
    } else {
        myPanelOpen = 0;
        myHost->setSoftKeyLabels(SoftKeyLabels_Play);
        if (myControlMode == 1)
            myLockedCreature = static_cast<uint8_t>(nearestCreatureToCursor());
    }
}

int32_t LevelWorld::tick(int32_t)
{
    if (myPlayState != PlayState_Running || !myHost)
        return 0;

    const bool softRight = myHost->keysPressed(KeyBit_SoftRight);
    const bool back = myHost->keysPressed(KeyBit_Back);
    const bool softLeft = myHost->keysPressed(KeyBit_SoftLeft);

    const int32_t width = myHost->screenWidth();
    const int32_t height = myHost->screenHeight();
    const SoftKeyPositions positions = myHost->softKeyPositions();
    const bool landscape = width > height;
    int32_t leftX = landscape ? positions.myLeftLandscapeX : positions.myLeftPortraitX;
    int32_t rightOffset = landscape ? positions.myRightLandscapeX : positions.myRightPortraitX;
    leftX = softKeyOffset(leftX, width);
    rightOffset = softKeyOffset(rightOffset, width);
    int32_t pressX = -1;
    int32_t pressY = -1;
    myHost->pointerPress(&pressX, &pressY);
    const bool pressed = pressX != -1;
    const int32_t cornerY = height - CornerHeight;

    // A left soft key and a tap on its corner in the same tick act once; a tap on the left
    // corner is not tested against the right one.
    bool left = false;
    bool right = false;
    if (pressed && pointInRect(pressX, pressY, leftX, cornerY, CornerWidth, CornerHeight)) {
        left = true;
    } else {
        left = softLeft;
        if (pressed &&
            pointInRect(pressX, pressY, width - rightOffset - CornerWidth, cornerY, CornerWidth, CornerHeight))
            right = true;
    }
    if (softRight)
        right = true;

    if (left)
        leftAction();

    if ((right || back) && !myTutorialShowing && !myIntroShowing)
        myPauseRequest = 1;

    // The request stays set: the game flow clears it when play resumes.
    if (myPauseRequest) {
        pushFlowState(PlayState_Running);
        myHost->leavePlay();
        return FlowState_PauseMenu;
    }

    if (myIntroShowing) {
        handleKeys();
        return 0;
    }

    myCursorHotX = myCursorX + CursorHotOffset;
    myCursorHotY = myCursorY + CursorHotOffset;
    const int32_t result = runTickSteps();
    handleKeys();
    myCursorX += myCursorSpeedX >> 16;
    myCursorY += myCursorSpeedY >> 16;
    updateCamera();
    return result;
}
