// The level builder's bytes against the level format written out by hand: the layout contract
// that both the loader tests and the generated content rely on.
#include "tools/writer/LevelBuilder.h"

#include <gtest/gtest.h>

TEST(LevelBuilder, MaskIsOneBitAPixelLeastSignificantFirstWithoutRowPadding)
{
    // 5 x 3 = 15 pixels in 2 bytes; row 1 starts at bit 5 of byte 0.
    const Bytes mask = packLevelMask({"#...#", "#....", "...##"});
    ASSERT_EQ(2u, mask.size());
    EXPECT_EQ(0x31, mask[0]);  // bits 0, 4, 5
    EXPECT_EQ(0x60, mask[1]);  // bits 13, 14
}

TEST(LevelBuilder, DescriptionAndObjectsAreBigEndianWithYBeforeX)
{
    LevelBuilder b;
    b.saveTarget(3)
        .time(0x0102)
        .theme(2)
        .bonusTarget(4)
        .creatures(5)
        .skill(7, 9)
        .terrain({"########", "........"})
        .piece(25, 0x0304, 0x0506)
        .entrance(0x0A0B, 0x0C0D);
    const Bytes expected = {3, 1, 2, 2, 4, 5, 1, 7, 9, 0, 8, 0, 2, 0, 0, 25, 5, 6, 3, 4};
    EXPECT_EQ(expected, b.description());
    const Bytes objects = {0, 0, 0, 0, 0, 0, 0, 0x0C, 0x0D, 0x0A, 0x0B};
    EXPECT_EQ(objects, b.objects());
    EXPECT_EQ(Bytes({0xFF, 0x00}), b.mask());
}

TEST(LevelBuilder, StencilHasSizeFieldsOneSpareMaskByteAndRowTable)
{
    const Bytes s = stencilPayload({"##..", "...#"});
    // w 4, h 2, 8 / 8 + 1 = 2 mask bytes, 4 row bytes.
    const Bytes expected = {0, 0, 0, 4, 0, 0, 0, 2, 0x83, 0, 0, 0, 0, 0};
    EXPECT_EQ(expected, s);
}
