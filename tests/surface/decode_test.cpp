// The pixel-stream decoders: orientation against a model of the transforms, the per-format
// packing, keying, P16 nibble order and row skips, short streams, and their registrations.
#include "surface/PixelDecoders.h"

#include "core/streams/MemoryInputStream.h"
#include "tools/writer/ByteWriter.h"
#include "tests/support/TestRoot.h"
#include "tests/surface/Canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Grid = std::vector<std::vector<uint32_t>>;  // [row][column]

// The transforms as whole-image operations: transpose first, then mirror columns, then rows.
Grid transformModel(Grid in, bool transpose, bool flipX, bool flipY)
{
    // A transpose swaps the sizes, so t gets one row per input column: 3 wide by 2 high becomes 2
    // wide by 3 high. The mirrors below then act on the axes of the result; mirroring first would
    // give a different picture whenever just one mirror is set. The input needs at least one row,
    // because in[0] is read.
    if (transpose) {
        Grid t(in[0].size(), std::vector<uint32_t>(in.size()));
        for (size_t r = 0; r < in.size(); ++r)
            for (size_t c = 0; c < in[0].size(); ++c)
                t[c][r] = in[r][c];
        in = t;
    }
    if (flipX)
        for (auto& row : in)
            std::reverse(row.begin(), row.end());
    if (flipY)
        std::reverse(in.begin(), in.end());
    return in;
}

// Width and height are those of the source image, even when a transposing decode writes to a
// canvas with the two swapped. Value-initialising p leaves the flips, the transpose flag and the
// key fields at zero, so a test sets just what it needs afterwards. p borrows the stream, palette
// and canvas by pointer, so they must outlive the routine call.
DecodeParams paramsFor(MemoryInputStream& stream, const uint32_t* palette, Canvas& canvas, int32_t width,
                       int32_t height, int32_t rowSkip)
{
    DecodeParams p{};
    p.source = &stream;
    p.rowSkip = rowSkip;
    p.palette = palette;
    p.dstPitch = canvas.pitch();
    p.dst = canvas.at(0, 0);
    p.width = width;
    p.height = height;
    return p;
}

TEST(DecodeTest, EveryOrientationMatchesTheTransformModel)
{
    // 3 by 2, every pixel a different colour, decoded as R8G8B8 into X8R8G8B8 (exact channels).
    const Grid image = {{0x102030, 0x405060, 0x708090}, {0xA0B0C0, 0xD0E0F0, 0x0F1E2D}};
    ByteWriter w;
    for (const auto& row : image) {
        for (uint32_t c : row)
            w.u8(c).u8(c >> 8).u8(c >> 16);  // blue, green, red
        // The filler matches no colour in the image, so a decoder that took the skip bytes for
        // pixels would show up as 0xEEEEEE.
        w.u8(0xEE).u8(0xEE).u8(0xEE);        // row skip 3
    }
    for (int code = 0; code < 8; ++code) {
        // Bit 0 is flipX, bit 1 flipY and bit 2 transpose. Code 5, for example, transposes so that
        // the top row is 0x102030, 0xA0B0C0, then mirrors it, and the pixel wanted at 0,0 is
        // 0xA0B0C0.
        const bool transpose = code & 4, flipX = code & 1, flipY = code & 2;
        const Grid want = transformModel(image, transpose, flipX, flipY);
        const int dw = static_cast<int>(want[0].size()), dh = static_cast<int>(want.size());
        // Each row has 6 bytes more than its pixels need, so a decoder that steps by width instead
        // of by pitch lands in the wrong place. The negative pitch puts each following row at a
        // lower address.
        for (int pitchSign : {1, -1}) {
            Canvas canvas(dw, dh, 4, pitchSign * (dw * 4 + 6), 2, 7u + code);
            MemoryInputStream stream;
            stream.setBuffer(w.data().data(), w.size());
            DecodeParams p = paramsFor(stream, nullptr, canvas, 3, 2, 3);
            p.transpose = transpose;
            p.flipX = flipX;
            p.flipY = flipY;
            decodeR8G8B8ToX8R8G8B8(&p);
            for (int y = 0; y < dh; ++y)
                for (int x = 0; x < dw; ++x)
                    EXPECT_EQ(canvas.get(x, y), 0xFF000000u | want[y][x])
                        << "code " << code << " pitch " << pitchSign << " at " << x << "," << y;
            // Two rows of 9 pixel bytes and 3 skip bytes make 24, so an empty stream shows that
            // the skip is also taken after the last row.
            EXPECT_EQ(stream.available(), 0u);
            EXPECT_FALSE(stream.hasError());
        }
    }
}

