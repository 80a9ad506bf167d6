/*
 * Checks the two clippers, clipBlitRect and clipLine, which change position, source offset and
 * size in place and return a set of flags. Tables with worked values pin down exact results,
 * including what happens to the arguments when nothing is visible. Randomized tests then pass the
 * clipped values on to blitR5G6B5 and drawLineR5G6B5 and look at the pixels on a Canvas. Drawing
 * happens only if the Visible flag is set, and coordinates are shifted by an origin so that a
 * stray write lands inside the canvas and is noticed.
 */
#include "surface/Clipping.h"

#include "surface/Blitters.h"
#include "tests/surface/Canvas.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Inputs first, then the returned flags and the arguments as the call must leave them. In the
// table the low flag bits 1, 2, 4 and 8 mark a cut at the left, right, top and bottom; 0x20 goes
// with a visible result and 0x40 with one wholly outside.
struct RectCase {
    const char* what;
    int32_t x, y;
    int16_t sx, sy, w, h;
    uint8_t flipX, flipY;
    uint32_t result;
    int32_t outX, outY;
    int16_t outSx, outSy, outW, outH;
};

// A left cut of 5 turns x = -5, w = 20 into x = 0, w = 15 and moves the source from 0 to 5.
// Mirrored, the cut pixels come from the source's far end, so its start stays. The right side is
// the reverse: with flip, cutting 10 moves the source from 3 to 13.
TEST(ClipBlitRectTest, Cases)
{
    // Clip rectangle 0, 0, 100, 50.
    const RectCase cases[] = {
        {"left cut moves the source", -5, 10, 0, 0, 20, 5, 0, 0, 0x21, 0, 10, 5, 0, 15, 5},
        {"left cut with flip keeps the source", -5, 10, 0, 0, 20, 5, 1, 0, 0x21, 0, 10, 0, 0, 15, 5},
        {"right cut keeps the source", 90, 10, 3, 0, 20, 5, 0, 0, 0x22, 90, 10, 3, 0, 10, 5},
        {"right cut with flip moves the source", 90, 10, 3, 0, 20, 5, 1, 0, 0x22, 90, 10, 13, 0, 10, 5},
        {"top and bottom", 10, -2, 0, 7, 5, 60, 0, 1, 0x2C, 10, 0, 0, 15, 5, 50},
        {"all four sides", -1, -1, 0, 0, 102, 52, 0, 0, 0x2F, 0, 0, 1, 1, 100, 50},
        {"wholly left", -30, 10, 0, 0, 20, 5, 0, 0, 0x41, -30, 10, 0, 0, -10, 5},
        {"wholly right", 120, 10, 0, 0, 20, 5, 0, 0, 0x42, 120, 10, 0, 0, -20, 5},
        {"wholly below keeps the x work", -5, 60, 0, 0, 20, 5, 0, 0, 0x49, 0, 60, 5, 0, 15, -10},
        {"zero width inside is visible", 10, 10, 0, 0, 0, 5, 0, 0, 0x20, 10, 10, 0, 0, 0, 5},
        {"inside unchanged", 1, 2, 3, 4, 5, 6, 0, 0, 0x20, 1, 2, 3, 4, 5, 6},
        // Positions beyond 16 bits are compared in 32 bits.
        {"far right in 32 bits", 70000, 10, 0, 0, 20, 5, 0, 0, 0x42, 70000, 10, 0, 0,
         static_cast<int16_t>(20 - static_cast<int16_t>(70020 - 100)), 5},
    };
    for (const RectCase& tc : cases) {
        SCOPED_TRACE(tc.what);
        // Working copies, because the call writes its results back into its arguments.
        int32_t x = tc.x, y = tc.y;
        int16_t sx = tc.sx, sy = tc.sy, w = tc.w, h = tc.h;
        EXPECT_EQ(clipBlitRect(x, y, 0, 0, 100, 50, sx, sy, w, h, tc.flipX, tc.flipY), tc.result);
        EXPECT_EQ(x, tc.outX);
        EXPECT_EQ(y, tc.outY);
        EXPECT_EQ(sx, tc.outSx);
        EXPECT_EQ(sy, tc.outSy);
        // A wholly outside rectangle leaves a negative width: 20 - 30 = -10. The far right case
        // cuts 69,920, which is 4,384 in 16 bits, so the width ends as -4,364.
        EXPECT_EQ(w, tc.outW);
        EXPECT_EQ(h, tc.outH);
    }
}

