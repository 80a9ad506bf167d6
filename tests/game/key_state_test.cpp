// Key bits per key code, the held / latched / pressed masks across ticks, soft-key labels, and
// the stylus positions in logical pixels.
#include "game/KeyState.h"
#include "game/PointerState.h"

#include "core/seams/KeyCodes.h"

#include <gtest/gtest.h>

#include <set>

namespace {

struct KeyRow {
    int32_t myCode;
    uint32_t myBits;
};

// Several keys share bits, which is what later tests rely on. '8' is 0x1080, its own 0x1000 plus
// the 0x80 of KeyCode_Down, and '5' is 0x1008010, the whole of KeyCode_Select plus 0x8000.
const KeyRow kKeyTable[] = {
    {KeyCode_Up, 0x100},
    {KeyCode_Down, 0x80},
    {KeyCode_Left, 0x40},
    {KeyCode_Right, 0x20},
    {KeyCode_Select, 0x1000010},
    {KeyCode_Back, 0x4000000},
    {KeyCode_SoftLeft, 0x1400000},
    {KeyCode_SoftRight, 0xA00000},
    {KeyCode_Pound, 0x400},
    {KeyCode_Star, 0x200},
    {'0', 0x100000},
    {'1', 0x80000},
    {'2', 0x40100},
    {'3', 0x20000},
    {'4', 0x10040},
    {'5', 0x1008010},
    {'6', 0x4020},
    {'7', 0x2000},
    {'8', 0x1080},
    {'9', 0x800},
};

TEST(KeyState, EveryKeyCodeMapsToItsBitsAndAnyOtherToOther)
{
    std::set<int32_t> mapped;
    for (const KeyRow& row : kKeyTable) {
        EXPECT_EQ(KeyState::bitsForKey(row.myCode), row.myBits) << "code " << row.myCode;
        mapped.insert(row.myCode);
    }
    // Codes from the table are skipped here because their bits were checked above; the rest of
    // -300 to 299 must fall through to KeyBit_Other.
    for (int32_t code = -300; code < 300; ++code) {
        if (mapped.count(code) == 0) {
            EXPECT_EQ(KeyState::bitsForKey(code), KeyBit_Other) << "code " << code;
        }
    }
    EXPECT_EQ(KeyState::bitsForKey(0x7FFFFFFF), KeyBit_Other);
}

TEST(KeyState, EveryKeyIsPressedForExactlyOneTickAndReleasedWhole)
{
    for (const KeyRow& row : kKeyTable) {
        // A new state per row, so no bits held or latched by the previous key can satisfy this
        // one.
        KeyState keys;
        keys.onKey(row.myCode, true);
        EXPECT_TRUE(keys.isHeld(row.myBits));
        EXPECT_FALSE(keys.wasPressed(row.myBits));  // not before the tick
        // onKey changes the held mask at once but only latches the press. The first beginTick
        // turns the latch into the pressed mask, and the second finds nothing latched and empties
        // it.
        keys.beginTick();
        EXPECT_TRUE(keys.wasPressed(row.myBits)) << "code " << row.myCode;
        EXPECT_EQ(keys.pressed(), row.myBits);
        keys.beginTick();
        EXPECT_FALSE(keys.wasPressed(row.myBits));
        EXPECT_TRUE(keys.isHeld(row.myBits));  // still down
        keys.onKey(row.myCode, false);
        EXPECT_EQ(keys.held(), 0u) << "code " << row.myCode;
    }
}

TEST(KeyState, SharedBitsAreClearedByEitherKeyAndMasksNeedEveryBit)
{
    KeyState keys;
    keys.onKey('8', true);
    keys.onKey(KeyCode_Down, true);
    // Held bits are a plain mask without a count per key: 0x1080 and 0x80 merge to 0x1080, and
    // taking away 0x1080 leaves 0 although KeyCode_Down was not released.
    keys.onKey('8', false);
    EXPECT_FALSE(keys.isHeld(KeyBit_Down));  // the whole of '8' goes, also the shared bit
    EXPECT_EQ(keys.held(), 0u);

    keys.onKey(KeyCode_Select, true);
    keys.beginTick();
    EXPECT_TRUE(keys.wasPressed(KeyBit_Confirm));
    EXPECT_FALSE(keys.wasPressed(KeyBit_SoftLeft | KeyBit_Confirm));  // only part of the mask
    // A mask counts as pressed when none of its bits is missing, so the empty mask is trivially
    // satisfied.
    EXPECT_TRUE(keys.wasPressed(0));
}

TEST(KeyState, APressAndReleaseBetweenTicksStillCountsAndCodeZeroIsIgnored)
{
    KeyState keys;
    keys.onKey('5', true);
    keys.onKey('5', false);
    keys.onKey('1', true);
    // Unlisted codes map to KeyBit_Other, so onKey itself has to drop this one, or the bit would
    // appear as pressed after the tick.
    keys.onKey(KeyCode_None, true);
    keys.beginTick();
    EXPECT_TRUE(keys.wasPressed(KeyBit_Num5 | KeyBit_Fire | KeyBit_Confirm | KeyBit_Num1));
    EXPECT_FALSE(keys.wasPressed(KeyBit_Other));
    EXPECT_FALSE(keys.isHeld(KeyBit_Num5));
    EXPECT_TRUE(keys.isHeld(KeyBit_Num1));

    keys.release(KeyBit_All);
    EXPECT_EQ(keys.held(), 0u);
    EXPECT_TRUE(keys.wasPressed(KeyBit_Num1));  // releasing forgets holds, not this tick's presses
}

TEST(KeyState, SoftKeyLabelsChooseCellsAndNothingShowsWithoutAStrip)
{
    // Label bits 1, 4, 16, 32 and 64 choose the left cell, 2 and 8 the right, and -1 means no
    // cell. Two bits of the same side cancel each other: 0x11 is 16 and 1, so the left gets -1,
    // while 24 is 16 and 8 and fills both sides.
    struct Case {
        int32_t myLabels;
        int32_t myLeft;
        int32_t myRight;
    } cases[] = {
        {0, -1, -1}, {1, 0, -1}, {4, 0, -1},   {16, 3, -1}, {32, 1, -1},        {64, 4, -1},         {0x11, -1, -1},
        {2, -1, 1},  {8, -1, 2}, {10, -1, -1}, {24, 3, 2},  {0x80 | 32, 1, -1}, {0x80 | 33, -1, -1},
    };
    KeyState keys;
    // Before any labels are set both icons are cell 0, not -1.
    EXPECT_EQ(keys.leftIcon(), 0);
    EXPECT_EQ(keys.rightIcon(), 0);
    for (const Case& c : cases) {
        keys.setSoftKeyLabels(c.myLabels);
        EXPECT_EQ(keys.leftIcon(), c.myLeft) << "labels " << c.myLabels;
        EXPECT_EQ(keys.rightIcon(), c.myRight) << "labels " << c.myLabels;
        EXPECT_EQ(keys.barHeight(), 0);  // no strip loaded
    }
}

TEST(PointerState, PositionsAreHalvedAndAReleaseForgetsThePress)
{
    PointerState pointer;
    EXPECT_EQ(pointer.pressX(), -1);
    EXPECT_EQ(pointer.heldY(), -1);
    pointer.press(101, 57);
    EXPECT_EQ(pointer.pressX(), 50);
    EXPECT_EQ(pointer.pressY(), 28);
    EXPECT_EQ(pointer.heldX(), 50);
    EXPECT_EQ(pointer.heldY(), 28);
    // Consuming clears only the press position; the held position stays until release.
    pointer.consumePress();
    EXPECT_EQ(pointer.pressX(), -1);
    EXPECT_EQ(pointer.heldX(), 50);
    pointer.press(65535, 3);
    EXPECT_EQ(pointer.pressX(), 32767);
    EXPECT_EQ(pointer.pressY(), 1);
    pointer.release();
    EXPECT_EQ(pointer.pressX(), -1);
    EXPECT_EQ(pointer.pressY(), -1);
    EXPECT_EQ(pointer.heldX(), -1);
    EXPECT_EQ(pointer.heldY(), -1);
}

}  // namespace
