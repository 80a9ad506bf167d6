/*
 * Compares the library's copy routines with a slow per-pixel model. Each table entry pairs a
 * routine with a rule that says what one source pixel does to one destination pixel; referenceCopy
 * applies the rule to one canvas while the routine runs on an identical one, and the two must end
 * up equal. The model has its own channel arithmetic, so an error in the library's cannot hide in
 * both. Smaller tests with fixed numbers cover flips, overlapping rows, keys, alpha values and the
 * start offset.
 */
#include "surface/Blitters.h"

#include "tests/surface/Canvas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

// Channel arithmetic written out from the format definitions, independent of the library's.
uint32_t w5(uint32_t c) { return ((c << 3) | (c >> 2)) & 0xFF; }
// Six bits to eight by placing the top three bits underneath: 63 gives 252 | 7 = 255, and 32 gives
// 128 | 4 = 132. The blends depend on this exact widening, so a rounder formula would break the
// comparison.
uint32_t w6(uint32_t c) { return ((c << 2) | (c >> 3)) & 0xFF; }
// Repeats the two low bits instead of the high ones: 63 gives 255, 32 gives 128 and 1 gives 5.
uint32_t w6x14(uint32_t c) { return ((c << 2) | (c & 3)) & 0xFF; }
// Drops the low bits without rounding, so 248 to 255 all become 31 in red. Magenta, 255, 0, 255,
// packs to 0xF81F, the key value of the 16-bit rules.
uint32_t p565(uint32_t r, uint32_t g, uint32_t b) { return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3); }
// Three 6-bit channels in the low 18 bits. Magenta gives 63 << 12 | 63 = 0x3F03F, the key value
// the X14 rules compare with.
uint32_t pX14(uint32_t r, uint32_t g, uint32_t b) { return ((r >> 2) << 12) | ((g >> 2) << 6) | (b >> 2); }
uint32_t pX8(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | (r << 16) | (g << 8) | b; }
// Divides by 256 although the weights add up to 255, so results fall slightly low: white over
// white gives 255 * 255 >> 8 = 254 at all alpha values.
uint32_t mix(uint32_t s, uint32_t d, uint32_t a) { return ((s * a + d * (255 - a)) >> 8) & 0xFF; }

