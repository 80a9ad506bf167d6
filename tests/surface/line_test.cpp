/*
 * Checks which pixels the nine line routines write and what value they store. drawnPixels turns
 * one call into a list of offsets from the start point and lineValue turns a one-pixel line into
 * the stored word, so the first two tests are tables run through these helpers. Expected pixels
 * may be listed in walking order, because sorted brings them into the canvas scan order before the
 * comparison. The last test draws with a colour given in another format, then calls lineSetup
 * directly on one leftward line.
 */
#include "surface/Blitters.h"

#include "tests/surface/Canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using Points = std::vector<std::pair<int, int>>;

// Draws a line from the canvas centre and returns the pixels it changed.
Points drawnPixels(BlitRoutine routine, int bytes, int dx, int dy, uint32_t argb = 0xFFFFFFFF)
{
    const int size = 21;
    // The centre of a 21 by 21 canvas leaves ten pixels on every side. The longest lines in the
    // table have a delta of 10 and reach offset 9, so they stay inside the area.
    Canvas canvas(size, size, bytes, size * bytes, 0, 9);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // A zero background makes the default opaque white visible as a change in every
            // format, blended or not. A routine that wrote zero would go unnoticed here.
            canvas.set(x, y, 0);
        }
    }
    const Canvas before = canvas;
    LineParams p{};
    p.dstPitch = canvas.pitch();
    p.dst = canvas.at(10, 10);
    p.colorFormat = TeskFormat_A8R8G8B8;
    // The parameters hold the address of the local argument, which lives until the routine has
    // returned.
    p.color = &argb;
    p.dx = dx;
    p.dy = dy;
    routine(&p);
    Points points;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (canvas.get(x, y) != before.get(x, y)) {
                points.emplace_back(x - 10, y - 10);
                // Putting the old value back while scanning leaves only stray writes for the
                // whole-canvas comparison below.
                canvas.set(x, y, before.get(x, y));
            }
        }
    }
    // Nothing else changed, guard bytes around the area included.
    EXPECT_EQ(canvas.firstDifference(before), -1);
    return points;
}