// After clipping, a flipped copy shows exactly the destination pixels of the unclipped copy that
// fall inside the clip rectangle.
TEST(ClipBlitRectTest, ClippedFlippedCopyKeepsThePixelsUnderEachPosition)
{
    std::mt19937 rng(5);
    for (int iteration = 0; iteration < 500; ++iteration) {
        const int16_t w0 = static_cast<int16_t>(1 + rng() % 12), h0 = static_cast<int16_t>(1 + rng() % 12);
        // Positions run from -8 to 21 against clip edges between 0 and 21, so the rectangles fall
        // inside, across and wholly outside.
        const int32_t x0 = static_cast<int32_t>(rng() % 30) - 8, y0 = static_cast<int32_t>(rng() % 30) - 8;
        const int16_t cx = static_cast<int16_t>(rng() % 8), cy = static_cast<int16_t>(rng() % 8);
        const int16_t cw = static_cast<int16_t>(1 + rng() % 14), ch = static_cast<int16_t>(1 + rng() % 14);
        const uint8_t flipX = rng() % 2, flipY = rng() % 2;
        Canvas src(w0, h0, 2, 2 * w0, 0, rng(), 0);
        for (int y = 0; y < h0; ++y) {
            for (int x = 0; x < w0; ++x) {
                // Widths stay at 12 or below, so y * 64 + x differs for each source pixel and a
                // shift by one cannot go unseen.
                src.set(x, y, static_cast<uint32_t>(y * 64 + x));
            }
        }
        // The clip rectangle ends at 21 at most, so permitted pixels lie between 10 and 30 on the
        // canvas, with a margin around them.
        const int size = 40, origin = 10;
        Canvas dst(size, size, 2, 2 * size, 0, 1);
        Canvas expected = dst;
        for (int y = 0; y < h0; ++y) {
            for (int x = 0; x < w0; ++x) {
                const int dx = x0 + x, dy = y0 + y;
                if (dx >= cx && dx < cx + cw && dy >= cy && dy < cy + ch) {
                    expected.set(origin + dx, origin + dy, src.get(flipX ? w0 - 1 - x : x, flipY ? h0 - 1 - y : y));
                }
            }
        }
        int32_t x = x0, y = y0;
        int16_t sx = 0, sy = 0, w = w0, h = h0;
        // When nothing is visible no copy is made, and the canvas must then equal the model, which
        // has no pixel set either.
        if (clipBlitRect(x, y, cx, cy, cw, ch, sx, sy, w, h, flipX, flipY) & ClipResult_Visible) {
            BlitParams p{};
            p.srcPitch = src.pitch();
            p.src = src.at(sx, sy);
            p.dstPitch = dst.pitch();
            p.dst = dst.at(origin + x, origin + y);
            p.width = w;
            p.height = h;
            p.flipX = flipX;
            p.flipY = flipY;
            blitR5G6B5(&p);
        }
        ASSERT_EQ(dst.firstDifference(expected), -1) << iteration;
    }
}

// A line is a start point and a signed distance to its end, so the end is x + dx, y + dy.
struct LineCase {
    const char* what;
    int32_t x, y;
    int16_t dx, dy;
    uint32_t result;
    int32_t outX, outY;
    int16_t outDx, outDy;
};

// For the line from the left, the start moves from -10 to 0 and dx drops from 30 to 20. From the
// right, the start lands on 99, the last column inside, and dx goes from -40 to -20. A line lying
// on row 100 is already outside, since the bottom edge is exclusive.
TEST(ClipLineTest, Cases)
{
    // Clip rectangle 0, 0, 100, 100.
    const LineCase cases[] = {
        {"inside unchanged", 10, 20, 30, -5, 0x20, 10, 20, 30, -5},
        {"horizontal from the left", -10, 50, 30, 0, 0x1000021, 0, 50, 20, 0},
        {"both ends left", -10, 5, 5, 50, 0x50, -10, 5, 5, 50},
        {"both ends below", 5, 100, 10, 3, 0x50, 5, 100, 10, 3},
        {"start right of the clip", 120, 50, -40, 0, 0x2000022, 99, 50, -20, 0},
    };
    for (const LineCase& tc : cases) {
        SCOPED_TRACE(tc.what);
        int32_t x = tc.x, y = tc.y;
        int16_t dx = tc.dx, dy = tc.dy;
        EXPECT_EQ(clipLine(x, y, 0, 0, 100, 100, dx, dy), tc.result);
        EXPECT_EQ(x, tc.outX);
        EXPECT_EQ(y, tc.outY);
        EXPECT_EQ(dx, tc.outDx);
        EXPECT_EQ(dy, tc.outDy);
    }
}