struct Rgb {
    uint32_t r, g, b;
};
Rgb of565(uint32_t v) { return {w5((v >> 11) & 31), w6((v >> 5) & 63), w5(v & 31)}; }
Rgb of1555(uint32_t v) { return {w5((v >> 10) & 31), w5((v >> 5) & 31), w5(v & 31)}; }
// Multiplying by 17 repeats the nibble, so 15 becomes 255 and 8 becomes 136.
Rgb of4444(uint32_t v) { return {((v >> 8) & 15) * 17, ((v >> 4) & 15) * 17, (v & 15) * 17}; }
Rgb ofX14(uint32_t v) { return {w6x14((v >> 12) & 63), w6x14((v >> 6) & 63), w6x14(v & 63)}; }
Rgb of8888(uint32_t v) { return {(v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF}; }

// Widens the destination to 8 bits, mixes, then packs again. White over black at alpha 128 gives
// 127 per channel, which packs to 15, 31 and 15, or 0x7BEF.
uint32_t blend565(Rgb s, uint32_t d, uint32_t a)
{
    const Rgb o = of565(d);
    return p565(mix(s.r, o.r, a), mix(s.g, o.g, a), mix(s.b, o.b, a));
}
uint32_t blendX14(Rgb s, uint32_t d, uint32_t a)
{
    const Rgb o = ofX14(d);
    return pX14(mix(s.r, o.r, a), mix(s.g, o.g, a), mix(s.b, o.b, a));
}
uint32_t blendX8(Rgb s, uint32_t d, uint32_t a)
{
    const Rgb o = of8888(d);
    return pX8(mix(s.r, o.r, a), mix(s.g, o.g, a), mix(s.b, o.b, a));
}

// Compares the colour only, so a key entry counts whatever its alpha byte holds.
bool keyEntry(uint32_t e) { return (e & 0xFFFFFF) == 0xFF00FF; }

// One destination pixel from one source pixel: false leaves the destination as it was.
using PixelRule =
    std::function<bool(uint32_t src, const uint32_t* palette, uint32_t alpha, uint32_t dst, uint32_t* out)>;

// One routine under test with its pixel sizes and its rule. The sizes decide how the canvases are
// laid out, so a wrong one makes routine and model read different pixels.
struct CopyRoutine {
    const char* name;
    BlitRoutine routine;
    int srcBytes;
    int dstBytes;
    bool constantAlpha;  // writes nothing at alpha 0
    PixelRule rule;
};

// Builds a table entry, with the function's name as text for failure messages. The casts to void
// quiet warnings in rules that ignore an argument. Braces do not shield commas from the
// preprocessor, so a rule body may use commas only inside parentheses.
#define ROUTINE(fn, sb, db, ca, body)                                                     \
    CopyRoutine                                                                           \
    {                                                                                     \
#fn, fn, sb, db, ca,                                                                    \
            [](uint32_t s, const uint32_t* pal, uint32_t a, uint32_t d, uint32_t* out) -> bool { \
                (void)pal;                                                                      \
                (void)a;                                                                        \
                (void)d;                                                                        \
                body                                                                            \
            } \
    }

// Built on the first call and shared afterwards. A routine added here is picked up by the
// randomized test without further work. Rules may set *out even when they return false, since the
// caller then ignores it.
const std::vector<CopyRoutine>& copyRoutines()
{
    static const std::vector<CopyRoutine> routines = {
        ROUTINE(blitR5G6B5, 2, 2, false,
                {
                    *out = s;
                    return true;
                }),
        ROUTINE(blitR5G6B5Duplicate, 2, 2, false,
                {
                    *out = s;
                    return true;
                }),
        ROUTINE(blit16PerPixel, 2, 2, false,
                {
                    *out = s;
                    return true;
                }),
        ROUTINE(blit16PerPixelDuplicate, 2, 2, false,
                {
                    *out = s;
                    return true;
                }),
        ROUTINE(blit32, 4, 4, false,
                {
                    *out = s;
                    return true;
                }),
        ROUTINE(blit32Duplicate, 4, 4, false,
                {
                    *out = s;
                    return true;
                }),
        ROUTINE(blitR5G6B5Keyed, 2, 2, false,
                {
                    *out = s;
                    return s != 0xF81F;
                }),
        ROUTINE(blitR5G6B5KeyedAlpha, 2, 2, true,
                {
                    *out = blend565(of565(s), d, a);
                    return s != 0xF81F;
                }),
        ROUTINE(blitP256ToR5G6B5, 1, 2, false,
                {
                    const Rgb c = of8888(pal[s]);
                    *out = p565(c.r, c.g, c.b);
                    return true;
                }),
        ROUTINE(blitP256A8R8G8B8ToR5G6B5, 1, 2, false,
                {
                    const Rgb c = of8888(pal[s]);
                    *out = p565(c.r, c.g, c.b);
                    return true;
                }),
        ROUTINE(blitP256ToR5G6B5Keyed, 1, 2, false,
                {
                    const Rgb c = of8888(pal[s]);
                    *out = p565(c.r, c.g, c.b);
                    return !keyEntry(pal[s]);
                }),
        ROUTINE(blitP256ToR5G6B5KeyedAlpha, 1, 2, true,
                {
                    *out = blend565(of8888(pal[s]), d, a);
                    return !keyEntry(pal[s]);
                }),
        ROUTINE(blitP256ToR5G6B5Alpha, 1, 2, true,
                {
                    *out = blend565(of8888(pal[s]), d, a);
                    return true;
                }),
        ROUTINE(blitP256A8R8G8B8ToR5G6B5AlphaTest, 1, 2, false,
                {
                    const Rgb c = of8888(pal[s]);
                    *out = p565(c.r, c.g, c.b);
                    return (pal[s] >> 24) != 0;
                }),
        ROUTINE(blitP256A8R8G8B8ToR5G6B5Blend, 1, 2, false,
                {
                    *out = blend565(of8888(pal[s]), d, pal[s] >> 24);
                    return (pal[s] >> 24) != 0;
                }),
        ROUTINE(blitA1R5G5B5ToR5G6B5, 2, 2, false,
                {
                    const Rgb c = of1555(s);
                    *out = p565(c.r, c.g, c.b);
                    return (s & 0x8000) != 0;
                }),
        ROUTINE(blitA4R4G4B4ToR5G6B5Blend, 2, 2, false,
                {
                    *out = blend565(of4444(s), d, (s >> 12) * 17);
                    return (s >> 12) != 0;
                }),
        ROUTINE(blitR5G6B5ToX8R8G8B8, 2, 4, false,
                {
                    const Rgb c = of565(s);
                    *out = pX8(c.r, c.g, c.b);
                    return true;
                }),
        ROUTINE(blitR8G8B8ToX8R8G8B8, 3, 4, false,
                {
                    *out = pX8((s >> 16) & 0xFF, (s >> 8) & 0xFF, s & 0xFF);
                    return true;
                }),
        ROUTINE(blitX14R6G6B6Keyed, 4, 4, false,
                {
                    *out = s;
                    return (s & 0x3FFFF) != 0x3F03F;
                }),
        ROUTINE(blitX14R6G6B6KeyedAlpha, 4, 4, true,
                {
                    *out = blendX14(ofX14(s), d, a);
                    return (s & 0x3FFFF) != 0x3F03F;
                }),
        ROUTINE(blitX8R8G8B8Keyed, 4, 4, false,
                {
                    *out = s;
                    return (s & 0xFFFFFF) != 0xFF00FF;
                }),
        ROUTINE(blitX8R8G8B8KeyedAlpha, 4, 4, true,
                {
                    *out = blendX8(of8888(s), d, a);
                    return (s & 0xFFFFFF) != 0xFF00FF;
                }),
        ROUTINE(blitP256ToX14R6G6B6, 1, 4, false,
                {
                    const Rgb c = of8888(pal[s]);
                    *out = pX14(c.r, c.g, c.b);
                    return true;
                }),
        ROUTINE(blitP256ToX14R6G6B6Keyed, 1, 4, false,
                {
                    const Rgb c = of8888(pal[s]);
                    *out = pX14(c.r, c.g, c.b);
                    return !keyEntry(pal[s]);
                }),
        ROUTINE(blitP256ToX14R6G6B6KeyedAlpha, 1, 4, true,
                {
                    *out = blendX14(of8888(pal[s]), d, a);
                    return !keyEntry(pal[s]);
                }),
        ROUTINE(blitP256ToX8R8G8B8, 1, 4, false,
                {
                    const Rgb c = of8888(pal[s]);
                    *out = pX8(c.r, c.g, c.b);
                    return true;
                }),
        ROUTINE(blitP256ToX8R8G8B8Keyed, 1, 4, false,
                {
                    const Rgb c = of8888(pal[s]);
                    *out = pX8(c.r, c.g, c.b);
                    return !keyEntry(pal[s]);
                }),
        ROUTINE(blitP256ToX8R8G8B8KeyedAlpha, 1, 4, true,
                {
                    *out = blendX8(of8888(pal[s]), d, a);
                    return !keyEntry(pal[s]);
                }),
    };
    return routines;
}

#undef ROUTINE

// The plain per-pixel loop every copy must match: destination (x, y) takes the source pixel
// mirrored along the flipped axes.
void referenceCopy(const CopyRoutine& r, const Canvas& src, Canvas& dst, const uint32_t* palette, int width, int height,
                   bool flipX, bool flipY, uint32_t alpha)
{
    // Needed because the blend at alpha 0 is not neutral: a 5-bit channel of 1 widens to 8, mixes
    // to 8 * 255 >> 8 = 7 and packs back to 0. The routines marked constantAlpha must leave the
    // destination alone instead.
    if (r.constantAlpha && alpha == 0) {
        return;
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t s = src.get(flipX ? width - 1 - x : x, flipY ? height - 1 - y : y);
            uint32_t out = 0;
            // The rule gets the destination pixel as it was before the write, which the blends
            // need.
            if (r.rule(s, palette, alpha, dst.get(x, y), &out)) {
                dst.set(x, y, out);
            }
        }
    }
}

