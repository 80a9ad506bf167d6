// BMP decoding into a pixel buffer (through PixelBuffer::create with an image source) and the
// in-memory BmpReader, over files written by the test-side image writer.
#include "surface/BmpReader.h"

#include "core/base/Memory.h"
#include "core/streams/MemoryInputStream.h"
#include "surface/BlitterRegistry.h"
#include "surface/ImageSource.h"
#include "surface/PixelBuffer.h"
#include "surface/PixelDecoders.h"
#include "surface/PixelChannels.h"
#include "tools/writer/ImageWriter.h"
#include "tests/support/TestRoot.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The table a surface on an R5G6B5 display would give: palettised sources keep their format
// when keepPalette is set, keyed ones go to A1R5G5B5, the rest to R5G6B5.
ImageSource sourceFor(MemoryInputStream& stream, bool keepPalette, bool keyed)
{
    ImageSource s;
    s.stream = &stream;
    s.dataType = DataType_Bmp;
    s.hasKeyColor = keyed ? 1 : 0;
    // Set whether or not keying is wanted; hasKeyColor is what switches it on.
    s.keyColor = 0xFFFF00FF;
    const TeskFormat sources[] = {TeskFormat_R5G6B5,      TeskFormat_R8G8B8,       TeskFormat_P16X8R8G8B8,
                                  TeskFormat_P16A8R8G8B8, TeskFormat_P256X8R8G8B8, TeskFormat_P256A8R8G8B8};
    for (int i = 0; i < 6; ++i) {
        // Keeping the palette wins over keying: with both flags set a palettised source still maps
        // to its own format, which the palette alpha test relies on. With only keyed set it maps
        // to A1R5G5B5.
        const bool pal = teskIsPalettised(sources[i]);
        TeskFormat plane = keyed ? TeskFormat_A1R5G5B5 : TeskFormat_R5G6B5;
        if (pal && keepPalette)
            plane = sources[i];
        s.formatTable[i] = {sources[i], plane};
    }
    return s;
}

// Result of one decode. It owns the palette block and frees it on destruction, so a test can leave
// early through an ASSERT without extra cleanup.
struct Decoded {
    bool ok = false;
    PixelBuffer buffer;
    uint32_t* palette = nullptr;
    ~Decoded() { memFreeBlock(palette); }
    // Reads one pixel at the plane's own size, widened with zero bits, so the same call serves
    // 8-bit indices and 16-bit colours.
    uint32_t at(int x, int y) const
    {
        const uint8_t* p = buffer.pixels() + y * buffer.pitch() + x * int(teskBytesPerPixel(buffer.pixelFormat()));
        uint32_t v = 0;
        std::memcpy(&v, p, teskBytesPerPixel(buffer.pixelFormat()));
        return v;
    }
};

class BmpDecodeTest : public ::testing::Test {
protected:
    void SetUp() override { registerBlitters(); }

    // Runs one BMP from memory through PixelBuffer::create. Width and height of 0 accept the
    // file's size, and other values must equal it. The outcome lands in out.ok, so refusals can be
    // tested as well as successes.
    void decode(Decoded& out, const std::vector<uint8_t>& file, bool keepPalette = false, bool keyed = false,
                uint16_t width = 0, uint16_t height = 0, uint8_t transpose = 0)
    {
        // Lives only for this call, so the buffer must have taken all it needs from the stream by
        // the time create returns.
        MemoryInputStream stream;
        stream.setBuffer(file.data(), static_cast<uint32_t>(file.size()));
        ImageSource src = sourceFor(stream, keepPalette, keyed);
        src.transpose = transpose;
        out.ok = out.buffer.create(0, width, height, false, &out.palette, &src, PitchMode_Natural, 0, nullptr);
    }

    TestRoot myRoot;
};

// Builds a 24-bit image whose pixels all differ, so a swapped row or column shows up. The first
// pixel is 0x10305 * 37 = 0x256FB9 and the second is twice that, 0x4ADF72; the mask keeps products
// within 24 bits.
BmpImage rgbImage(int w, int h)
{
    BmpImage img;
    img.width = w;
    img.height = h;
    img.bitsPerPixel = 24;
    for (int i = 0; i < w * h; ++i)
        img.pixels.push_back(0x10305 * uint32_t(i + 1) * 37 & 0xFFFFFF);
    return img;
}

