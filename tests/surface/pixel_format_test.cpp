/*
 * Pins the exact values of the pixel format code: Color channels, the extractors for single
 * channels, conversion between formats and format names. A Color holds four 32-bit channels, in
 * which a byte is widened by 257 so that 255 becomes 0xFFFF, and going back to a byte clamps the
 * value first. The tests build on each other in that order, from channel to Color to converted
 * pixel. Formats without a conversion matter as much as the others here, since they give zero,
 * leave a Color alone or refuse the target, depending on the function called.
 */
#include "surface/PixelFormat.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

Color colorOf(TeskFormat format, const void* pixel)
{
    Color c;
    // The value -7 is one that no byte can widen to, so channels that fromPixel leaves untouched
    // can be recognised.
    c.set(-7, -7, -7, -7);
    return c.fromPixel(format, pixel);
}

void expectColor(const Color& c, int32_t a, int32_t r, int32_t g, int32_t b)
{
    EXPECT_EQ(c.alpha, a);
    EXPECT_EQ(c.red, r);
    EXPECT_EQ(c.green, g);
    EXPECT_EQ(c.blue, b);
}

TEST(ColorTest, SetBytesWidensEachByteBy257)
{
    Color c;
    // The arguments are in the order alpha, red, green, blue. Widening by 257 repeats the byte:
    // 128 * 257 = 0x8080.
    c.setBytes(255, 255, 0, 128);
    expectColor(c, 0xFFFF, 0xFFFF, 0, 128 * 257);
    c.setBytes(0x1FF, -1, 0x100, 0x80);  // only the low 8 bits count
    expectColor(c, 0xFFFF, 0xFFFF, 0, 128 * 257);
}

TEST(ColorTest, ChannelByteClampsBelowZeroAndFromOneUp)
{
    // Inside the range the byte is the channel shifted right by 8, so 0xFF gives 0 and 0x8000
    // gives 128. 0x10000 shifted would be 256 and wrap to 0 as a byte, which is why values from
    // there on are held at 255.
    const struct {
        int32_t channel;
        uint8_t byte;
    } cases[] = {{-1, 0},       {INT32_MIN, 0}, {0xFF, 0},         {0x100, 1},
                 {0xFFFF, 255}, {0x10000, 255}, {0x7FFFFFFF, 255}, {0x8000, 128}};
    for (const auto& tc : cases) {
        Color c;
        c.set(tc.channel, tc.channel, tc.channel, tc.channel);
        EXPECT_EQ(c.alphaByte(), tc.byte) << tc.channel;
        EXPECT_EQ(c.redByte(), tc.byte) << tc.channel;
        EXPECT_EQ(c.greenByte(), tc.byte) << tc.channel;
        EXPECT_EQ(c.blueByte(), tc.byte) << tc.channel;
    }
}

TEST(ColorTest, EqualsComparesAllFourWords)
{
    Color a, b;
    a.set(1, 2, 3, 4);
    b.set(1, 2, 3, 4);
    EXPECT_TRUE(a.equals(b));
    b.blue = 5;
    EXPECT_FALSE(a.equals(b));
    // Bits above the low eight are dropped from red, green and blue, so 0x134 adds just 0x34 and
    // does not spill into alpha.
    EXPECT_EQ(packArgb32(0x12, 0x134, 0x156, 0x178), 0x12345678u);
}

