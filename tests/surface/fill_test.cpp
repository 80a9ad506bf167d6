/*
 * Checks the solid-colour fill routines against a slow model that works out every pixel by itself.
 * A table ties each routine to its pixel size, its alpha rule and a function for the expected
 * pixel, built from small helpers that widen, mix and pack channels. The first test applies that
 * function to a copy of a canvas, runs the routine on the original and compares the two, over many
 * sizes, pitches and colours. The second fills a single 16-bit pixel and compares it with fixed
 * values, including colours passed in other formats.
 */
#include "surface/Blitters.h"

#include "tests/surface/Canvas.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Dividing by 256 rather than 255 makes the result fall slightly short: 255 at alpha 255 gives
// 65025 >> 8 = 254, and an old value of 255 at alpha 0 also drops to 254.
uint32_t mix(uint32_t s, uint32_t d, uint32_t a) { return ((s * a + d * (255 - a)) >> 8) & 0xFF; }

struct FillRoutine {
    const char* name;
    BlitRoutine routine;
    int bytes;
    bool alphaTest;
    bool blend;
    // pixel for the colour's 8-bit channels over the old pixel d
    uint32_t (*pixel)(uint32_t r, uint32_t g, uint32_t b, uint32_t a, uint32_t d);
};

// Repeats the top three bits below the five, so that 31 widens to the full 255 and 16 to 132.
uint32_t w5(uint32_t c) { return ((c << 3) | (c >> 2)) & 0xFF; }
uint32_t w6(uint32_t c) { return ((c << 2) | (c >> 3)) & 0xFF; }
// Fills the low two bits from the bottom of the value, unlike w6, so the two cannot be swapped: 32
// gives 128 here and 132 there.
uint32_t w6x14(uint32_t c) { return ((c << 2) | (c & 3)) & 0xFF; }
uint32_t p565(uint32_t r, uint32_t g, uint32_t b) { return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3); }
uint32_t pX14(uint32_t r, uint32_t g, uint32_t b) { return ((r >> 2) << 12) | ((g >> 2) << 6) | (b >> 2); }

// The lambdas capture nothing, which lets them convert to the plain function pointer in the
// struct. Among the X8R8G8B8 entries, only the NoAlpha one expects a top byte of 0; the others
// expect 0xFF.
const FillRoutine routines[] = {
    {"fillRectR5G6B5", fillRectR5G6B5, 2, false, false,
     [](uint32_t r, uint32_t g, uint32_t b, uint32_t, uint32_t) { return p565(r, g, b); }},
    {"fillRectR5G6B5AlphaTest", fillRectR5G6B5AlphaTest, 2, true, false,
     [](uint32_t r, uint32_t g, uint32_t b, uint32_t, uint32_t) { return p565(r, g, b); }},
    {"fillRectR5G6B5Blend", fillRectR5G6B5Blend, 2, true, true,
     [](uint32_t r, uint32_t g, uint32_t b, uint32_t a, uint32_t d) {
         return p565(mix(r, w5(d >> 11), a), mix(g, w6((d >> 5) & 63), a), mix(b, w5(d & 31), a));
     }},
    {"fillRectX14R6G6B6", fillRectX14R6G6B6, 4, false, false,
     [](uint32_t r, uint32_t g, uint32_t b, uint32_t, uint32_t) { return pX14(r, g, b); }},
    {"fillRectX14R6G6B6AlphaTest", fillRectX14R6G6B6AlphaTest, 4, true, false,
     [](uint32_t r, uint32_t g, uint32_t b, uint32_t, uint32_t) { return pX14(r, g, b); }},
    {"fillRectX14R6G6B6Blend", fillRectX14R6G6B6Blend, 4, true, true,
     [](uint32_t r, uint32_t g, uint32_t b, uint32_t a, uint32_t d) {
         return pX14(mix(r, w6x14((d >> 12) & 63), a), mix(g, w6x14((d >> 6) & 63), a), mix(b, w6x14(d & 63), a));
     }},
    {"fillRectX8R8G8B8", fillRectX8R8G8B8, 4, false, false,
     [](uint32_t r, uint32_t g, uint32_t b, uint32_t, uint32_t) { return 0xFF000000u | r << 16 | g << 8 | b; }},
    {"fillRectX8R8G8B8AlphaTest", fillRectX8R8G8B8AlphaTest, 4, true, false,
     [](uint32_t r, uint32_t g, uint32_t b, uint32_t, uint32_t) { return 0xFF000000u | r << 16 | g << 8 | b; }},
    {"fillRectX8R8G8B8Blend", fillRectX8R8G8B8Blend, 4, true, true,
     [](uint32_t r, uint32_t g, uint32_t b, uint32_t a, uint32_t d) {
         return 0xFF000000u | mix(r, (d >> 16) & 255, a) << 16 | mix(g, (d >> 8) & 255, a) << 8 | mix(b, d & 255, a);
     }},
    {"fillRectX8R8G8B8NoAlpha", fillRectX8R8G8B8NoAlpha, 4, false, false,
     [](uint32_t r, uint32_t g, uint32_t b, uint32_t, uint32_t) { return r << 16 | g << 8 | b; }},
};