uint32_t to565(uint32_t rgb) { return pack565(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF); }

// Three 24-bit pixels take 9 bytes, padded to 12 in the file, while the plane's pitch is 3 * 2 =
// 6, so file padding must not reach the plane. Both storage orders must give the same upright
// picture.
TEST_F(BmpDecodeTest, TwentyFourBitRowsLandUprightBothStorageOrders)
{
    for (bool topDown : {false, true}) {
        BmpImage img = rgbImage(3, 2);
        img.topDown = topDown;
        Decoded d;
        decode(d, writeBmp(img));
        ASSERT_TRUE(d.ok) << topDown;
        EXPECT_EQ(d.buffer.pixelFormat(), TeskFormat_R5G6B5);
        EXPECT_EQ(d.buffer.width(), 3);
        EXPECT_EQ(d.buffer.height(), 2);
        EXPECT_EQ(d.buffer.pitch(), 6);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(d.at(x, y), to565(img.pixels[y * 3 + x])) << x << "," << y;
    }
}

// Five 4-bit pixels fill two and a half bytes, so the last nibble of the third byte is unused and
// must not become a pixel.
TEST_F(BmpDecodeTest, FourBitOddWidthKeepsIndicesInAnEightBitPlane)
{
    BmpImage img;
    img.width = 5;
    img.height = 3;
    img.bitsPerPixel = 4;
    // Greys in steps of 16: entry 3 is 0x00303030, with a zero top byte that decoding must turn
    // into 0xFF.
    for (uint32_t k = 0; k < 16; ++k)
        img.palette.push_back(0x00010101u * (k * 16));
    for (int i = 0; i < 15; ++i)
        img.pixels.push_back(uint32_t(i));
    Decoded d;
    decode(d, writeBmp(img), true);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.buffer.pixelFormat(), TeskFormat_P256X8R8G8B8);
    EXPECT_EQ(d.buffer.pitch(), 5);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(d.at(i % 5, i / 5), uint32_t(i));
    // The surface keeps a full palette: the image's 16 entries opaque, the rest zero.
    ASSERT_NE(d.palette, nullptr);
    EXPECT_EQ(d.palette[3], 0xFF303030u);
    EXPECT_EQ(d.palette[16], 0u);
    EXPECT_EQ(d.palette[255], 0u);
}

// Entries equal to the key in their low 24 bits get alpha 0 and the other entries read get alpha
// 255. With 16 colours in the file, entries 16 to 255 must stay zero and not be made opaque.
TEST_F(BmpDecodeTest, KeyingSetsPaletteAlphaOnlyOverTheEntriesRead)
{
    for (int used : {256, 16}) {
        BmpImage img;
        img.width = 2;
        img.height = 1;
        img.bitsPerPixel = 8;
        // Every third entry is the key with a stray 0x77 on top, which must neither hide the match
        // nor survive in the palette. Pixel 0 therefore uses a key entry and pixel 1 the colour
        // 0x123457.
        for (int k = 0; k < used; ++k)
            img.palette.push_back(k % 3 == 0 ? 0x77FF00FFu : 0x00123456u + k);
        img.pixels = {0, 1};
        // No keyed routine keeps indices; a test registration lets the palette be seen.
        BlitterRegistry::add(TeskFormat_P256X8R8G8B8, TeskFormat_P256X8R8G8B8, BlitKeyMode_SourceKey, 0, BlitBlend_None,
                             BlitKind_Decode, decodeP256ToP256);
        Decoded d;
        decode(d, writeBmp(img), true, true);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.buffer.pixelFormat(), TeskFormat_P256X8R8G8B8);
        for (int k = 0; k < 256; ++k) {
            uint32_t want = 0;
            if (k < used)
                want = k % 3 == 0 ? 0x00FF00FFu : 0xFF000000u | (0x00123456u + k);
            ASSERT_EQ(d.palette[k], want) << used << " " << k;
        }
        // Keyed into A1R5G5B5: the key pixel stays as the zeroed plane had it.
        Decoded e;
        decode(e, writeBmp(img), false, true);
        ASSERT_TRUE(e.ok);
        EXPECT_EQ(e.buffer.pixelFormat(), TeskFormat_A1R5G5B5);
        EXPECT_EQ(e.at(0, 0), 0u);
        // The channels of 0x123457 shift down to 2, 6 and 10, which with the alpha bit gives
        // 0x88CA.
        EXPECT_EQ(e.at(1, 0), 0x8000u | (0x12 >> 3) << 10 | (0x35 >> 3) << 5 | (0x57 >> 3));
    }
}

