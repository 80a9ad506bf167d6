/*
 * Turns engine key codes into bit masks and draws the two soft-key icons. onKey maps a code to
 * bits and setKeyBits adds a press to both the held and the latched mask, while a release leaves
 * the latched one alone. beginTick then moves the latched bits to the mask that wasPressed reads.
 * setSoftKeysSwapped has to load the icon strip before setSoftKeyLabels runs, because the bar
 * height is read from the strip at that moment and drawSoftKeys draws nothing while it is 0.
 */
#include "game/KeyState.h"

#include "core/seams/KeyCodes.h"
#include "draw2d/Graphics.h"
#include "draw2d/Image.h"

#include <new>

KeyState::KeyState()
    : myPressed(0), myLatched(0), myHeld(0), mySoftKeysSwapped(false), myIconStrip(nullptr), myLeftIcon(0),
      myRightIcon(0), myBarHeight(0)
{}

KeyState::~KeyState() { delete myIconStrip; }

uint32_t KeyState::bitsForKey(int32_t keyCode)
{
    switch (keyCode) {
    case KeyCode_Up: return KeyBit_Up;
    case KeyCode_Down: return KeyBit_Down;
    case KeyCode_Left: return KeyBit_Left;
    case KeyCode_Right: return KeyBit_Right;
    case KeyCode_Select: return KeyBit_Fire | KeyBit_Confirm;
    case KeyCode_Back: return KeyBit_Back;
    case KeyCode_SoftLeft: return KeyBit_SoftLeft | KeyBit_Confirm;
    case KeyCode_SoftRight: return KeyBit_SoftRight | KeyBit_Cancel;
    case KeyCode_Pound: return KeyBit_Pound;
    case KeyCode_Star: return KeyBit_Star;
    case KeyCode_Num0 + 0: return KeyBit_Num0;
    case KeyCode_Num0 + 1: return KeyBit_Num1;
    // The digits 2, 4, 6 and 8 also set a direction: 2 gives 0x40000 | 0x100 = 0x40100, so a test
    // for KeyBit_Up alone accepts it.
    case KeyCode_Num0 + 2: return KeyBit_Num2 | KeyBit_Up;
    case KeyCode_Num0 + 3: return KeyBit_Num3;
    case KeyCode_Num0 + 4: return KeyBit_Num4 | KeyBit_Left;
    case KeyCode_Num0 + 5: return KeyBit_Num5 | KeyBit_Fire | KeyBit_Confirm;
    case KeyCode_Num0 + 6: return KeyBit_Num6 | KeyBit_Right;
    case KeyCode_Num0 + 7: return KeyBit_Num7;
    case KeyCode_Num0 + 8: return KeyBit_Num8 | KeyBit_Down;
    case KeyCode_Num0 + 9: return KeyBit_Num9;
    default: return KeyBit_Other;
    }
}

void KeyState::onKey(int32_t keyCode, bool down)
{
    if (down && keyCode == KeyCode_None) {
        return;
    }
    setKeyBits(bitsForKey(keyCode), down);
}

void KeyState::setKeyBits(uint32_t bits, bool down)
{
    if (down) {
        hold(bits);
        latch(bits);
    } else {
        release(bits);
    }
}

void KeyState::beginTick()
{
    // The copy replaces the last tick's presses; clearing the latch afterwards keeps these from
    // showing again next tick.
    myPressed = myLatched;
    myLatched = 0;
}

void KeyState::setSoftKeysSwapped(bool swapped)
{
    mySoftKeysSwapped = swapped;
    delete myIconStrip;
    myIconStrip = new (std::nothrow) Image(ImageId_SoftKeyIcons);
}

int32_t KeyState::iconStripHeight() const { return myIconStrip != nullptr ? myIconStrip->height() : 0; }

void KeyState::setSoftKeyLabels(int32_t labels)
{
    // An icon needs exactly one of its side's bits. Labels 18 picks cell 3 on the left (18 & 0x75
    // = 16) and cell 1 on the right (18 & 0x0A = 2); labels 17 has two left bits and gives -1, no
    // icon.
    switch (labels & 0x75) {
    case 1:
    case 4: myLeftIcon = 0; break;
    case 16: myLeftIcon = 3; break;
    case 32: myLeftIcon = 1; break;
    case 64: myLeftIcon = 4; break;
    default: myLeftIcon = -1; break;
    }
    switch (labels & 0x0A) {
    case 2: myRightIcon = 1; break;
    case 8: myRightIcon = 2; break;
    default: myRightIcon = -1; break;
    }
    myBarHeight = iconStripHeight();
}

void KeyState::drawSoftKeys(Graphics* graphics, int32_t screenWidth, int32_t screenHeight,
                            const SoftKeyPositions& positions) const
{
    if (myBarHeight < 1 || myIconStrip == nullptr || graphics == nullptr) {
        return;
    }
    const bool landscape = screenHeight < screenWidth;
    int32_t leftX = landscape ? positions.myLeftLandscapeX : positions.myLeftPortraitX;
    int32_t rightX = landscape ? positions.myRightLandscapeX : positions.myRightPortraitX;
    leftX = softKeyOffset(leftX, screenWidth);
    rightX = softKeyOffset(rightX, screenWidth);
    graphics->resetClip();
    // A strip 100 wide has cells of 20, so cell 3 is cut from x 60.
    const int32_t cellWidth = myIconStrip->width() / SoftKeyIconCells;
    const int32_t y = screenHeight - myBarHeight;
    // Swapping exchanges the icons only; the corner positions stay.
    const int32_t leftCell = mySoftKeysSwapped ? myRightIcon : myLeftIcon;
    if (leftCell != -1) {
        myIconStrip->drawRegionAnchored(graphics, leftCell * cellWidth, 0, cellWidth, myBarHeight, leftX, y,
                                        Anchor_TopLeft);
    }
    const int32_t rightCell = mySoftKeysSwapped ? myLeftIcon : myRightIcon;
    if (rightCell != -1) {
        myIconStrip->drawRegionAnchored(graphics, rightCell * cellWidth, 0, cellWidth, myBarHeight,
                                        screenWidth - rightX, y, Anchor_Top | Anchor_Right);
    }
}
