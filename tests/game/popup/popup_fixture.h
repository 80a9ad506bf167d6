// Fixtures of the popup suite: a host standing in for the game around the box (screen, flow
// state, keys, timer 0, images, level flags), a fixed-width font written by FontWriter (letters
// and space 6 pixels, line height 10), and menu helpers.
#pragma once

#include "core/containers/Array.h"
#include "core/resources/ValueString.h"
#include "draw2d/Font.h"
#include "draw2d/FontFace.h"
#include "draw2d/Graphics.h"
#include "game/KeyState.h"
#include "game/PopupBox.h"
#include "tests/draw2d/text_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// PopupWorld wires a PopupBox to a FakePopupHost and a font, so a test can set host fields, drive
// the box and read the results from both. The host answers from plain public fields and only
// counts confirm taps, timer starts and frame loads. The free helpers convert between the box's
// arrays and standard containers, so that expectations can compare whole lists.
constexpr uint32_t Key_Down = KeyBit_Down;
constexpr uint32_t Key_Up = KeyBit_Up;
constexpr uint32_t Key_SoftLeft = KeyBit_SoftLeft;

class FakePopupHost : public PopupHost {
public:
    int32_t screenWidth() const override { return myWidth; }
    int32_t screenHeight() const override { return myHeight; }
    int32_t screenCenterX() const override { return myWidth >> 1; }
    int32_t flowState() const override { return myState; }
    bool headerDrawn() const override { return myHeaderDrawn; }
    // The whole mask must be down: with Up and Down both held, a query for either one succeeds. An
    // empty mask is always true.
    bool wasPressed(uint32_t bits) const override { return (myPressed & bits) == bits; }
    bool isTimerActive(int32_t timer) const override { return myTimerActive[timer]; }
    void startTimer(int32_t timer, int32_t ms) override
    {
        myTimerActive[timer] = true;
        myTimerCount[timer] = ms;
        ++myTimerStarts;
    }
    // One-shot timers as the timer bank counts them.
    bool tickTimer(int32_t timer, int32_t ms) override
    {
        if (!myTimerActive[timer])
            return false;
        myTimerCount[timer] -= ms;
        // The timer fires on the tick that brings the count to 0 or below: started at 100, ticks
        // of 40 leave 60, 20 and -20, and the third returns true.
        if (myTimerCount[timer] >= 1)
            return false;
        myTimerActive[timer] = false;
        return true;
    }
    void confirmTap() override { ++myConfirms; }
    const PopupImages* images() const override { return &myImages; }
    void loadFrameImages() override { ++myFrameLoads; }
    PopupLevelState levelState(int32_t level) const override
    {
        // A level outside myLevels, negative ones included, gets a default state, so the list may
        // stay empty.
        return level >= 0 && level < static_cast<int32_t>(myLevels.size()) ? myLevels[level] : PopupLevelState();
    }
    bool tutorialLevel() const override { return myTutorial; }

    // Presses one key mask for one handleKeys call.
    void press(PopupBox& box, uint32_t bits, int32_t ms = 20)
    {
        myPressed = bits;
        box.handleKeys(ms);
        myPressed = 0;
    }

    int32_t myWidth = 240;
    int32_t myHeight = 320;
    int32_t myState = 21;
    bool myHeaderDrawn = false;
    uint32_t myPressed = 0;
    // Indexed by timer number without a check, so only 0 and 1 are valid.
    bool myTimerActive[2] = {false, false};
    int32_t myTimerCount[2] = {0, 0};
    int32_t myTimerStarts = 0;
    int32_t myConfirms = 0;
    int32_t myFrameLoads = 0;
    PopupImages myImages;
    std::vector<PopupLevelState> myLevels;
    bool myTutorial = false;
};

struct PopupFont {
    BitmapFont myFace;
    // myFace is declared first, so it is constructed before its address is taken; its glyphs are
    // loaded later, in the constructor body.
    Font myFont{&myFace};
    PopupFont() { loadFont(myFace, fixedFont()); }
};

inline std::u16string str(const ValueString& v)
{
    // Null characters become an empty string, so a comparison can't tell the two apart.
    return v.chars() ? std::u16string(v.chars(), static_cast<size_t>(v.length())) : std::u16string();
}

inline Array<ValueString> texts(const std::vector<std::u16string>& items)
{
    Array<ValueString> out(static_cast<int32_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i)
        out.at(static_cast<int32_t>(i))->assignWide(items[i].c_str());
    return out;
}

inline std::vector<std::u16string> lineTexts(const Array<ValueString>& a)
{
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < a.length(); ++i)
        out.push_back(str(*a.at(i)));
    return out;
}

inline std::vector<int32_t> values(const IntArray& a) { return std::vector<int32_t>(a.data(), a.data() + a.length()); }

// A box with the fake host and the fixed font.
struct PopupWorld {
    FakePopupHost myHost;
    PopupFont myFont;
    // Declared last, so it is destroyed before the host and font it was given.
    PopupBox myBox;
    PopupWorld()
    {
        myBox.setHost(&myHost);
        myBox.myFont = &myFont.myFont;
    }
    // A menu of the items, all shown, untitled.
    void menu(const std::vector<std::u16string>& items, uint32_t mask = 0xFFFFFFFFu)
    {
        // Bit i of the mask stands for item i: 0x16 leaves items 1, 2 and 4.
        myBox.showMenu(texts(items), mask, ValueString(), ValueString());
    }
};
