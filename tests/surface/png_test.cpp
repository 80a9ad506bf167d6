// PNG decoding into a pixel buffer over files written by the test-side writer (zlib's own
// compress and crc32): the handled subset, the palette chunks, and every variant it refuses.
#include "surface/PngDecoder.h"

#include "core/base/Memory.h"
#include "core/streams/MemoryInputStream.h"
#include "surface/BlitterRegistry.h"
#include "surface/ImageSource.h"
#include "surface/PixelBuffer.h"
#include "surface/PixelChannels.h"
#include "tools/writer/ByteWriter.h"
#include "tools/writer/ImageWriter.h"
#include "tests/support/TestRoot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// Holds one decode's outcome together with the palette block that decodePng hands back. The
// destructor frees that block, so the palette has to be read while the result is in scope, and a
// copied result would free the same block twice.
struct PngResult {
    bool ok = false;
    PixelBuffer buffer;
    uint32_t* palette = nullptr;
    ~PngResult() { memFreeBlock(palette); }
    uint32_t at(int x, int y) const
    {
        // Copies just the pixel's own bytes into a zeroed word. A one-byte index or a two-byte
        // R5G6B5 pixel then compares equal to a plain number, given that the low byte comes first
        // in memory.
        const uint32_t bpp = teskBytesPerPixel(buffer.pixelFormat());
        uint32_t v = 0;
        std::memcpy(&v, buffer.pixels() + y * buffer.pitch() + x * int(bpp), bpp);
        return v;
    }
};

void decodePngInto(PngResult& out, const std::vector<uint8_t>& file, TeskFormat plane, bool keepPalette = false,
                   bool keyed = false)
{
    // Decodes the file into a plane supplied by the buffer itself, since the last argument of
    // decodePng is null.
    MemoryInputStream stream;
    stream.setBuffer(file.data(), static_cast<uint32_t>(file.size()));
    ImageSource src;
    src.stream = &stream;
    src.hasKeyColor = keyed ? 1 : 0;
    // The key is set even when keying is off; hasKeyColor alone decides. It equals entry 3 of the
    // palette that paletted() builds.
    src.keyColor = 0xFF00FF;
    // Each pair maps a source format to the plane format wanted for it. With keepPalette the two
    // palette formats map to themselves, so plane then matters for truecolour files only and
    // callers may pass 0.
    src.formatTable[0] = {TeskFormat_R8G8B8, plane};
    src.formatTable[1] = {TeskFormat_P16X8R8G8B8, keepPalette ? TeskFormat_P16X8R8G8B8 : plane};
    src.formatTable[2] = {TeskFormat_P256X8R8G8B8, keepPalette ? TeskFormat_P256X8R8G8B8 : plane};
    uint32_t scratch[256];
    out.ok = out.buffer.decodePng(scratch, &out.palette, &src, PitchMode_Natural, 0, nullptr);
}

PngImage truecolour()
{
    // Pure red and pure blue are among the pixels, so a decoder that swaps the two channels can't
    // pass.
    PngImage img;
    img.width = 3;
    img.height = 2;
    img.colourType = 2;
    img.pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0x102030, 0x405060, 0x708090};
    return img;
}

PngImage paletted(uint8_t depth)
{
    // Indexes run 0, 1, 2, 3 and repeat, so pixel (x, y) holds (y * 5 + x) % 4. The odd width
    // matters at four bits: a row takes two and a half bytes and is padded to three, so the next
    // row must start on a fresh byte.
    PngImage img;
    img.width = 5;
    img.height = 3;
    img.colourType = 3;
    img.bitDepth = depth;
    img.palette = {0x000000, 0x112233, 0x445566, 0xFF00FF};
    for (int i = 0; i < 15; ++i)
        img.pixels.push_back(uint32_t(i % 4));
    return img;
}

// A truecolour image of the size with seeded random pixels.
PngImage randomTruecolour(int width, int height, std::mt19937::result_type seed)
{
    // mt19937 gives the same sequence for the same seed on every platform, so the file is
    // repeatable. Random pixels hardly compress, which keeps the file's length roughly in step
    // with its number of rows.
    PngImage img;
    img.width = width;
    img.height = height;
    img.colourType = 2;
    std::mt19937 rng(seed);
    for (int i = 0; i < img.width * img.height; ++i)
        img.pixels.push_back(rng() & 0xFFFFFF);
    return img;
}

