// Virtual keys to engine key codes: the whole fixed table, the pass-through ranges, and the
// order in which the remap records and the number-pad switch take precedence.
#include "platform/wince/KeyMap.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// The handset's key table as the game expects it, key by key.
std::map<uint16_t, int32_t> expectedTable()
{
    std::map<uint16_t, int32_t> table = {
        {0x81, 1},  {0x72, 2},  {0x73, 3},  {0x26, 4},  {0x28, 5},  {0x25, 6},  {0x27, 7},  {0x0D, 11}, {0x1B, 12},
        {0x70, 15}, {0x71, 16}, {0x75, 17}, {0x76, 18}, {0x78, 35}, {0x56, 35}, {0x77, 42}, {0x54, 42},
    };
    for (uint16_t digit = 0; digit < 10; ++digit) {
        table[static_cast<uint16_t>(0x30 + digit)] = 48 + digit;
    }
    return table;
}

// Every 16-bit virtual key without remapping: the table, else its own value in 8-10, 19 and
// 32-127, else 0.
TEST(KeyMap, EveryVirtualKeyWithoutRemapping)
{
    const std::map<uint16_t, int32_t> table = expectedTable();
    const KeyRemap none;
    for (uint32_t key = 0; key <= 0xFFFF; ++key) {
        const uint16_t vk = static_cast<uint16_t>(key);
        int32_t expected = 0;
        auto found = table.find(vk);
        if (found != table.end()) {
            expected = found->second;
        } else if ((key >= 8 && key <= 10) || key == 19 || (key >= 32 && key <= 127)) {
            expected = static_cast<int32_t>(key);
        }
        ASSERT_EQ(mapVirtualKey(vk, none), expected) << "virtual key " << key;
    }
}

TEST(KeyMap, NamedCodesAndEdgeKeys)
{
    const KeyRemap none;
    struct Case {
        uint16_t myKey;
        int32_t myCode;
    };
    const Case cases[] = {
        {0x73, KeyCode_End},
        {0x70, KeyCode_SoftLeft},
        {0x71, KeyCode_SoftRight},
        {0x0D, KeyCode_Select},
        {0x1B, KeyCode_Back},
        {0x35, KeyCode_Num0 + 5},
        {0x74, 116},  // F5 is not in the table but lies in 32-127
        {0x7F, 127},
        {0x80, 0},
        {0x13, 19},
        {0x0B, 0},
        {0x1F, 0},
        {0x07, 0},
        {0x0A, 10},
        {0x0108, 0},
        {0xFF81, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mapVirtualKey(c.myKey, none), c.myCode) << "virtual key " << c.myKey;
    }
}

TEST(KeyMap, RemapRecordsComeFirstInTheirOrder)
{
    const KeyRemapPair f1ToSelect{0x70, KeyCode_Select};
    const KeyRemapPair f1Again{0x70, KeyCode_Back};  // later duplicate loses
    const KeyRemapPair upToNothing{0x26, 0};         // a code of 0 still wins
    const KeyRemapPair highKey{0xC1, KeyCode_SoftRight};
    const KeyRemapPair* pairs[] = {&f1ToSelect, nullptr, &f1Again, &upToNothing, &highKey};
    KeyRemap remap;
    remap.myPairs = pairs;
    remap.myCount = 5;

    EXPECT_EQ(mapVirtualKey(0x70, remap), KeyCode_Select);
    EXPECT_EQ(mapVirtualKey(0x26, remap), 0);
    EXPECT_EQ(mapVirtualKey(0xC1, remap), KeyCode_SoftRight);
    EXPECT_EQ(mapVirtualKey(0x28, remap), KeyCode_Down);  // not remapped: the table

    // The count is taken as 16 bits: 0x10002 covers only the first two records.
    remap.myCount = 0x10002;
    EXPECT_EQ(mapVirtualKey(0x26, remap), KeyCode_Up);
    EXPECT_EQ(mapVirtualKey(0x70, remap), KeyCode_Select);
}

TEST(KeyMap, DisabledNumberPadSilencesDigitsUnlessRemapped)
{
    const KeyRemapPair sevenIsStar{0x37, KeyCode_Star};
    const KeyRemapPair* pairs[] = {&sevenIsStar};
    KeyRemap remap;
    remap.myNumpadDisabled = true;
    for (uint16_t key = 0x30; key <= 0x39; ++key) {
        EXPECT_EQ(mapVirtualKey(key, remap), 0) << "virtual key " << key;
    }
    remap.myPairs = pairs;
    remap.myCount = 1;
    EXPECT_EQ(mapVirtualKey(0x37, remap), KeyCode_Star);
    EXPECT_EQ(mapVirtualKey(0x36, remap), 0);
    // Keys around the digits are unaffected.
    EXPECT_EQ(mapVirtualKey(0x2F, remap), 0x2F);
    EXPECT_EQ(mapVirtualKey(0x3A, remap), 0x3A);
    EXPECT_EQ(mapVirtualKey(0x56, remap), KeyCode_Pound);
}

}  // namespace