// Describes a copy of the whole source to the destination's top left corner. The pointers name row
// 0, so a negative pitch leads to rows at lower addresses.
BlitParams paramsFor(const Canvas& src, Canvas& dst, const uint32_t* palette, int width, int height, bool flipX,
                     bool flipY, uint32_t alpha)
{
    BlitParams p{};
    p.srcPitch = src.pitch();
    p.src = src.at(0, 0);
    p.palette = palette;
    p.dstPitch = dst.pitch();
    p.dst = dst.at(0, 0);
    p.width = width;
    p.height = height;
    p.flipX = flipX ? 1 : 0;
    p.flipY = flipY ? 1 : 0;
    p.alpha = static_cast<uint8_t>(alpha);
    return p;
}

// Source pixels with plenty of key values among random ones; with runs, in runs of key pixels
// and of other pixels up to 40 long (terrain-like rows, whose groups are all key or none).
void fillSource(Canvas& src, int bytes, std::mt19937& rng, bool runs = false)
{
    for (int y = 0; y < src.height(); ++y) {
        int left = 0;
        bool keyRun = false;
        for (int x = 0; x < src.width(); ++x) {
            // Without runs the counter is never touched, and the condition below draws each pixel
            // on its own, with a key about one time in four.
            if (runs && left-- <= 0) {
                left = static_cast<int>(rng() % 41);
                keyRun = !keyRun;
            }
            uint32_t v = rng();
            if (runs ? keyRun : rng() % 4 == 0) {
                // Four-byte sources serve both the X8 and the X14 routines, so half of their keys
                // take each form, with random or set bits above that must be ignored. One-byte
                // sources get their keys through the palette instead.
                v = bytes == 2 ? 0xF81Fu
                               : (v & 0xFF000000u) | (bytes == 4 && rng() % 2 ? 0xFF00FFu : 0xFFFC0000u | 0x3F03Fu);
            }
            // Cuts the value to the pixel size. Four bytes are handled apart because shifting a
            // 32-bit number by 32 is undefined.
            src.set(x, y, bytes == 4 ? v : v & ((1u << (8 * bytes)) - 1));
        }
    }
}

