// The flat span: its column rule, clipping, depth test and write, and the colour packing by target.
#include "tests/renderer/poly/poly_fixture.h"

#include <cstring>

namespace {

// Calls flatSpan directly, without the polygon code, so prepare has to set the row pointers and
// attributes that a span reads.
class FlatSpanTest : public PolyTest {
protected:
    void prepare(uint32_t format, uint32_t flags)
    {
        useTarget(40, 2, format, flags);
        myContext->myColorRow = myContext->myColorBase;
        myContext->myDepthRow = myContext->myDepthBase;
        myContext->mySpanAttrCount = 1;
        // Attribute 0 is the depth; with a zero step it stays 6 along the whole span.
        myContext->myAttrRow[0] = 6;
        myContext->myAttrDx[0] = 0;
        myContext->myColorR = 255;
        myContext->myColorG = 128;
        myContext->myColorB = 0;
    }
    uint32_t* depth() { return static_cast<uint32_t*>(myTarget->planeAt(TargetPlane_Depth).data); }
};

TEST_F(FlatSpanTest, ColumnsFollowPixelCentres)
{
    struct Case {
        int32_t left, right, first, last;  // last inclusive; first > last: nothing
    };
    // The left edge 10.5 still takes column 10, and one unit more moves the start to 11. The span
    // from 45 lies wholly right of the 40-pixel target, and the one from -5 is cut to column 0.
    const Case cases[] = {{10 * kOne + 0x8000, 20 * kOne + 0x8000, 10, 20},
                          {10 * kOne + 0x8001, 20 * kOne + 0x8000, 11, 20},
                          {10 * kOne + 0x8000, 20 * kOne + 0x7FFF, 10, 19},
                          {45 * kOne, 60 * kOne, 1, 0},
                          {-5 * kOne, 2 * kOne, 0, 1}};
    for (const Case& c : cases) {
        prepare(TeskFormat_R5G6B5, 0);
        flatSpan(myContext, c.left, c.right);
        for (int32_t x = 0; x < 40; ++x) {
            // 255, 128, 0 packs to 31 << 11 | 32 << 5, which is 0xFC00.
            EXPECT_EQ(pixel16(x, 0), (x >= c.first && x <= c.last) ? 0xFC00 : 0) << c.left << " " << x;
        }
        EXPECT_EQ(pixel16(0, 1), 0);
    }
}

TEST_F(FlatSpanTest, ColourPackingByTarget)
{
    prepare(TeskFormat_X8R8G8B8, 0);
    flatSpan(myContext, 0, kOne);
    const uint8_t* row = myTarget->colorRow(0);
    // Little-endian word 0xFFFF8000: bytes blue, green, red, alpha.
    EXPECT_EQ(row[0], 0x00);
    EXPECT_EQ(row[1], 0x80);
    EXPECT_EQ(row[2], 0xFF);
    EXPECT_EQ(row[3], 0xFF);

    // A8R8G8B8: no colour, but depth is still written.
    prepare(TeskFormat_A8R8G8B8, RasterTargetFlag_HasDepth);
    flatSpan(myContext, 0, 3 * kOne);
    EXPECT_EQ(pixel32(0, 0), 0u);
    // The plane was cleared to 0 by useTarget, and 0 < 6 passes the test. Column 3 is the
    // exclusive end, so it keeps 0.
    EXPECT_EQ(depth()[0], 6u);
    EXPECT_EQ(depth()[2], 6u);
    EXPECT_EQ(depth()[3], 0u);
}

TEST_F(FlatSpanTest, DepthTestIsUnsignedLessThanAttributeZero)
{
    prepare(TeskFormat_R5G6B5, RasterTargetFlag_HasDepth);
    // Read as signed this would be -1 and pass against 0x7FFFFFFF; as unsigned it is the largest
    // value and fails.
    depth()[0] = 0xFFFFFFFFu;
    depth()[1] = 5;
    depth()[2] = 6;
    myContext->myAttrRow[0] = 0x7FFFFFFF;
    myContext->myAttrDx[0] = 0;
    flatSpan(myContext, 0, kOne);
    EXPECT_EQ(pixel16(0, 0), 0);
    EXPECT_EQ(depth()[0], 0xFFFFFFFFu);

    myContext->myAttrRow[0] = 6;
    // Column 1 holds 5 and passes, while column 2 holds 6 and fails because equal depths are
    // rejected.
    flatSpan(myContext, kOne, 3 * kOne);
    EXPECT_EQ(pixel16(1, 0), 0xFC00);
    EXPECT_EQ(pixel16(2, 0), 0);

    // Without the test every pixel draws; without the write the plane stays.
    myContext->myDepthTest = 0;
    myContext->myDepthWrite = 0;
    depth()[2] = 6;
    // With the test on, 6 < 1 would reject this pixel, so its colour shows the test is off; the
    // plane keeping 6 instead of 1 shows the write is off too.
    myContext->myAttrRow[0] = 1;
    flatSpan(myContext, 2 * kOne, 3 * kOne);
    EXPECT_EQ(pixel16(2, 0), 0xFC00);
    EXPECT_EQ(depth()[2], 6u);
}

}  // namespace