// The palette start moves with the info header's size. The gap of 6 bytes after the palette means
// the pixels must be found through the header's data offset, not by reading on from the last
// entry.
TEST_F(BmpDecodeTest, LongerInfoHeadersAreSkippedBeforeThePalette)
{
    BmpImage img;
    img.width = 3;
    img.height = 2;
    img.bitsPerPixel = 8;
    img.palette = {0x000000FF, 0x0000FF00, 0x00FF0000};
    img.pixels = {0, 1, 2, 2, 1, 0};
    img.gapBeforePixels = 6;
    for (uint32_t infoSize : {40u, 108u, 124u}) {
        img.infoSize = infoSize;
        Decoded d;
        decode(d, writeBmp(img));
        ASSERT_TRUE(d.ok) << infoSize;
        // Index 0 is pure blue, 1 green and 2 red, so a palette read from the wrong place would
        // show at once. Row 1 starts with index 2, hence red again.
        EXPECT_EQ(d.at(0, 0), 0x001Fu);
        EXPECT_EQ(d.at(1, 0), 0x07E0u);
        EXPECT_EQ(d.at(2, 0), 0xF800u);
        EXPECT_EQ(d.at(0, 1), 0xF800u);
    }
}

// A 30 by 10 image becomes a 10 by 30 plane. The uneven sides catch a transpose that swaps the
// pixels but not the sizes, or the other way round.
TEST_F(BmpDecodeTest, TransposeSwapsSidesAndAGivenSizeMustMatch)
{
    BmpImage img = rgbImage(30, 10);
    Decoded t;
    decode(t, writeBmp(img), false, false, 0, 0, 1);
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.buffer.width(), 10);
    EXPECT_EQ(t.buffer.height(), 30);
    // Transposed upright: plane (x, y) is image (y, x).
    EXPECT_EQ(t.at(3, 7), to565(img.pixels[3 * 30 + 7]));
    // The plane's last pixel is the image's last pixel, number 9 * 30 + 29 = 299.
    EXPECT_EQ(t.at(9, 29), to565(img.pixels[9 * 30 + 29]));

    Decoded same, wrong;
    decode(same, writeBmp(img), false, false, 30, 10);
    EXPECT_TRUE(same.ok);
    // One column too many is enough to fail, and a refused decode must leave no plane behind.
    decode(wrong, writeBmp(img), false, false, 31, 10);
    EXPECT_FALSE(wrong.ok);
    EXPECT_EQ(wrong.buffer.pixels(), nullptr);
}

// Missing pixel data is not an error: rows that were read keep their colours and the rest of the
// plane is zero.
TEST_F(BmpDecodeTest, ShortPixelDataDecodesWithZeros)
{
    BmpImage img = rgbImage(2, 2);
    // The headers take 14 + 40 = 54 bytes, and a row of two pixels takes 6 bytes padded to 8.
    // Pixel 2 of the image, the first of the bottom row, is therefore present while the top row is
    // not.
    img.truncateTo = 54 + 8;  // the first stored row (the bottom one) only
    Decoded d;
    decode(d, writeBmp(img));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.at(0, 1), to565(img.pixels[2]));
    EXPECT_EQ(d.at(0, 0), 0u);
}