// Key colours and zero alpha are drawn separately, so some entries have both. That tells routines
// that test the colour from those that test the alpha byte.
std::vector<uint32_t> randomPalette(std::mt19937& rng)
{
    std::vector<uint32_t> palette(256);
    for (uint32_t& e : palette) {
        e = rng();
        if (rng() % 4 == 0) {
            e = (e & 0xFF000000u) | 0xFF00FFu;  // key entry with any alpha byte
        }
        if (rng() % 8 == 0) {
            e &= 0x00FFFFFFu;  // alpha 0 for the alpha-testing members
        }
    }
    return palette;
}

TEST(CopyTest, EveryRoutineMatchesThePerPixelLoop)
{
    // A fixed seed repeats the same run, so a failing iteration can be found again.
    std::mt19937 rng(20261219);
    // The two ends, their neighbours and the middle, where rounding and the rule for alpha 0 show.
    const uint32_t alphas[] = {0, 1, 128, 254, 255};
    for (const CopyRoutine& r : copyRoutines()) {
        SCOPED_TRACE(r.name);
        for (int iteration = 0; iteration < 400; ++iteration) {
            // Widths 0-3, then short rows, then rows longer than the routines' row buffers.
            const int width = iteration < 200   ? iteration % 4
                              : iteration < 380 ? static_cast<int>(rng() % 40)
                                                : 100 + static_cast<int>(rng() % 200);
            // Every fifth iteration has no rows at all, and nothing may be written then.
            const int height = iteration % 5 == 0 ? 0 : 1 + static_cast<int>(rng() % 4);
            // The two low bits of the counter go through all four flip combinations in four
            // iterations.
            const bool flipX = (iteration & 1) != 0;
            const bool flipY = (iteration & 2) != 0;
            // Odd pixel pitches make successive 16-bit rows alternate between both alignments.
            const int srcPitch = (width + static_cast<int>(rng() % 4)) * r.srcBytes * (rng() % 3 == 0 ? -1 : 1);
            // Rows may have up to three spare pixels after them, and about a third of the pitches
            // are negative, so rows run upwards in memory.
            const int dstPitch = (width + static_cast<int>(rng() % 4)) * r.dstBytes * (rng() % 3 == 0 ? -1 : 1);
            // Two-byte pixels are moved by 0 or 2 bytes, which keeps them on their own alignment
            // but may put them off a 4-byte one. Other source sizes may start at any of four byte
            // offsets.
            const int srcMisalign = r.srcBytes == 2 ? 2 * static_cast<int>(rng() % 2) : static_cast<int>(rng() % 4);
            const int dstMisalign = r.dstBytes == 2 ? 2 * static_cast<int>(rng() % 2) : 0;
            const uint32_t alpha = alphas[rng() % 5];
            const uint32_t seed = rng();

            Canvas src(width, height, r.srcBytes, srcPitch, srcMisalign, seed, 0);
            fillSource(src, r.srcBytes, rng, iteration % 3 == 0);
            const std::vector<uint32_t> palette = randomPalette(rng);
            Canvas dst(width, height, r.dstBytes, dstPitch, dstMisalign, seed + 1);
            // Copied before either side runs, so both start from the same bytes and a pixel that
            // should be skipped must keep its old value in both.
            Canvas expected = dst;
            referenceCopy(r, src, expected, palette.data(), width, height, flipX, flipY, alpha);

            BlitParams p = paramsFor(src, dst, palette.data(), width, height, flipX, flipY, alpha);
            r.routine(&p);
            ASSERT_EQ(dst.firstDifference(expected), -1)
                << "width " << width << " height " << height << " flip " << flipX << flipY << " pitches " << srcPitch
                << "/" << dstPitch << " misalign " << srcMisalign << "/" << dstMisalign << " alpha " << alpha;
        }
    }
}