TEST(ChannelTest, SixteenBitWidening)
{
    // Five-bit and six-bit channels are shifted up and their high bits fill the gap. Green 32
    // gives 132, which is (32 << 2) | (32 >> 3). Repeating only its top two bits would give 130,
    // so code that must match these values cannot use that form.
    const struct {
        uint16_t pixel;
        uint8_t r, g, b;
    } rgb565[] = {
        {0x0400, 0, 132, 0}, {0x07E0, 0, 255, 0},     {0xF81F, 255, 0, 255},
        {0x0000, 0, 0, 0},   {0xFFFF, 255, 255, 255}, {0x0821, 8, 4, 8},
    };
    for (const auto& tc : rgb565) {
        EXPECT_EQ(pixelRedR5G6B5(&tc.pixel), tc.r) << std::hex << tc.pixel;
        EXPECT_EQ(pixelGreenR5G6B5(&tc.pixel), tc.g) << std::hex << tc.pixel;
        EXPECT_EQ(pixelBlueR5G6B5(&tc.pixel), tc.b) << std::hex << tc.pixel;
    }
    // Each nibble is repeated, which is the same as multiplying by 17: 8 becomes 0x88.
    const uint16_t argb4 = 0x8F21;
    EXPECT_EQ(pixelAlphaA4R4G4B4(&argb4), 0x88);
    EXPECT_EQ(pixelRedA4R4G4B4(&argb4), 0xFF);
    EXPECT_EQ(pixelGreenA4R4G4B4(&argb4), 0x22);
    EXPECT_EQ(pixelBlueA4R4G4B4(&argb4), 0x11);
    const uint16_t argb1 = 0x7C1F;  // red and blue full, alpha clear
    EXPECT_EQ(pixelAlphaA1R5G5B5(&argb1), 0);
    EXPECT_EQ(pixelRedA1R5G5B5(&argb1), 255);
    EXPECT_EQ(pixelGreenA1R5G5B5(&argb1), 0);
    EXPECT_EQ(pixelBlueA1R5G5B5(&argb1), 255);
}

TEST(ChannelTest, X14R6G6B6RepeatsTheLowTwoBits)
{
    // The six bits move up by two and the low two bits are repeated below them: 1 gives 4 + 1 = 5
    // and 2 gives 8 + 2 = 10. 32 has zero low bits and therefore gives 128, not the 130 that its
    // high bits would add.
    const struct {
        uint32_t value;
        uint8_t byte;
    } cases[] = {{32, 128}, {63, 255}, {1, 5}, {0, 0}, {2, 10}};
    for (const auto& tc : cases) {
        // The fourteen unused bits are all set, so an extractor that forgot its mask would return
        // a wrong red.
        const uint32_t pixel = 0xFFFC0000u | (tc.value << 12) | (tc.value << 6) | tc.value;
        EXPECT_EQ(pixelRedX14R6G6B6(&pixel), tc.byte) << tc.value;
        EXPECT_EQ(pixelGreenX14R6G6B6(&pixel), tc.byte) << tc.value;
        EXPECT_EQ(pixelBlueX14R6G6B6(&pixel), tc.byte) << tc.value;
    }
}

TEST(ChannelTest, ExtractorsReadUnalignedPixels)
{
    // The words are little-endian: the bytes from offset 1 read as 0xF81F and those from offset 3
    // as 0x80112233. The 24-bit extractors use the first three bytes of the latter, stored blue,
    // green, red.
    uint8_t bytes[8] = {0x00, 0x1F, 0xF8, 0x33, 0x22, 0x11, 0x80, 0x00};
    EXPECT_EQ(pixelRedR5G6B5(bytes + 1), 255);  // 0xF81F at an odd address
    EXPECT_EQ(pixelBlueR5G6B5(bytes + 1), 255);
    EXPECT_EQ(pixelRedA8R8G8B8(bytes + 3), 0x11);
    EXPECT_EQ(pixelAlphaA8R8G8B8(bytes + 3), 0x80);
    EXPECT_EQ(pixelRedR8G8B8(bytes + 3), 0x11);
    EXPECT_EQ(pixelGreenR8G8B8(bytes + 3), 0x22);
    EXPECT_EQ(pixelBlueR8G8B8(bytes + 3), 0x33);
}

