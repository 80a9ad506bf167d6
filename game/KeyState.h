// KeyState: the player's keys between events and ticks, and the soft-key bar.
//
// Engine key codes become game key bits (KeyBit_*); one key may set several bits, and its
// release clears all of them. Three masks: the keys down now (held), the presses since the last
// tick (latched) and the presses the current tick handles (pressed). The controller moves the
// latched bits into the pressed bits at the start of every unpaused tick, so a press shows in
// wasPressed for exactly one such tick, even when it was released before the tick.
//
// The soft-key bar shows two cells of the icon strip (image 310, five equal cells side by side)
// at the bottom corners; nothing is drawn before the first setSoftKeyLabels.
#pragma once

#include <cstdint>

struct Graphics;
class Image;

constexpr uint32_t KeyBit_Fire = 0x10;
constexpr uint32_t KeyBit_Right = 0x20;
constexpr uint32_t KeyBit_Left = 0x40;
constexpr uint32_t KeyBit_Down = 0x80;
constexpr uint32_t KeyBit_Up = 0x100;
constexpr uint32_t KeyBit_Star = 0x200;
constexpr uint32_t KeyBit_Pound = 0x400;
constexpr uint32_t KeyBit_Num9 = 0x800;
constexpr uint32_t KeyBit_Num8 = 0x1000;
constexpr uint32_t KeyBit_Num7 = 0x2000;
constexpr uint32_t KeyBit_Num6 = 0x4000;
constexpr uint32_t KeyBit_Num5 = 0x8000;
constexpr uint32_t KeyBit_Num4 = 0x10000;
constexpr uint32_t KeyBit_Num3 = 0x20000;
constexpr uint32_t KeyBit_Num2 = 0x40000;
constexpr uint32_t KeyBit_Num1 = 0x80000;
constexpr uint32_t KeyBit_Num0 = 0x100000;
constexpr uint32_t KeyBit_SoftRight = 0x200000;
constexpr uint32_t KeyBit_SoftLeft = 0x400000;
constexpr uint32_t KeyBit_Cancel = 0x800000;
constexpr uint32_t KeyBit_Confirm = 0x1000000;
constexpr uint32_t KeyBit_Other = 0x2000000;
constexpr uint32_t KeyBit_Back = 0x4000000;
constexpr uint32_t KeyBit_All = 0xFFFFFFFFu;

constexpr uint32_t ImageId_SoftKeyIcons = 310;
constexpr int32_t SoftKeyIconCells = 5;

// The soft-key positions of "softkey.conf"; an absent setting (-1) counts as 0. The left value is
// the icon's left edge, the right value the distance of the icon's right edge from the screen's.
struct SoftKeyPositions {
    int32_t myLeftLandscapeX;
    int32_t myRightLandscapeX;
    int32_t myLeftPortraitX;
    int32_t myRightPortraitX;
};

// One setting as the bar and the corners use it, bounded to the screen: absent (-1) or below 0
// counts as 0, past the screen's width as the width (the file is written by hand).
inline int32_t softKeyOffset(int32_t configured, int32_t screenWidth)
{
    if (configured < 0) {
        return 0;
    }
    return configured > screenWidth ? (screenWidth > 0 ? screenWidth : 0) : configured;
}

class KeyState {
public:
    KeyState();
    ~KeyState();

    KeyState(const KeyState&) = delete;
    KeyState& operator=(const KeyState&) = delete;

    // A press of code 0 is ignored.
    void onKey(int32_t keyCode, bool down);
    static uint32_t bitsForKey(int32_t keyCode);

    // True when every bit of the mask is set.
    bool wasPressed(uint32_t mask) const { return (myPressed & mask) == mask; }
    bool isHeld(uint32_t mask) const { return (myHeld & mask) == mask; }

    void latch(uint32_t bits) { myLatched |= bits; }
    void hold(uint32_t bits) { myHeld |= bits; }
    void release(uint32_t bits) { myHeld &= ~bits; }
    void setKeyBits(uint32_t bits, bool down);
    // The tick step: the latched presses become this tick's presses.
    void beginTick();

    // Stores the flag and loads the icon strip anew.
    void setSoftKeysSwapped(bool swapped);
    // Left icon from labels & 0x75, right icon from labels & 0x0A; the bar takes the strip's height.
    void setSoftKeyLabels(int32_t labels);
    void drawSoftKeys(Graphics* graphics, int32_t screenWidth, int32_t screenHeight,
                      const SoftKeyPositions& positions) const;

    uint32_t pressed() const { return myPressed; }
    uint32_t latched() const { return myLatched; }
    uint32_t held() const { return myHeld; }
    bool softKeysSwapped() const { return mySoftKeysSwapped; }
    const Image* iconStrip() const { return myIconStrip; }
    // The strip's height, 0 without a strip.
    int32_t iconStripHeight() const;
    int32_t leftIcon() const { return myLeftIcon; }
    int32_t rightIcon() const { return myRightIcon; }
    int32_t barHeight() const { return myBarHeight; }

private:
    uint32_t myPressed;
    uint32_t myLatched;
    uint32_t myHeld;
    bool mySoftKeysSwapped;
    Image* myIconStrip;
    int32_t myLeftIcon;
    int32_t myRightIcon;
    int32_t myBarHeight;
};