// A 3 by 2 source with distinct pixels, copied by blitR5G6B5 under each flip.
TEST(CopyTest, FlipsMirrorTheSource)
{
    const uint16_t source[2][3] = {{1, 2, 3}, {4, 5, 6}};
    const struct {
        bool flipX, flipY;
        uint16_t expected[2][3];
    } cases[] = {
        {false, false, {{1, 2, 3}, {4, 5, 6}}},
        {true, false, {{3, 2, 1}, {6, 5, 4}}},
        {false, true, {{4, 5, 6}, {1, 2, 3}}},
        {true, true, {{6, 5, 4}, {3, 2, 1}}},
    };
    for (const auto& tc : cases) {
        Canvas src(3, 2, 2, 6, 2, 1, 0);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                src.set(x, y, source[y][x]);
            }
        }
        // The source values 1 to 6 are far from the key 0xF81F, so the keyed routine must give the
        // same picture as the plain ones.
        for (BlitRoutine routine : {blitR5G6B5, blitR5G6B5Keyed, blit16PerPixel}) {
            Canvas dst(3, 2, 2, 6, 0, 2);
            BlitParams p = paramsFor(src, dst, nullptr, 3, 2, tc.flipX, tc.flipY, 255);
            routine(&p);
            for (int y = 0; y < 2; ++y) {
                for (int x = 0; x < 3; ++x) {
                    EXPECT_EQ(dst.get(x, y), tc.expected[y][x]) << tc.flipX << tc.flipY << x << y;
                }
            }
        }
    }
}

// Rows without gaps copied within one block: apart, moved as one block; overlapping, row after
// row in order, as the copy always did (a block moved down by a row repeats its first row).
TEST(CopyTest, GaplessRowsOfOneBlockAreCopiedRowAfterRow)
{
    // Shifts count rows of three pixels. By 1 or -1 the four rows overlap their target; by 4 or -4
    // the two blocks only touch.
    for (const int shift : {1, -1, 4, -4}) {
        SCOPED_TRACE(shift);
        std::vector<uint16_t> pixels(3 * 8);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint16_t>(100 + i);
        std::vector<uint16_t> expected = pixels;
        // Keeps both blocks within the eight rows: a shift of -4 reads from row 4 and writes from
        // row 0.
        const int from = shift > 0 ? 0 : -shift;
        const int to = from + shift;
        const int rows = 4;
        // With shift 1, row 0 is written to row 1, which is then the source for row 2, so rows 1
        // to 4 all end as row 0. With shift -1 each row is read before it is overwritten and the
        // block moves up intact.
        for (int y = 0; y < rows; ++y)  // the row-by-row model, in the copy's order
            std::memmove(&expected[3 * (to + y)], &expected[3 * (from + y)], 6);
        BlitParams p{};
        p.srcPitch = 6;
        p.src = &pixels[3 * from];
        p.dstPitch = 6;
        p.dst = &pixels[3 * to];
        p.width = 3;
        p.height = rows;
        blitR5G6B5(&p);
        EXPECT_EQ(expected, pixels);
    }
}