// Decodes the truecolour file as R5G6B5 straight into the caller's plane; the decode's result.
bool decodePngIntoPlane(PixelBuffer& buffer, const std::vector<uint8_t>& file, uint8_t* plane)
{
    MemoryInputStream stream;
    stream.setBuffer(file.data(), static_cast<uint32_t>(file.size()));
    ImageSource src;
    src.stream = &stream;
    // Truecolour is the one source format mapped here; a palette file has no pair in this table.
    src.formatTable[0] = {TeskFormat_R8G8B8, TeskFormat_R5G6B5};
    uint32_t scratch[256];
    // Starts as null and is freed whether or not the decode succeeded.
    uint32_t* palette = nullptr;
    const bool ok = buffer.decodePng(scratch, &palette, &src, PitchMode_Natural, 0, plane);
    memFreeBlock(palette);
    return ok;
}

// The root is a member, so it exists before SetUp runs; the blitter registry needs one to live in.
class PngDecodeTest : public ::testing::Test {
protected:
    void SetUp() override { registerBlitters(); }
    TestRoot myRoot;
};

TEST_F(PngDecodeTest, TruecolourKeepsRedAndBlueInPlace)
{
    const PngImage img = truecolour();
    for (TeskFormat plane : {TeskFormat_R5G6B5, TeskFormat_X8R8G8B8}) {
        PngResult r;
        decodePngInto(r, writePng(img), plane);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.buffer.width(), 3);
        EXPECT_EQ(r.buffer.height(), 2);
        for (int i = 0; i < 6; ++i) {
            const uint32_t c = img.pixels[size_t(i)];
            // The unused top byte of an X8R8G8B8 pixel is expected to be 0xFF, not zero: 0x102030
            // becomes 0xFF102030.
            const uint32_t want =
                plane == TeskFormat_R5G6B5 ? pack565(c >> 16, (c >> 8) & 0xFF, c & 0xFF) : 0xFF000000u | c;
            EXPECT_EQ(r.at(i % 3, i / 3), want) << i;
        }
    }
}

TEST_F(PngDecodeTest, PaletteImagesOfFourAndEightBits)
{
    for (uint8_t depth : {4, 8}) {
        PngResult r;
        // The plane format is 0 because keepPalette leaves it unused for this file.
        decodePngInto(r, writePng(paletted(depth)), 0, true);
        ASSERT_TRUE(r.ok) << int(depth);
        EXPECT_EQ(r.buffer.pixelFormat(), TeskFormat_P256X8R8G8B8);
        // The plane holds one byte per pixel with no padding at both depths, so four-bit indexes
        // must have been spread out to whole bytes.
        EXPECT_EQ(r.buffer.pitch(), 5);
        for (int i = 0; i < 15; ++i)
            EXPECT_EQ(r.at(i % 5, i / 5), uint32_t(i % 4)) << i;
        ASSERT_NE(r.palette, nullptr);
        // Colours come back opaque, and the slots after the file's four entries are zero up to
        // index 255.
        EXPECT_EQ(r.palette[2], 0xFF445566u);
        EXPECT_EQ(r.palette[4], 0u);
        EXPECT_EQ(r.palette[255], 0u);

        PngResult converted;
        decodePngInto(converted, writePng(paletted(depth)), TeskFormat_R5G6B5);
        ASSERT_TRUE(converted.ok);
        // Pixel (1, 0) has index 1, so converting must look it up and give the colour 0x112233.
        EXPECT_EQ(converted.at(1, 0), pack565(0x11, 0x22, 0x33));
    }
}

TEST_F(PngDecodeTest, TransparencyChunkAndKeyColourSetPaletteAlpha)
{
    // Alpha bytes go to the palette entries in order, and entries past the end of the list stay
    // opaque.
    PngImage img = paletted(8);
    img.transparency = {0x10, 0x20};  // two bytes for four entries
    PngResult r;
    decodePngInto(r, writePng(img), 0, true);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.palette[0] >> 24, 0x10u);
    EXPECT_EQ(r.palette[1] >> 24, 0x20u);
    EXPECT_EQ(r.palette[2] >> 24, 0xFFu);
    EXPECT_EQ(r.palette[3] >> 24, 0xFFu);

    PngResult keyed;
    // Keying is tried on a plane with an alpha bit, so a skipped pixel reads as 0 while a written
    // one has the top bit set.
    decodePngInto(keyed, writePng(paletted(8)), TeskFormat_A1R5G5B5, false, true);
    ASSERT_TRUE(keyed.ok);
    EXPECT_EQ(keyed.at(3, 0), 0u);  // entry 3 is the key: the pixel is not written
    // For 0x112233 the channels shrink to 2, 4 and 6, which with the alpha bit makes 0x8886.
    EXPECT_EQ(keyed.at(1, 0), 0x8000u | (0x11 >> 3) << 10 | (0x22 >> 3) << 5 | (0x33 >> 3));
}