// Orders by y first and then by x, the order in which drawnPixels scans. The line (3, -3), listed
// from its far end, becomes (2, -2), (1, -1), (0, 0).
Points sorted(Points p)
{
    std::sort(p.begin(), p.end(),
              [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
    return p;
}

TEST(LineTest, WalksCoverTheExpectedPixels)
{
    // The larger delta gives the pixel count and the end point is left out, except that a zero
    // delta still draws its start. Halfway positions move away from the start: for (4, 2) the
    // ideal y at x = 1 is 0.5 and row 1 is taken, and for (-4, -1) the ideal y at x = -2 is -0.5
    // and row -1 is taken.
    const struct {
        int dx, dy;
        Points pixels;
    } cases[] = {
        {0, 0, {{0, 0}}},
        {4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
        {-3, 0, {{-2, 0}, {-1, 0}, {0, 0}}},
        {0, 5, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}},
        {3, -3, {{2, -2}, {1, -1}, {0, 0}}},
        {5, 5, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
        {-4, -1, {{-3, -1}, {-2, -1}, {-1, 0}, {0, 0}}},
        // Rows, drawn as one run: from the start toward dx, the end excluded.
        {1, 0, {{0, 0}}},
        {-1, 0, {{0, 0}}},
        {10, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}}},
        {-10, 0, {{-9, 0}, {-8, 0}, {-7, 0}, {-6, 0}, {-5, 0}, {-4, 0}, {-3, 0}, {-2, 0}, {-1, 0}, {0, 0}}},
    };
    const struct {
        BlitRoutine routine;
        int bytes;
    } routines[] = {{drawLineR5G6B5, 2},    {drawLineR5G6B5AlphaTest, 2},    {drawLineR5G6B5Blend, 2},
                    {drawLineX14R6G6B6, 4}, {drawLineX14R6G6B6AlphaTest, 4}, {drawLineX14R6G6B6Blend, 4},
                    {drawLineX8R8G8B8, 4},  {drawLineX8R8G8B8AlphaTest, 4},  {drawLineX8R8G8B8Blend, 4}};
    for (const auto& r : routines) {
        for (const auto& tc : cases) {
            EXPECT_EQ(drawnPixels(r.routine, r.bytes, tc.dx, tc.dy), sorted(tc.pixels)) << tc.dx << "," << tc.dy;
        }
    }
}

// The deltas stay zero from the value initialisation, so the routine draws just the start pixel,
// over the value in under.
uint32_t lineValue(BlitRoutine routine, int bytes, uint32_t argb, uint32_t under)
{
    Canvas canvas(1, 1, bytes, bytes, 0, 3);
    canvas.set(0, 0, under);
    LineParams p{};
    p.dstPitch = canvas.pitch();
    p.dst = canvas.at(0, 0);
    p.colorFormat = TeskFormat_A8R8G8B8;
    p.color = &argb;
    routine(&p);
    return canvas.get(0, 0);
}

TEST(LineTest, ColoursAlphaTestAndBlend)
{
    // The blend results fit source times alpha plus background times (255 - alpha), each divided
    // by 256 and rounded down. White at 128 gives 255 * 128 / 256 = 127, which is 15, 31, 15 in
    // 5-6-5 bits, or 0x7BEF. At 255 white becomes 254, which still fills all the bits, so 0x08 is
    // used to show the loss: 8 * 255 / 256 = 7, leaving only green at 1.
    const struct {
        const char* what;
        BlitRoutine routine;
        int bytes;
        uint32_t argb, under, expected;
    } cases[] = {
        {"plain ignores alpha 0", drawLineR5G6B5, 2, 0x00FF0000, 0x1234, 0xF800},
        {"alpha test skips alpha 0", drawLineR5G6B5AlphaTest, 2, 0x00FF0000, 0x1234, 0x1234},
        {"alpha test draws alpha 1 unblended", drawLineR5G6B5AlphaTest, 2, 0x01FF0000, 0x1234, 0xF800},
        {"blend skips alpha 0", drawLineR5G6B5Blend, 2, 0x00FF0000, 0x1234, 0x1234},
        {"blend at 255 loses one step", drawLineR5G6B5Blend, 2, 0xFFFFFFFF, 0, (31u << 11) | (63u << 5) | 31u},
        {"blend at 255 of 0x08 gives 0x07", drawLineR5G6B5Blend, 2, 0xFF080808, 0, (0u << 11) | (1u << 5) | 0u},
        {"blend white at 128 over black", drawLineR5G6B5Blend, 2, 0x80FFFFFF, 0, 0x7BEF},
        {"X8 plain", drawLineX8R8G8B8, 4, 0x00123456, 0, 0xFF123456},
        {"X8 blend", drawLineX8R8G8B8Blend, 4, 0x80FF0000, 0xFF0000FF, 0xFF7F007E},
        {"X14 plain", drawLineX14R6G6B6, 4, 0x00FF8040, 0, (63u << 12) | (32u << 6) | 16u},
        {"X14 blend", drawLineX14R6G6B6Blend, 4, 0xFFFFFFFF, 0, (63u << 12) | (63u << 6) | 63u},
    };
    for (const auto& tc : cases) {
        EXPECT_EQ(lineValue(tc.routine, tc.bytes, tc.argb, tc.under), tc.expected) << tc.what;
    }
}

TEST(LineTest, ColourIsConvertedFromItsFormat)
{
    // A Color (ARGB_fixed) and a depth word reach the line routines through the same conversion.
    Color red;
    red.setBytes(255, 255, 0, 0);
    Canvas canvas(2, 1, 2, 4, 0, 3);
    LineParams p{};
    p.dstPitch = canvas.pitch();
    p.dst = canvas.at(0, 0);
    p.colorFormat = TeskFormat_ARGB_fixed;
    p.color = &red;
    p.dx = 2;
    drawLineR5G6B5(&p);
    EXPECT_EQ(canvas.get(0, 0), 0xF800u);
    EXPECT_EQ(canvas.get(1, 0), 0xF800u);

    int32_t dx = -3, dy = 0, endX, stepX, endY, stepY, twoDx, twoDy;
    // The deltas are passed by address and dx comes back as its magnitude, with the direction kept
    // in stepX. endX is the last pixel drawn, not the excluded end: -3 plus one step back gives
    // -2. A zero delta has step 0 and end 0.
    lineSetup(dx, dy, &endX, &stepX, &endY, &stepY, &twoDx, &twoDy);
    EXPECT_EQ(dx, 3);
    EXPECT_EQ(endX, -2);
    EXPECT_EQ(stepX, -1);
    EXPECT_EQ(endY, 0);
    EXPECT_EQ(stepY, 0);
    EXPECT_EQ(twoDx, 6);
    EXPECT_EQ(twoDy, 0);
}

}  // namespace