TEST(DecodeTest, PureColoursPackIntoEachFormat)
{
    // Palette entry 1 is 0x00FF8040 (alpha byte 0: the routines ignore it unless keyed).
    uint32_t palette[256] = {};
    // Channels are FF, 80 and 40, cut to their top bits. For six bits each that is 63, 32 and 16,
    // so the X14R6G6B6 word is 63 << 12 | 32 << 6 | 16 = 0x3F810. The P256 target expects the
    // index itself, not the colour.
    palette[1] = 0x00FF8040;
    const struct {
        BlitRoutine routine;
        int bpp;
        uint32_t want;
    } cases[] = {
        {decodeP256ToR5G6B5, 2, 0xFC08},    // 11111 100000 01000
        {decodeP256ToA1R5G5B5, 2, 0xFE08},  // 1 11111 10000 01000
        {decodeP256ToA4R4G4B4, 2, 0xFF84},  {decodeP256ToX14R6G6B6, 4, 0x3F810}, {decodeP256ToX8R8G8B8, 4, 0xFFFF8040},
        {decodeP256To5551Keyed, 2, 0xFC11},  // 11111 10000 01000 1
        {decodeP256ToP256, 1, 1},
    };
    for (const auto& tc : cases) {
        Canvas canvas(1, 1, tc.bpp, tc.bpp, 0, 3);
        const uint8_t index = 1;
        MemoryInputStream stream;
        stream.setBuffer(&index, 1);
        DecodeParams p = paramsFor(stream, palette, canvas, 1, 1, 0);
        // The key differs from entry 1, so the keyed routines in the table have to write the
        // pixel.
        p.keyColor = 0x00FF00FF;
        tc.routine(&p);
        EXPECT_EQ(canvas.get(0, 0), tc.want) << tc.bpp;
    }
    // Pure blue, green and red through the R8G8B8 routine into R5G6B5, two rows.
    ByteWriter w;
    // Each row is one blue, one green and one red pixel, then three zero bytes for the skip.
    // Without the skip the second row would begin with those zeros and its first pixel would come
    // out black instead of 0x001F.
    for (int row = 0; row < 2; ++row)
        w.u8(0xFF).u8(0).u8(0).u8(0).u8(0xFF).u8(0).u8(0).u8(0).u8(0xFF).u8(0).u8(0).u8(0);
    Canvas canvas(3, 2, 2, 6, 0, 5);
    MemoryInputStream stream;
    stream.setBuffer(w.data().data(), w.size());
    DecodeParams p = paramsFor(stream, nullptr, canvas, 3, 2, 3);
    decodeR8G8B8ToR5G6B5(&p);
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(canvas.get(0, y), 0x001Fu);
        EXPECT_EQ(canvas.get(1, y), 0x07E0u);
        EXPECT_EQ(canvas.get(2, y), 0xF800u);
    }
}