TEST(FromPixelTest, EveryFormatOfTheTable)
{
    const uint16_t a1White = 0xFFFF, a1Clear = 0x7FFF, a1Black = 0x8000;
    expectColor(colorOf(TeskFormat_A1R5G5B5, &a1White), 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
    // The single alpha bit becomes either 0 or 0xFFFF, and the colour is kept even when alpha is
    // 0.
    expectColor(colorOf(TeskFormat_A1R5G5B5, &a1Clear), 0, 0xFFFF, 0xFFFF, 0xFFFF);
    expectColor(colorOf(TeskFormat_A1R5G5B5, &a1Black), 0xFFFF, 0, 0, 0);

    const uint16_t magenta = 0xF81F;
    // Formats without an alpha channel give full alpha.
    expectColor(colorOf(TeskFormat_R5G6B5, &magenta), 0xFFFF, 0xFFFF, 0, 0xFFFF);
    const uint16_t argb4 = 0x1234;
    expectColor(colorOf(TeskFormat_A4R4G4B4, &argb4), 17 * 257, 34 * 257, 51 * 257, 68 * 257);
    const uint32_t x14 = (32u << 12) | (63u << 6) | 1u;
    expectColor(colorOf(TeskFormat_X14R6G6B6, &x14), 0xFFFF, 128 * 257, 0xFFFF, 5 * 257);
    const uint8_t bgr[3] = {0x10, 0x20, 0x30};
    expectColor(colorOf(TeskFormat_R8G8B8, bgr), 0xFFFF, 0x30 * 257, 0x20 * 257, 0x10 * 257);
    const uint32_t x8 = 0x00112233;
    expectColor(colorOf(TeskFormat_X8R8G8B8, &x8), 0xFFFF, 0x11 * 257, 0x22 * 257, 0x33 * 257);
    const uint32_t a8 = 0x44112233;
    expectColor(colorOf(TeskFormat_A8R8G8B8, &a8), 0x44 * 257, 0x11 * 257, 0x22 * 257, 0x33 * 257);
    // The fixed formats are taken word for word, so negative values and values above 0xFFFF are
    // neither clamped nor widened.
    const int32_t argbFixed[4] = {-5, 0x12345, 7, 0x10000};
    expectColor(colorOf(TeskFormat_ARGB_fixed, argbFixed), -5, 0x12345, 7, 0x10000);
    const int32_t rgbaFixed[4] = {1, 2, 3, 4};
    // Alpha is the last word in this format and has to move to the front.
    expectColor(colorOf(TeskFormat_RGBA_fixed, rgbaFixed), 4, 1, 2, 3);
    // A format that fromPixel does not handle leaves all four channels alone, so the marker values
    // are still there.
    expectColor(colorOf(TeskFormat_L8, &x8), -7, -7, -7, -7);
    expectColor(colorOf(TeskFormat_R4G4B4, &x8), -7, -7, -7, -7);
}

TEST(ConversionTest, ToR5G6B5)
{
    // Stored blue first: blue 0xFF keeps 31, and red 0x80 keeps 16, which is 0x8000 in place.
    const uint8_t bgr[3] = {0xFF, 0x00, 0x80};
    EXPECT_EQ(pixelToR5G6B5(TeskFormat_R8G8B8, bgr), 0x801F);
    const uint16_t same = 0x1234;
    EXPECT_EQ(pixelToR5G6B5(TeskFormat_R5G6B5, &same), 0x1234);
    const uint32_t x8 = 0xAAFF8040;  // top byte ignored
    EXPECT_EQ(pixelToR5G6B5(TeskFormat_X8R8G8B8, &x8), (0x1F << 11) | (0x20 << 5) | 0x08);
    EXPECT_EQ(pixelToR5G6B5(TeskFormat_A8R8G8B8, &x8), (0x1F << 11) | (0x20 << 5) | 0x08);
    const uint32_t x14 = 0x3FFFF;
    EXPECT_EQ(pixelToR5G6B5(TeskFormat_X14R6G6B6, &x14), 0xFFFF);
    // The channels are clamped to bytes before they are cut down: 0x10000 becomes 255 and then 31,
    // -1 becomes 0, and 0x8000 becomes 128 and then 16.
    const int32_t argbFixed[4] = {0, 0x10000, -1, 0x8000};
    EXPECT_EQ(pixelToR5G6B5(TeskFormat_ARGB_fixed, argbFixed), (0x1F << 11) | 0x10);
    const int32_t rgbaFixed[4] = {0x10000, -1, 0x8000, 0};
    EXPECT_EQ(pixelToR5G6B5(TeskFormat_RGBA_fixed, rgbaFixed), (0x1F << 11) | 0x10);
    const uint16_t a1 = 0xFFFF;
    // These two formats can be read into a Color but are not sources for this conversion, which
    // gives 0. A result of 0 can therefore mean black or an unhandled format.
    EXPECT_EQ(pixelToR5G6B5(TeskFormat_A1R5G5B5, &a1), 0);
    EXPECT_EQ(pixelToR5G6B5(TeskFormat_A4R4G4B4, &a1), 0);
}

TEST(ConversionTest, ToThirtyTwoBitWords)
{
    const uint32_t x8 = 0x12345678, a8 = 0x00ABCDEF;
    // A pixel already in the target format is passed through whole, so the unused byte may hold
    // something other than 0xFF.
    EXPECT_EQ(pixelToX8R8G8B8(TeskFormat_X8R8G8B8, &x8), 0x12345678u);  // top byte as it was
    EXPECT_EQ(pixelToX8R8G8B8(TeskFormat_A8R8G8B8, &a8), 0xFFABCDEFu);  // alpha replaced
    EXPECT_EQ(pixelToA8R8G8B8(TeskFormat_A8R8G8B8, &a8), 0x00ABCDEFu);
    EXPECT_EQ(pixelToA8R8G8B8(TeskFormat_X8R8G8B8, &x8), 0xFF345678u);
    const uint16_t white = 0xFFFF;
    EXPECT_EQ(pixelToX8R8G8B8(TeskFormat_R5G6B5, &white), 0xFFFFFFFFu);
    EXPECT_EQ(pixelToA8R8G8B8(TeskFormat_R5G6B5, &white), 0xFFFFFFFFu);
    EXPECT_EQ(pixelToA8R8G8B8(TeskFormat_A1R5G5B5, &white), 0u);
    EXPECT_EQ(pixelToA8R8G8B8(TeskFormat_A4R4G4B4, &white), 0u);
    EXPECT_EQ(pixelToX8R8G8B8(TeskFormat_A1R5G5B5, &white), 0u);
    const int32_t argbFixed[4] = {0x8000, 0x10000, 0, -1};
    EXPECT_EQ(pixelToA8R8G8B8(TeskFormat_ARGB_fixed, argbFixed), 0x80FF0000u);
    const int32_t rgbaFixed[4] = {0x10000, 0, -1, 0x4000};
    EXPECT_EQ(pixelToA8R8G8B8(TeskFormat_RGBA_fixed, rgbaFixed), 0x40FF0000u);
    const uint8_t bgr[3] = {1, 2, 3};
    EXPECT_EQ(pixelToA8R8G8B8(TeskFormat_R8G8B8, bgr), 0xFF030201u);
    const uint32_t depth = 0xCAFEBABE;
    EXPECT_EQ(pixelToZ32(TeskFormat_Z32, &depth), 0xCAFEBABEu);
    // Depth converts only from depth and colour only from colour. Crossing over gives 0 in both
    // directions.
    EXPECT_EQ(pixelToZ32(TeskFormat_X8R8G8B8, &depth), 0u);
    EXPECT_EQ(pixelToA8R8G8B8(TeskFormat_Z32, &depth), 0u);
}

TEST(ConversionTest, ConvertColorPixelWritesOnlySupportedTargets)
{
    const uint32_t a8 = 0x80FF0000;
    uint8_t dst[16];
    // The fill pattern shows how many bytes a conversion writes, and that a refused target writes
    // none.
    std::memset(dst, 0x5A, sizeof dst);
    EXPECT_FALSE(convertColorPixel(TeskFormat_A8R8G8B8, &a8, TeskFormat_R4G4B4, dst));
    EXPECT_FALSE(convertPixelToFormat(TeskFormat_A8R8G8B8, &a8, TeskFormat_A1R5G5B5, dst));
    for (uint8_t b : dst) {
        EXPECT_EQ(b, 0x5A);
    }

    ASSERT_TRUE(convertColorPixel(TeskFormat_A8R8G8B8, &a8, TeskFormat_R5G6B5, dst));
    uint16_t v16;
    std::memcpy(&v16, dst, 2);
    EXPECT_EQ(v16, 0xF800);
    // Only two bytes belong to a 16-bit target, so the third keeps its pattern.
    EXPECT_EQ(dst[2], 0x5A);

    ASSERT_TRUE(convertColorPixel(TeskFormat_A8R8G8B8, &a8, TeskFormat_X8R8G8B8, dst));
    uint32_t v32;
    std::memcpy(&v32, dst, 4);
    EXPECT_EQ(v32, 0xFFFF0000u);

    Color c;
    ASSERT_TRUE(convertColorPixel(TeskFormat_A8R8G8B8, &a8, TeskFormat_ARGB_fixed, &c));
    expectColor(c, 0x80 * 257, 0xFFFF, 0, 0);
    // An unknown source leaves the Color as it was.
    c.set(1, 2, 3, 4);
    // The result reports whether the target is supported and says nothing about the source, so
    // this call succeeds without changing the colour.
    ASSERT_TRUE(convertColorPixel(TeskFormat_L8, &a8, TeskFormat_ARGB_fixed, &c));
    expectColor(c, 1, 2, 3, 4);
}

TEST(ConversionTest, DepthPassesThroughConvertPixelToFormat)
{
    const uint32_t depth = 0x12345678;
    uint16_t v16 = 0;
    ASSERT_TRUE(convertPixelToFormat(TeskFormat_Z32, &depth, TeskFormat_R5G6B5, &v16));
    // The 16-bit target receives the upper half of the depth word, 0x12345678 >> 16. The wider
    // targets take the word unchanged, and the fixed format repeats it in all four words.
    EXPECT_EQ(v16, 0x1234);
    uint32_t v32 = 0;
    ASSERT_TRUE(convertPixelToFormat(TeskFormat_Z32, &depth, TeskFormat_A8R8G8B8, &v32));
    EXPECT_EQ(v32, 0x12345678u);
    ASSERT_TRUE(convertPixelToFormat(TeskFormat_Z32, &depth, TeskFormat_X8R8G8B8, &v32));
    EXPECT_EQ(v32, 0x12345678u);
    uint32_t words[4] = {};
    ASSERT_TRUE(convertPixelToFormat(TeskFormat_Z32, &depth, TeskFormat_ARGB_fixed, words));
    for (uint32_t w : words) {
        EXPECT_EQ(w, 0x12345678u);
    }
    // The plain conversion knows no depth.
    EXPECT_TRUE(convertColorPixel(TeskFormat_Z32, &depth, TeskFormat_R5G6B5, &v16));
    EXPECT_EQ(v16, 0);
}

TEST(FormatNameTest, NamesAndTheUnknownOnes)
{
    // Several formats that the conversions handle, such as X8R8G8B8 and RGBA_fixed, have no name
    // of their own here. The last case adds one bit to a named format to show that the whole value
    // has to match.
    const struct {
        TeskFormat format;
        const char* name;
    } cases[] = {
        {WUD_F_MATCH, "WUD_F_MATCH"},
        {TeskFormat_R4G4B4, "TeskFormat_R4G4B4"},
        {TeskFormat_R5G6B5, "TeskFormat_R5G6B5"},
        {TeskFormat_A1R5G5B5, "TeskFormat_A1R5G5B5"},
        {TeskFormat_A4R4G4B4, "TeskFormat_A4R4G4B4"},
        {TeskFormat_X14R6G6B6, "TeskFormat_X14R6G6B6"},
        {TeskFormat_R8G8B8, "TeskFormat_R8G8B8"},
        {TeskFormat_A8R8G8B8, "TeskFormat_A8R8G8B8"},
        {TeskFormat_ARGB_fixed, "TeskFormat_ARGB_fixed"},
        {TeskFormat_L8, "TeskFormat_L8"},
        {TeskFormat_A8, "TeskFormat_A8"},
        {TeskFormat_I8, "TeskFormat_I8"},
        {TeskFormat_A8L8, "TeskFormat_A8L8"},
        {TeskFormat_P256X8R8G8B8, "TeskFormat_P256X8R8G8B8"},
        {TeskFormat_P256A8R8G8B8, "TeskFormat_P256A8R8G8B8"},
        {TeskFormat_Z32, "TeskFormat_Z32"},
        {TeskFormat_X8R8G8B8, "TeskFormat_Unknown"},
        {TeskFormat_RGBA_fixed, "TeskFormat_Unknown"},
        {TeskFormat_P16X8R8G8B8, "TeskFormat_Unknown"},
        {TeskFormat_P16A8R8G8B8, "TeskFormat_Unknown"},
        {TeskFormat_S8, "TeskFormat_Unknown"},
        {TeskFormat_S32, "TeskFormat_Unknown"},
        {TeskFormat_R5G6B5 | 0x1000000, "TeskFormat_Unknown"},
    };
    for (const auto& tc : cases) {
        EXPECT_STREQ(teskFormatName(tc.format), tc.name) << std::hex << tc.format;
    }
}

}  // namespace