// Starts from one small 8-bit image and changes a single property per case, so that a failing case
// names the check concerned.
TEST_F(BmpDecodeTest, MalformedOrUnhandledFilesAreRefused)
{
    auto pal8 = [] {
        BmpImage img;
        img.width = 4;
        img.height = 2;
        img.bitsPerPixel = 8;
        img.palette = {0x00112233, 0x00445566};
        img.pixels = {0, 1, 0, 1, 1, 0, 1, 0};
        return img;
    };
    struct Case {
        const char* name;
        BmpImage img;
    };
    std::vector<Case> cases;
    // Builds a fresh base image per call, so no change carries over into the next case.
    auto add = [&](const char* name, auto change) {
        BmpImage img = pal8();
        change(img);
        cases.push_back({name, img});
    };
    add("three-bit", [](BmpImage& i) { i.bitsPerPixel = 3; });
    add("one-bit", [](BmpImage& i) { i.bitsPerPixel = 1; });
    // The palette is cleared along with the depth because images of 16 bits and more store colours
    // directly.
    add("sixteen-bit", [](BmpImage& i) {
        i.bitsPerPixel = 16;
        i.palette.clear();
    });
    add("thirty-two-bit", [](BmpImage& i) {
        i.bitsPerPixel = 32;
        i.palette.clear();
    });
    // In the BMP header, compression 1 means run-length coded 8-bit rows and 3 means channel
    // masks.
    add("rle8", [](BmpImage& i) { i.compressionOverride = 1; });
    add("bitfields", [](BmpImage& i) { i.compressionOverride = 3; });
    add("signature", [](BmpImage& i) { i.signature[1] = 'A'; });
    add("file size 0", [](BmpImage& i) { i.fileSizeOverride = 0; });
    add("width 0", [](BmpImage& i) { i.widthOverride = 0; });
    // One more than the largest 16-bit width, 65,535; cut to 16 bits it would pass as 0.
    add("width 65536", [](BmpImage& i) { i.widthOverride = 65536; });
    // As a signed number this is -4, the true width negated. A negative height is valid and means
    // rows stored from the top, but a negative width has no such meaning.
    add("negative width", [](BmpImage& i) { i.widthOverride = 0xFFFFFFFC; });
    add("height 0", [](BmpImage& i) { i.heightOverride = 0; });
    add("height -65536", [](BmpImage& i) { i.heightOverride = 0xFFFF0000; });
    // The one 32-bit height whose sign cannot be turned, since 2,147,483,648 does not fit a signed
    // 32-bit value.
    add("height INT_MIN", [](BmpImage& i) { i.heightOverride = 0x80000000; });
    // An 8-bit index reaches 256 entries, so 257 is the first count too many.
    add("257 colours", [](BmpImage& i) { i.coloursUsed = 257; });
    add("negative colours", [](BmpImage& i) { i.coloursUsed = -2; });
    add("core header", [](BmpImage& i) { i.infoSize = 12; });
    add("data offset past the end", [](BmpImage& i) { i.dataOffsetOverride = 5000; });
    add("palette past the end", [](BmpImage& i) { i.coloursUsed = 200; });
    // Close to 4 GiB when unsigned and -16 when signed, so the size must be checked before it is
    // used as an offset.
    add("huge info header", [](BmpImage& i) { i.infoSizeOverride = 0xFFFFFFF0; });
    add("truncated header", [](BmpImage& i) { i.truncateTo = 30; });
    add("pitch past 16 bits", [](BmpImage& i) {
        // 40,000 fits an unsigned 16-bit number but not a signed one, which ends at 32,767.
        i.widthOverride = 20000;  // 40,000 bytes a row in R5G6B5
    });
    for (const Case& c : cases) {
        Decoded d;
        decode(d, writeBmp(c.img));
        EXPECT_FALSE(d.ok) << c.name;
        EXPECT_EQ(d.buffer.pixels(), nullptr) << c.name;
    }
}

// Raises n until a decode runs through without the guard firing. That last pass must succeed, and
// all passes before it must report failure.
TEST_F(BmpDecodeTest, EveryAllocationFailureIsAFailure)
{
    BmpImage img;
    img.width = 3;
    img.height = 3;
    img.bitsPerPixel = 8;
    img.palette = {0x00FF0000, 0x0000FF00};
    img.pixels = {0, 1, 0, 1, 0, 1, 0, 1, 0};
    // Written before the loop, so the guard is not yet in place while the test file is made.
    const std::vector<uint8_t> file = writeBmp(img);
    for (int32_t n = 0;; ++n) {
        Decoded d;
        // Declared after the Decoded, so it is gone before the palette is freed.
        MemFailGuard guard(n);
        decode(d, file, true);
        if (!guard.fired()) {
            EXPECT_TRUE(d.ok);
            break;
        }
        EXPECT_FALSE(d.ok);
    }
}