TEST(DecodeTest, KeyedMembersLeaveKeyEntriesUnwritten)
{
    uint32_t palette[256] = {};
    // Entries 0 and 1 differ only in the top byte, and both are expected to match the key, which
    // pins the comparison to the low 24 bits. Entry 2 is black and no match, so it is written as
    // 0x8000: the alpha bit alone.
    palette[0] = 0x00FF00FF;
    palette[1] = 0xFFFF00FF;
    palette[2] = 0x00000000;
    const uint8_t indices[] = {0, 1, 2};
    for (BlitRoutine routine : {decodeP256ToA1R5G5B5, decodeP256ToR5G6B5}) {
        Canvas canvas(3, 1, 2, 6, 0, 11);
        // The old pixels must be read before the routine runs, as they are the only record of what
        // an unwritten pixel should still hold.
        const uint32_t before0 = canvas.get(0, 0), before1 = canvas.get(1, 0);
        MemoryInputStream stream;
        stream.setBuffer(indices, 3);
        DecodeParams p = paramsFor(stream, palette, canvas, 3, 1, 0);
        p.keyColor = 0x00FF00FF;
        p.colorKey = 1;
        routine(&p);
        if (routine == decodeP256ToA1R5G5B5) {
            EXPECT_EQ(canvas.get(0, 0), before0);
            EXPECT_EQ(canvas.get(1, 0), before1);
            EXPECT_EQ(canvas.get(2, 0), 0x8000u);
        } else {
            // The unkeyed member writes every pixel whatever the key.
            EXPECT_EQ(canvas.get(0, 0), 0xF81Fu);
            EXPECT_EQ(canvas.get(1, 0), 0xF81Fu);
            EXPECT_EQ(canvas.get(2, 0), 0u);
        }
    }
}

TEST(DecodeTest, P16RowsReadHighNibbleFirstAndSkipAfterEachRow)
{
    // Width 3: two bytes a row, the second byte's low nibble unused, then a skip of 2.
    ByteWriter w;
    // Row 0 gives 1, 2, 3 and drops the F; row 1 gives 12, 13, 14 and drops the F of 0xEF. Every
    // row starts on a fresh byte, so the leftover nibble never carries over.
    w.u8(0x12).u8(0x3F).u8(0xAA).u8(0xAA).u8(0xCD).u8(0xEF).u8(0xAA).u8(0xAA);
    Canvas canvas(3, 2, 1, 3, 0, 13, 8);
    // Copied before decoding, so the reference starts with the same contents and differs from the
    // canvas only in the six pixels set here.
    Canvas reference = canvas;
    reference.set(0, 0, 1);
    reference.set(1, 0, 2);
    reference.set(2, 0, 3);
    reference.set(0, 1, 12);
    reference.set(1, 1, 13);
    reference.set(2, 1, 14);
    MemoryInputStream stream;
    stream.setBuffer(w.data().data(), w.size());
    // All entries are zero, so a routine that looked colours up would write 0 where the nibble
    // value is expected.
    uint32_t palette[256] = {};
    DecodeParams p = paramsFor(stream, palette, canvas, 3, 2, 2);
    decodeP16ToP256(&p);
    EXPECT_EQ(canvas.firstDifference(reference), -1);
    // Two rows of two index bytes plus two skip bytes: 2 * (2 + 2) = 8.
    EXPECT_EQ(stream.position(), 8u);
}

TEST(DecodeTest, ShortStreamsReadZerosAndDegenerateSizesOnlySkip)
{
    uint32_t palette[256] = {};
    palette[0] = 0x00123456;
    palette[7] = 0x00FFFFFF;
    // Two rows of two pixels asked for, three index bytes there: the rest reads as index 0.
    const uint8_t indices[] = {7, 7, 7};
    Canvas canvas(2, 2, 4, 8, 0, 17);
    MemoryInputStream stream;
    stream.setBuffer(indices, 3);
    DecodeParams p = paramsFor(stream, palette, canvas, 2, 2, 0);
    decodeP256ToX8R8G8B8(&p);
    EXPECT_EQ(canvas.get(0, 1), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.get(1, 1), 0xFF123456u);
    // Running out of input is reported by the stream's error flag, while the decode itself still
    // fills the whole rectangle.
    EXPECT_TRUE(stream.hasError());

    // Width 0 writes nothing and skips the row skip once per row; height 0 reads nothing.
    const std::vector<uint8_t> bytes(10, 0);
    Canvas untouched(2, 2, 4, 8, 0, 19);
    Canvas copy = untouched;
    MemoryInputStream s2;
    s2.setBuffer(bytes.data(), 10);
    // Three rows of width 0 with a skip of 2 move the stream 3 * 2 = 6 bytes on, leaving 4 of the
    // 10 unread.
    DecodeParams q = paramsFor(s2, palette, untouched, 0, 3, 2);
    decodeP256ToX8R8G8B8(&q);
    EXPECT_EQ(s2.position(), 6u);
    // The same stream goes on from position 6, so an unchanged position proves that no row, and no
    // skip, was processed.
    q.height = 0;
    decodeP256ToX8R8G8B8(&q);
    EXPECT_EQ(s2.position(), 6u);
    EXPECT_EQ(untouched.firstDifference(copy), -1);
}