// A zero and a negative size are tried as width and then as height. The arguments must come back
// untouched, so the second call can reuse them.
TEST(ClipLineTest, EmptyClipRectangleGivesNothing)
{
    for (int16_t w : {0, -3}) {
        int32_t x = -5, y = 5;
        int16_t dx = 20, dy = 0;
        EXPECT_EQ(clipLine(x, y, 0, 0, w, 10, dx, dy), ClipResult_Empty | ClipResult_Outside);
        EXPECT_EQ(clipLine(x, y, 0, 0, 10, w, dx, dy), ClipResult_Empty | ClipResult_Outside);
        EXPECT_EQ(x, -5);
        EXPECT_EQ(dx, 20);
    }
}

// A shallow line whose end lies on the clip rectangle's bottom edge reaches the end row along
// its minor axis; the clamp must keep that row inside.
TEST(ClipLineTest, ShallowLineStaysAboveTheBottomEdge)
{
    // The unclipped line would end on row 12, while the last row inside is 9.
    int32_t x = 0, y = 8;
    int16_t dx = 8, dy = 4;
    EXPECT_TRUE(clipLine(x, y, 0, 0, 20, 10, dx, dy) & ClipResult_Visible);
    EXPECT_LE(y + dy, 9);
}

// A line whose walk stays inside keeps the clip's result: its end may sit on the exclusive edge.
TEST(ClipLineTest, DiagonalEndingOnTheBottomEdgeIsNotShortened)
{
    int32_t x = 44, y = 37;
    int16_t dx = -20, dy = 20;
    EXPECT_TRUE(clipLine(x, y, 20, 34, 28, 8, dx, dy) & ClipResult_Visible);
    EXPECT_EQ(x, 44);
    EXPECT_EQ(y, 37);
    // The clip covers rows 34 to 41. Cutting at the exclusive edge 42 leaves dy = 42 - 37 = 5, and
    // the diagonal takes dx to -5 with it.
    EXPECT_EQ(dx, -5);
    EXPECT_EQ(dy, 5);
}

// Random lines clipped and drawn: no pixel outside the clip rectangle ever changes.
TEST(ClipLineTest, ClippedLinesNeverLeaveTheClipRectangle)
{
    std::mt19937 rng(11);
    const int size = 64, origin = 16;
    for (int iteration = 0; iteration < 4000; ++iteration) {
        const int16_t cx = static_cast<int16_t>(rng() % 20), cy = static_cast<int16_t>(rng() % 20);
        const int16_t cw = static_cast<int16_t>(1 + rng() % 12), ch = static_cast<int16_t>(1 + rng() % 12);
        int32_t x = static_cast<int32_t>(rng() % 48) - 14, y = static_cast<int32_t>(rng() % 48) - 14;
        int16_t dx = static_cast<int16_t>(static_cast<int>(rng() % 41) - 20);
        int16_t dy = static_cast<int16_t>(static_cast<int>(rng() % 41) - 20);
        Canvas canvas(size, size, 2, 2 * size, 0, 3);
        // Clears the canvas to zero, so a white pixel outside the clip rectangle stands out as
        // nonzero.
        for (int py = 0; py < size; ++py) {
            for (int px = 0; px < size; ++px) {
                canvas.set(px, py, 0);
            }
        }
        const Canvas before = canvas;
        const uint32_t white = 0xFFFFFFFF;
        if (clipLine(x, y, cx, cy, cw, ch, dx, dy) & ClipResult_Visible) {
            LineParams p{};
            p.dstPitch = canvas.pitch();
            p.dst = canvas.at(origin + x, origin + y);
            p.colorFormat = TeskFormat_A8R8G8B8;
            p.color = &white;
            p.dx = dx;
            p.dy = dy;
            drawLineR5G6B5(&p);
        }
        for (int py = 0; py < size; ++py) {
            for (int px = 0; px < size; ++px) {
                const int lx = px - origin, ly = py - origin;
                const bool inside = lx >= cx && lx < cx + cw && ly >= cy && ly < cy + ch;
                if (!inside) {
                    ASSERT_EQ(canvas.get(px, py), 0u) << "iteration " << iteration << " pixel " << lx << "," << ly;
                }
            }
        }
        ASSERT_EQ(canvas.bytes().size(), before.bytes().size());
    }
}

}  // namespace