TEST_F(PngDecodeTest, HeaderChunkMustBeThirteenBytes)
{
    // PNG numbers are big-endian, hence true for both the writer and the streams. Two four-byte
    // sizes and five single bytes make exactly thirteen.
    ByteWriter w(true);
    w.u32(64).u32(32).u8(8).u8(2).u8(0).u8(0).u8(0);
    // The bytes are the same each time and just the claimed length differs, so a refusal comes
    // from the length. Each try gets a new stream, as reading moves the position.
    for (uint32_t length : {12u, 14u}) {
        MemoryInputStream s(true);
        s.setBuffer(w.data().data(), w.size());
        PngHeader h{};
        EXPECT_FALSE(readPngHeader(&s, length, &h)) << length;
    }
    MemoryInputStream s(true);
    s.setBuffer(w.data().data(), w.size());
    PngHeader h{};
    ASSERT_TRUE(readPngHeader(&s, 13, &h));
    EXPECT_EQ(h.width, 64);
    EXPECT_EQ(h.height, 32);
    EXPECT_EQ(h.colourType, 2);
}

TEST_F(PngDecodeTest, VariantsOutsideTheHandledSubsetAreRefused)
{
    // Every case but the last two changes one property of an image, so its name tells which check
    // let it through.
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    auto tc = [](const char* name, PngImage img) { return Case{name, writePng(img)}; };
    PngImage grey = truecolour();
    grey.colourType = 0;
    PngImage rgba = truecolour();
    rgba.colourType = 6;
    PngImage deep = truecolour();
    deep.bitDepth = 16;
    PngImage laced = truecolour();
    laced.interlace = 1;
    PngImage filtered = truecolour();
    filtered.filterByte = 1;
    PngImage split = truecolour();
    split.idatChunks = 2;
    PngImage text = truecolour();
    text.textChunkBeforeData = true;
    PngImage noPalette = paletted(8);
    noPalette.writePalette = false;
    PngImage twoBit = paletted(2);
    PngImage wide = truecolour();
    // 65536 is the first width that no longer fits in sixteen bits. The pixels are refilled to
    // match it at the height of 2.
    wide.width = 65536;
    wide.pixels.assign(65536u * 2, 0x123456);
    PngImage empty = truecolour();
    empty.width = 0;
    std::vector<Case> cases = {tc("greyscale", grey),        tc("rgba", rgba),         tc("16-bit", deep),
                               tc("interlaced", laced),      tc("filter 1", filtered), tc("two IDAT", split),
                               tc("tEXt before IDAT", text), tc("no PLTE", noPalette), tc("2-bit", twoBit),
                               tc("width 65536", wide),      tc("width 0", empty)};
    std::vector<uint8_t> badSignature = writePng(truecolour());
    // Byte 1 is the P of the PNG signature.
    badSignature[1] = 'Q';
    cases.push_back({"signature", badSignature});
    std::vector<uint8_t> cut = writePng(truecolour());
    cut.resize(cut.size() - 20);
    cases.push_back({"truncated data", cut});
    for (const Case& c : cases) {
        PngResult r;
        decodePngInto(r, c.file, TeskFormat_R5G6B5);
        EXPECT_FALSE(r.ok) << c.name;
    }
}

// Image data cut short ends the decode where the inflated rows run out: the rows further down
// are never written (here they keep the caller's fill), however tall the header says it is.
TEST_F(PngDecodeTest, CutImageDataStopsTheDecode)
{
    std::vector<uint8_t> file = writePng(randomTruecolour(16, 512, 5));
    // An unpacked row is 16 * 3 + 1 = 49 bytes, so a quarter of the file holds roughly 128 of the
    // 512 rows.
    file.resize(file.size() / 4);
    // Sixteen R5G6B5 pixels need 32 bytes; 64 per row leaves room for a larger pitch.
    std::vector<uint8_t> plane(64 * 512, 0xAB);
    PixelBuffer buffer;
    EXPECT_FALSE(decodePngIntoPlane(buffer, file, plane.data()));
    // The pitch is read after the failed decode. The check below that it is above zero matters:
    // with a pitch of 0 this offset would point at the top row.
    const size_t lastRow = static_cast<size_t>(buffer.pitch()) * 511;
    ASSERT_GT(buffer.pitch(), 0);
    for (size_t k = 0; k < 32; ++k) {
        ASSERT_EQ(plane[lastRow + k], 0xAB) << k;
    }
}