TEST(DecodeTest, RegistrationsGiveTheDecodersByFormatAndKeyMode)
{
    TestRoot root;
    registerBlitters();
    // A null routine in the table means that the combination must have no decoder. P256 to R5G6B5
    // gives the same routine for key modes 0 and 1, whereas P256 to A1R5G5B5 exists for mode 1 and
    // must be absent for mode 0.
    const struct {
        TeskFormat src, dst;
        uint32_t keyMode;
        BlitRoutine want;
    } cases[] = {
        {TeskFormat_R8G8B8, TeskFormat_R5G6B5, 0, decodeR8G8B8ToR5G6B5},
        {TeskFormat_P16X8R8G8B8, TeskFormat_R5G6B5, 0, decodeP16ToR5G6B5},
        {TeskFormat_P256X8R8G8B8, TeskFormat_R5G6B5, 0, decodeP256ToR5G6B5},
        {TeskFormat_P256X8R8G8B8, TeskFormat_R5G6B5, 1, decodeP256ToR5G6B5},
        {TeskFormat_P16X8R8G8B8, TeskFormat_A1R5G5B5, 1, decodeP16ToA1R5G5B5},
        {TeskFormat_P256X8R8G8B8, TeskFormat_A1R5G5B5, 1, decodeP256ToA1R5G5B5},
        {TeskFormat_P256X8R8G8B8, TeskFormat_A4R4G4B4, 1, decodeP256ToA4R4G4B4},
        {TeskFormat_P16X8R8G8B8, TeskFormat_X14R6G6B6, 0, decodeP16ToX14R6G6B6},
        {TeskFormat_P256X8R8G8B8, TeskFormat_X14R6G6B6, 0, decodeP256ToX14R6G6B6},
        {TeskFormat_R8G8B8, TeskFormat_X8R8G8B8, 0, decodeR8G8B8ToX8R8G8B8},
        {TeskFormat_P16X8R8G8B8, TeskFormat_X8R8G8B8, 0, decodeP16ToX8R8G8B8},
        {TeskFormat_P256X8R8G8B8, TeskFormat_X8R8G8B8, 0, decodeP256ToX8R8G8B8},
        {TeskFormat_P16X8R8G8B8, TeskFormat_P256X8R8G8B8, 0, decodeP16ToP256},
        {TeskFormat_P256X8R8G8B8, TeskFormat_P256X8R8G8B8, 0, decodeP256ToP256},
        {TeskFormat_R8G8B8, TeskFormat_R5G6B5, 1, nullptr},
        {TeskFormat_R8G8B8, TeskFormat_A1R5G5B5, 1, nullptr},
        {TeskFormat_P256X8R8G8B8, TeskFormat_A1R5G5B5, 0, nullptr},
        {TeskFormat_P256X8R8G8B8, TeskFormat_X8R8G8B8, 1, nullptr},
        {TeskFormat_P256X8R8G8B8, TeskFormat_X14R6G6B6, 1, nullptr},
    };
    for (const auto& tc : cases) {
        // The key is both query and answer: its routine starts as null and is read back after
        // find, so a fresh key is built for each case.
        BlitterKey key{tc.src, tc.dst, tc.keyMode, 0, BlitBlend_None, BlitKind_Decode, nullptr};
        BlitterRegistry::find(key);
        EXPECT_EQ(key.routine, tc.want) << std::hex << tc.src << " " << tc.dst << " " << tc.keyMode;
    }
}

}  // namespace