// The alpha 255 case gives 254 per channel for white, which still packs to 0xFFFF. In the X14 case
// 0xFFFFF03F matches the key because only its low 18 bits, 0x3F03F, are compared.
TEST(CopyTest, KeysAndConstantAlphaValues)
{
    // One row of source pixels over a known destination; each case names its expected row.
    const struct {
        const char* what;
        BlitRoutine routine;
        int srcBytes, dstBytes;
        uint32_t src[3];
        uint32_t dst;
        uint8_t alpha;
        uint32_t expected[3];
    } cases[] = {
        {"key skipped, near key copied",
         blitR5G6B5Keyed,
         2,
         2,
         {0xF81F, 0xF81E, 0x1234},
         0xAAAA,
         0,
         {0xAAAA, 0xF81E, 0x1234}},
        {"white at alpha 128 over black",
         blitR5G6B5KeyedAlpha,
         2,
         2,
         {0xFFFF, 0xF81F, 0xFFFF},
         0,
         128,
         {0x7BEF, 0, 0x7BEF}},
        {"alpha 255 loses one step",
         blitR5G6B5KeyedAlpha,
         2,
         2,
         {0xFFFF, 0x0000, 0x8410},
         0xFFFF,
         255,
         {p565(254, 254, 254), p565(0, 0, 0) | 0, blend565(of565(0x8410), 0xFFFF, 255)}},
        {"alpha 0 writes nothing",
         blitR5G6B5KeyedAlpha,
         2,
         2,
         {0xFFFF, 0x1234, 0},
         0x5555,
         0,
         {0x5555, 0x5555, 0x5555}},
        {"X8 key ignores the top byte",
         blitX8R8G8B8Keyed,
         4,
         4,
         {0x12FF00FE, 0x00FF00FF, 0xABFF00FF},
         0x01020304,
         0,
         {0x12FF00FE, 0x01020304, 0x01020304}},
        {"X14 key ignores the top bits",
         blitX14R6G6B6Keyed,
         4,
         4,
         {0xFFFFF03F, 0x0003F03F, 0x0003F03E},
         7,
         0,
         {7, 7, 0x0003F03E}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        Canvas src(3, 1, tc.srcBytes, 3 * tc.srcBytes, 0, 3, 0);
        Canvas dst(3, 1, tc.dstBytes, 3 * tc.dstBytes, 0, 4);
        for (int x = 0; x < 3; ++x) {
            src.set(x, 0, tc.src[x]);
            // The whole destination row starts with one known value, so an untouched pixel can be
            // told from a written one.
            dst.set(x, 0, tc.dst);
        }
        BlitParams p = paramsFor(src, dst, nullptr, 3, 1, false, false, tc.alpha);
        tc.routine(&p);
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(dst.get(x, 0), tc.expected[x]) << x;
        }
    }
}

// Indices 1 and 2 are the key with different alpha bytes and must both be skipped. Index 4 differs
// in blue by one and has alpha 0, yet is copied, since this routine looks at the colour alone.
TEST(CopyTest, PaletteKeysIgnoreTheAlphaByte)
{
    std::vector<uint32_t> palette(256, 0);
    palette[1] = 0x00FF00FF;
    palette[2] = 0x80FF00FF;
    palette[3] = 0xFFFF0000;
    palette[4] = 0x00FF00FE;
    Canvas src(4, 1, 1, 4, 1, 5, 0);
    for (int x = 0; x < 4; ++x) {
        src.set(x, 0, static_cast<uint32_t>(x + 1));
    }
    Canvas dst(4, 1, 2, 8, 2, 6);
    for (int x = 0; x < 4; ++x) {
        dst.set(x, 0, 0x1111);
    }
    BlitParams p = paramsFor(src, dst, palette.data(), 4, 1, false, false, 0);
    blitP256ToR5G6B5Keyed(&p);
    EXPECT_EQ(dst.get(0, 0), 0x1111u);
    EXPECT_EQ(dst.get(1, 0), 0x1111u);
    EXPECT_EQ(dst.get(2, 0), 0xF800u);
    // Packs to 0xF81F, the 16-bit key itself. The key is therefore tested on the palette entry,
    // before the colour loses its low bits.
    EXPECT_EQ(dst.get(3, 0), p565(0xFF, 0x00, 0xFE));
}

// The offset is in bytes from row 0, pixel 0 to the first source pixel the copy reads. Without
// flips it is 0 and the steps are the pixel size and the pitch.
TEST(CopyTest, StartOffsetFollowsTheFlips)
{
    BlitParams p{};
    p.srcPitch = -30;
    p.width = 5;
    p.height = 4;
    intptr_t pixelStep = 0, rowStep = 0;
    EXPECT_EQ(blitStartOffset(2, p, &pixelStep, &rowStep), 0);
    EXPECT_EQ(pixelStep, 2);
    EXPECT_EQ(rowStep, -30);
    p.flipX = 1;
    p.flipY = 1;
    // Both flips start at the last pixel of the last row: 4 pixels of 3 bytes make 12, and 3 rows
    // of -30 make -90, so -78 in total. Both steps change sign, which turns the negative pitch
    // into a step of 30.
    EXPECT_EQ(blitStartOffset(3, p, &pixelStep, &rowStep), 3 * 4 - 30 * 3);
    EXPECT_EQ(pixelStep, -3);
    EXPECT_EQ(rowStep, 30);
}

}  // namespace