// One 24-bit pixel takes 3 bytes, padded to 4. The stride is negative because the file stores the
// bottom row first, so the next row down lies 4 bytes earlier in memory.
TEST(BmpReaderTest, LoadsRowsWithStrideAndCursors)
{
    BmpImage img;
    img.width = 1;
    img.height = 2;
    img.bitsPerPixel = 24;
    img.pixels = {0x112233, 0x445566};
    const std::vector<uint8_t> file = writeBmp(img);
    MemoryInputStream stream;
    stream.setBuffer(file.data(), static_cast<uint32_t>(file.size()));
    BmpReader reader;
    ASSERT_TRUE(reader.load(&stream));
    EXPECT_EQ(reader.stride(), -4);
    BmpPixelCursor cursor;
    EXPECT_EQ(reader.pixelCursor(&cursor, 0, 0), -4);
    EXPECT_EQ(cursor.color(), 0x112233u);
    cursor.moveTo(0, 1);
    // Row 1 (the bottom) is the first row stored.
    EXPECT_EQ(cursor.color(), 0x445566u);
    // A 24-bit image has no indices: a single lookup gives -1, and a row read fills its bytes with
    // 255, the same value in 8 bits.
    EXPECT_EQ(cursor.index(), -1);
    uint8_t none[2];
    cursor.readIndexRow(none, 2);
    EXPECT_EQ(none[0], 255);

    BmpReader view;
    ASSERT_TRUE(view.fromMemory(file.data(), static_cast<uint32_t>(file.size()), 0));
    // The reader points into the caller's bytes, so those must outlive it. The top row lies behind
    // the 54 header bytes and the 4-byte bottom row.
    EXPECT_EQ(view.topRow(), file.data() + 54 + 4);
    EXPECT_FALSE(view.fromMemory(file.data(), static_cast<uint32_t>(file.size()), 1));
    // The whole file is 54 + 2 * 4 = 62 bytes, so 60 cuts into the top row.
    EXPECT_FALSE(view.fromMemory(file.data(), 60, 0));
}

// Indices count down from 15, so the rows hold 15 to 11, 10 to 6 and 5 to 1. The high nibble of a
// byte is the left pixel.
TEST(BmpReaderTest, FourBitIndicesRowsAndColumns)
{
    BmpImage img;
    img.width = 5;
    img.height = 3;
    img.bitsPerPixel = 4;
    for (uint32_t k = 0; k < 16; ++k)
        img.palette.push_back(0x00100000u * k);
    for (int i = 0; i < 15; ++i)
        img.pixels.push_back(uint32_t(15 - i));
    const std::vector<uint8_t> file = writeBmp(img);
    MemoryInputStream stream;
    stream.setBuffer(file.data(), static_cast<uint32_t>(file.size()));
    BmpReader reader;
    ASSERT_TRUE(reader.load(&stream));
    BmpPixelCursor c;
    reader.pixelCursor(&c, 3, 0);
    EXPECT_EQ(c.index(), 12);  // low nibble of the row's second byte
    EXPECT_EQ(c.color(), 0x00C00000u);
    uint8_t row[4];
    // Starts at an odd x, so the first index comes from a low nibble and the following ones cross
    // byte borders.
    reader.pixelCursor(&c, 1, 1);
    c.readIndexRow(row, 4);
    EXPECT_EQ(std::vector<uint8_t>(row, row + 4), (std::vector<uint8_t>{9, 8, 7, 6}));
    uint8_t column[3];
    // Column 2 holds 13, 8 and 3 from top to bottom. Reading it must not move the cursor, which
    // the check on c.y confirms.
    reader.pixelCursor(&c, 2, 0);
    c.readIndexColumn(column, 3);
    EXPECT_EQ(std::vector<uint8_t>(column, column + 3), (std::vector<uint8_t>{13, 8, 3}));
    EXPECT_EQ(c.y, 0);

    // Truncated rows: nothing is kept.
    std::vector<uint8_t> cut(file.begin(), file.end() - 2);
    stream.setBuffer(cut.data(), static_cast<uint32_t>(cut.size()));
    EXPECT_FALSE(reader.load(&stream));
    EXPECT_EQ(reader.topRow(), nullptr);
    EXPECT_EQ(reader.palette(), nullptr);
}

}  // namespace