TEST(FillTest, EveryFillMatchesThePerPixelLoop)
{
    // The fixed seed repeats the same cases on every run of a build. An added or removed draw
    // shifts all the cases after it.
    std::mt19937 rng(77);
    const uint32_t alphas[] = {0, 1, 128, 255};
    for (const FillRoutine& r : routines) {
        SCOPED_TRACE(r.name);
        for (int iteration = 0; iteration < 300; ++iteration) {
            // The first 150 rounds cycle through widths 0 to 4, where a fill has little or no room
            // for wide steps; later ones go up to 99. Every seventh round has height 0.
            const int width = iteration < 150 ? iteration % 5 : static_cast<int>(rng() % 100);
            const int height = iteration % 7 == 0 ? 0 : 1 + static_cast<int>(rng() % 4);
            const int pitch = (width + static_cast<int>(rng() % 4)) * r.bytes * (rng() % 3 == 0 ? -1 : 1);
            // A 16-bit row may start 2 bytes off, which covers fills that begin between 4-byte
            // boundaries.
            const int misalign = r.bytes == 2 ? 2 * static_cast<int>(rng() % 2) : 0;
            const uint32_t argb = (alphas[rng() % 4] << 24) | (rng() & 0xFFFFFF);
            Canvas dst(width, height, r.bytes, pitch, misalign, rng());
            Canvas expected = dst;
            const uint32_t a = argb >> 24;
            // With alpha 0 an alpha-testing routine must leave the canvas alone. For the blends
            // this is more than a shortcut, since mix would turn an old channel of 255 into 254.
            if (!(r.alphaTest && a == 0)) {
                for (int y = 0; y < height; ++y) {
                    for (int x = 0; x < width; ++x) {
                        expected.set(x, y,
                                     r.pixel((argb >> 16) & 255, (argb >> 8) & 255, argb & 255, a, expected.get(x, y)));
                    }
                }
            }
            FillParams p{};
            p.dstPitch = dst.pitch();
            p.dst = dst.at(0, 0);
            p.colorFormat = TeskFormat_A8R8G8B8;
            p.color = &argb;
            p.width = width;
            p.height = height;
            r.routine(&p);
            ASSERT_EQ(dst.firstDifference(expected), -1)
                << "width " << width << " height " << height << " pitch " << pitch << " misalign " << misalign
                << " colour " << std::hex << argb;
        }
    }
}

uint16_t fillOne(BlitRoutine routine, TeskFormat format, const void* color, uint16_t under)
{
    Canvas canvas(1, 1, 2, 2, 0, 1);
    canvas.set(0, 0, under);
    FillParams p{};
    p.dstPitch = canvas.pitch();
    p.dst = canvas.at(0, 0);
    p.colorFormat = format;
    p.color = color;
    p.width = 1;
    p.height = 1;
    routine(&p);
    return static_cast<uint16_t>(canvas.get(0, 0));
}

TEST(FillTest, ColourValues)
{
    const uint32_t green = 0xFF00FF00, redAlpha0 = 0x00FF0000, redAlpha1 = 0x01FF0000, halfWhite = 0x80FFFFFF;
    EXPECT_EQ(fillOne(fillRectR5G6B5, TeskFormat_A8R8G8B8, &green, 0), 0x07E0);
    EXPECT_EQ(fillOne(fillRectR5G6B5AlphaTest, TeskFormat_A8R8G8B8, &redAlpha0, 0x1234), 0x1234);
    EXPECT_EQ(fillOne(fillRectR5G6B5AlphaTest, TeskFormat_A8R8G8B8, &redAlpha1, 0x1234), 0xF800);
    // Each channel mixes to 255 * 128 >> 8 = 127, which packs as 15, 31, 15, or 0x7BEF.
    EXPECT_EQ(fillOne(fillRectR5G6B5Blend, TeskFormat_A8R8G8B8, &halfWhite, 0), 0x7BEF);
    EXPECT_EQ(fillOne(fillRectR5G6B5Blend, TeskFormat_A8R8G8B8, &redAlpha0, 0x1234), 0x1234);
    // The surface clear hands over a Color: opaque white fills with 0xFFFF.
    Color white;
    white.setBytes(255, 255, 255, 255);
    EXPECT_EQ(fillOne(fillRectR5G6B5, TeskFormat_ARGB_fixed, &white, 0), 0xFFFF);
    // A colour format the conversion does not know gives the zero word: black, alpha 0.
    EXPECT_EQ(fillOne(fillRectR5G6B5, TeskFormat_L8, &green, 0x1234), 0x0000);
    // The zero word has alpha 0, so the alpha test skips the fill and the old pixel stays.
    EXPECT_EQ(fillOne(fillRectR5G6B5AlphaTest, TeskFormat_L8, &green, 0x1234), 0x1234);
}

}  // namespace