// Image data far too short for the rows the header claims (deflate packs at most 1032 bytes into
// one) is refused before a row is written: two rows of data for a header of 4096, whether the
// chunk says it is short or claims more bytes than the file has left.
TEST_F(PngDecodeTest, ImageDataTooShortForTheHeaderIsRefusedAtOnce)
{
    // Two rows unpack to 98 bytes and pack to about as many. A height of 4096 needs 4096 * 49 =
    // 200704 bytes, which even at 1032 to one takes at least 195 bytes of data.
    const std::vector<uint8_t> written = writePng(randomTruecolour(16, 2, 9));
    for (bool claimsMore : {false, true}) {
        SCOPED_TRACE(claimsMore ? "chunk claims more than the file has" : "chunk is short");
        std::vector<uint8_t> file = written;
        file[22] = 0x10;  // the header's height (big-endian, bytes 20 to 23): 4096
        file[23] = 0;
        if (claimsMore) {
            file[34] = 0xFF;  // the data chunk's length (bytes 33 to 36): about 16 MB
        }
        std::vector<uint8_t> plane(64 * 4096, 0xAB);
        PixelBuffer buffer;
        EXPECT_FALSE(decodePngIntoPlane(buffer, file, plane.data()));
        // These 32 bytes are the whole top row, the first that an upright decode would fill.
        for (size_t k = 0; k < 32; ++k) {
            ASSERT_EQ(plane[k], 0xAB) << k;
        }
    }
}

// Taller than one band of decoded rows: every flip and the transpose put each pixel in place.
TEST_F(PngDecodeTest, FlipsAndTransposeAcrossRowBands)
{
    PngImage img;
    img.width = 3;
    img.height = 40;
    img.colourType = 2;
    // The pixels are all different and fit in 24 bits: the last is 0x010203 * 120 = 0x78F168.
    for (int i = 0; i < img.width * img.height; ++i)
        img.pixels.push_back(0x010203u * static_cast<uint32_t>(i + 1));
    const std::vector<uint8_t> file = writePng(img);
    // The three bits of combo are the three switches, so combo 5 is transpose with flipY.
    for (int combo = 0; combo < 8; ++combo) {
        const uint8_t transpose = combo & 1, flipX = (combo >> 1) & 1, flipY = (combo >> 2) & 1;
        MemoryInputStream stream;
        stream.setBuffer(file.data(), static_cast<uint32_t>(file.size()));
        ImageSource src;
        src.stream = &stream;
        src.transpose = transpose;
        src.flipX = flipX;
        src.flipY = flipY;
        src.formatTable[0] = {TeskFormat_R8G8B8, TeskFormat_X8R8G8B8};
        uint32_t scratch[256];
        PngResult r;
        ASSERT_TRUE(r.buffer.decodePng(scratch, &r.palette, &src, PitchMode_Natural, 0, nullptr)) << combo;
        for (int y = 0; y < img.height; ++y) {
            for (int x = 0; x < img.width; ++x) {
                int dx = flipX ? img.width - 1 - x : x, dy = flipY ? img.height - 1 - y : y;
                // Flips act on the axes of the finished picture, so after a transpose flipX
                // mirrors along the source height. With combo 3, source pixel (1, 0) lands at (39,
                // 1).
                if (transpose) {
                    dx = flipX ? img.height - 1 - y : y;
                    dy = flipY ? img.width - 1 - x : x;
                }
                ASSERT_EQ(r.at(dx, dy) & 0xFFFFFF, img.pixels[y * img.width + x]) << combo << " " << x << "," << y;
            }
        }
    }
}

TEST_F(PngDecodeTest, EveryAllocationFailureIsAFailure)
{
    for (const PngImage& img : {truecolour(), paletted(4)}) {
        const std::vector<uint8_t> file = writePng(img);
        // Fails a later allocation on each round until the guard no longer fires, which means the
        // decode finished with fewer allocations than that. The loop thus needs no fixed count and
        // covers new allocations by itself.
        for (int32_t n = 0;; ++n) {
            PngResult r;
            // Declared after the result, so the guard is gone before the result frees its palette.
            MemFailGuard guard(n);
            decodePngInto(r, file, img.colourType == 3 ? 0 : TeskFormat_R5G6B5, true);
            if (!guard.fired()) {
                EXPECT_TRUE(r.ok);
                break;
            }
            EXPECT_FALSE(r.ok);
        }
    }
}

}  // namespace
