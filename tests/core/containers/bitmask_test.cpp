/*
 * Checks helpers that pack flags and bit indices into 32-bit masks, plus small power functions,
 * with stress on inputs outside the 32 bits.
 */
#include <gtest/gtest.h>

#include "core/containers/BitMask.h"

namespace {

TEST(BitMaskTest, BoolsAndIndices)
{
    const uint8_t flags[] = {1, 0, 7};
    // Flags 0 and 2 are nonzero, giving 1 + 4 = 5; the 7 counts as one bit.
    EXPECT_EQ(boolsToMask(flags, 3), 5u);
    EXPECT_EQ(boolsToMask(flags, 0), 0u);
    EXPECT_EQ(boolsToMask(nullptr, 3), 0u);
    uint8_t many[40] = {};
    many[31] = 1;
    many[32] = 1;  // ignored
    EXPECT_EQ(boolsToMask(many, 40), 0x80000000u);

    ByteArray array(3);
    *array.at(0) = 1;
    *array.at(2) = 7;
    EXPECT_EQ(boolsToMask(array), 5u);
    EXPECT_EQ(boolsToMask(ByteArray()), 0u);

    const int32_t indices[] = {0, 4, 31, 32, -1};
    // Bits 0, 4 and 31 join the starting 0x100; 32 and -1 are skipped.
    EXPECT_EQ(indicesToMask(indices, 5, 0x100u), 0x80000111u);
    IntArray list(2);
    *list.at(0) = 3;
    *list.at(1) = 3;
    EXPECT_EQ(indicesToMask(list, 0x1u), 0x9u);
    EXPECT_TRUE(hasAllBits(0x13u, 0x11u));
    EXPECT_FALSE(hasAllBits(0x13u, 0x18u));
}

TEST(BitMaskTest, PowersAndLowBits)
{
    EXPECT_EQ(lowBitsMask(0), 0);
    EXPECT_EQ(lowBitsMask(4), 15);
    EXPECT_EQ(lowBitsMask(31), 0x7FFFFFFF);
    EXPECT_EQ(intPower(3, 4), 81);
    EXPECT_EQ(intPower(7, 0), 1);
    EXPECT_EQ(intPower(7, -2), 1);
    EXPECT_EQ(powerOfTwo(31), 0x80000000u);
    EXPECT_EQ(powerOfTwo(32), 0u);
}

}  // namespace
