// Opaque R5G6B5 copies (plain and mirrored), R5G6B5 fills and 8-bit palettised to R5G6B5 copies
// compared pixel for pixel with pixman on random images.
#include "surface/Blitters.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// A pixman-compatible image: rows of a multiple of 4 bytes, 4-byte aligned.
struct Image {
    // The stride rounds a row up to whole words and adds one spare word: five pixels of 2 bytes
    // take 10 bytes, rounded to 12, and the stride is 16. The initialisers depend on the
    // declaration order of the members, since the stride sizes the storage and the storage has to
    // exist before pixman is given its address.
    Image(pixman_format_code_t format, int width, int height, int bytesPerPixel)
        : myWidth(width), myHeight(height), myStride(((width * bytesPerPixel + 3) / 4) * 4 + 4),
          myWords(static_cast<size_t>(myStride / 4) * height + 1),
          myImage(pixman_image_create_bits(format, width, height, myWords.data(), myStride))
    {}
    // Releases the pixman image while the words it points to still exist, as members are destroyed
    // after this body. An Image owns one reference, so it is passed by reference and must not be
    // copied.
    ~Image() { pixman_image_unref(myImage); }

    uint8_t* row(int y) { return reinterpret_cast<uint8_t*>(myWords.data()) + y * myStride; }
    uint16_t pixel16(int x, int y)
    {
        uint16_t v;
        std::memcpy(&v, row(y) + 2 * x, 2);
        return v;
    }
    void randomise(std::mt19937& rng)
    {
        // Fills the padding as well as the pixels.
        for (uint32_t& w : myWords) {
            w = rng();
        }
    }

    int myWidth, myHeight, myStride;
    // Pixman draws straight into this storage, so it must not be resized or reallocated while the
    // image exists.
    std::vector<uint32_t> myWords;
    pixman_image_t* myImage;
};

bool sameImage(Image& a, Image& b, int bytesPerPixel)
{
    // Only the pixel bytes of each row are compared. Differences in the padding at the end of a
    // row are not reported.
    for (int y = 0; y < a.myHeight; ++y) {
        if (std::memcmp(a.row(y), b.row(y), static_cast<size_t>(a.myWidth * bytesPerPixel)) != 0) {
            return false;
        }
    }
    return true;
}

struct Rect {
    int sx, sy, dx, dy, w, h;
};

Rect randomRect(std::mt19937& rng, int srcW, int srcH, int dstW, int dstH)
{
    Rect r;
    // The remainder lies below the smaller of the two widths, so empty rectangles do occur and one
    // covering the full width does not. The positions are drawn afterwards, from what the size
    // leaves free, which keeps the rectangle inside both images.
    r.w = static_cast<int>(rng() % (srcW < dstW ? srcW : dstW));
    r.h = static_cast<int>(rng() % (srcH < dstH ? srcH : dstH));
    r.sx = static_cast<int>(rng() % (srcW - r.w + 1));
    r.sy = static_cast<int>(rng() % (srcH - r.h + 1));
    r.dx = static_cast<int>(rng() % (dstW - r.w + 1));
    r.dy = static_cast<int>(rng() % (dstH - r.h + 1));
    return r;
}

// pixman reads the source mirrored through a nearest-filtered transform.
void compositeMirrored(pixman_image_t* src, pixman_image_t* dst, const Rect& r, bool flipX, bool flipY)
{
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    // The transform maps a destination sample to a source position, x to 2 * sx + w - x. With sx =
    // 3 and w = 4 the first sample, at the pixel centre 3.5, is read at 10 - 3.5 = 6.5, the centre
    // of pixel 6 and the last one of the rectangle. Since the samples land on centres, nearest
    // filtering picks exact pixels.
    if (flipX) {
        t.matrix[0][0] = pixman_int_to_fixed(-1);
        t.matrix[0][2] = pixman_int_to_fixed(2 * r.sx + r.w);
    }
    if (flipY) {
        t.matrix[1][1] = pixman_int_to_fixed(-1);
        t.matrix[1][2] = pixman_int_to_fixed(2 * r.sy + r.h);
    }
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, r.sx, r.sy, 0, 0, r.dx, r.dy, r.w, r.h);
    // Removes the mirroring, so that later use of the same source image starts unchanged.
    pixman_image_set_transform(src, nullptr);
}

TEST(PixmanCompareTest, OpaqueR5G6B5CopyInEveryDirection)
{
    // A fixed seed makes every run produce the same images, so the iteration number in a failure
    // message is enough to find the case again.
    std::mt19937 rng(1);
    for (int iteration = 0; iteration < 600; ++iteration) {
        const int srcW = 1 + static_cast<int>(rng() % 50), srcH = 1 + static_cast<int>(rng() % 12);
        const int dstW = 1 + static_cast<int>(rng() % 50), dstH = 1 + static_cast<int>(rng() % 12);
        Image src(PIXMAN_r5g6b5, srcW, srcH, 2);
        Image ours(PIXMAN_r5g6b5, dstW, dstH, 2);
        Image theirs(PIXMAN_r5g6b5, dstW, dstH, 2);
        src.randomise(rng);
        ours.randomise(rng);
        // Both destinations start with the same random contents, so pixels outside the rectangle
        // are compared too. The vectors have equal sizes, so the words are copied into the storage
        // that pixman already points to.
        theirs.myWords = ours.myWords;
        const Rect r = randomRect(rng, srcW, srcH, dstW, dstH);
        // Four iterations in a row go through all combinations of the two flips.
        const bool flipX = iteration % 4 >= 2, flipY = iteration % 2 == 1;

        BlitParams p{};
        p.srcPitch = static_cast<int16_t>(src.myStride);
        // The source address is the top left corner of the rectangle whatever the flips are. The
        // routine finds the far edge itself from the width and height.
        p.src = src.row(r.sy) + 2 * r.sx;
        p.dstPitch = static_cast<int16_t>(ours.myStride);
        p.dst = ours.row(r.dy) + 2 * r.dx;
        p.width = r.w;
        p.height = r.h;
        p.flipX = flipX;
        p.flipY = flipY;
        blitR5G6B5(&p);
        compositeMirrored(src.myImage, theirs.myImage, r, flipX, flipY);
        ASSERT_TRUE(sameImage(ours, theirs, 2)) << "iteration " << iteration;
    }
}

TEST(PixmanCompareTest, R5G6B5FillConvertsLikePixman)
{
    std::mt19937 rng(2);
    for (int iteration = 0; iteration < 600; ++iteration) {
        // Rows of up to 130 pixels are wider than in the copy tests, so longer fill runs are
        // covered as well.
        const int w = 1 + static_cast<int>(rng() % 130), h = 1 + static_cast<int>(rng() % 10);
        Image ours(PIXMAN_r5g6b5, w, h, 2);
        Image theirs(PIXMAN_r5g6b5, w, h, 2);
        ours.randomise(rng);
        theirs.myWords = ours.myWords;
        // Source and destination sizes are the same here, and the source position in the result is
        // not used.
        const Rect r = randomRect(rng, w, h, w, h);
        // Alpha is forced to opaque, so pixman's premultiplied colours mean the same as the plain
        // ones passed to the fill.
        const uint32_t argb = rng() | 0xFF000000u;

        FillParams p{};
        p.dstPitch = static_cast<int16_t>(ours.myStride);
        p.dst = ours.row(r.dy) + 2 * r.dx;
        p.colorFormat = TeskFormat_A8R8G8B8;
        p.color = &argb;
        p.width = r.w;
        p.height = r.h;
        fillRectR5G6B5(&p);

        // Pixman takes 16 bits per channel, and multiplying by 257 maps 0 to 0 and 255 to 0xFFFF.
        const pixman_color_t color = {static_cast<uint16_t>(((argb >> 16) & 0xFF) * 257),
                                      static_cast<uint16_t>(((argb >> 8) & 0xFF) * 257),
                                      static_cast<uint16_t>((argb & 0xFF) * 257), 0xFFFF};
        const pixman_rectangle16_t rect = {static_cast<int16_t>(r.dx), static_cast<int16_t>(r.dy),
                                           static_cast<uint16_t>(r.w), static_cast<uint16_t>(r.h)};
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, theirs.myImage, &color, 1, &rect);
        ASSERT_TRUE(sameImage(ours, theirs, 2)) << "iteration " << iteration;
    }
}

TEST(PixmanCompareTest, PalettisedToR5G6B5MatchesPixmanIndexedImages)
{
    std::mt19937 rng(3);
    pixman_indexed_t indexed{};
    // All 256 entries are filled, so any random source byte is a valid index.
    std::vector<uint32_t> palette(256);
    for (int i = 0; i < 256; ++i) {
        palette[i] = rng() | 0xFF000000u;
        // Both sides look up the same opaque colours, so a difference can only come from the copy
        // or from the conversion to 5-6-5 bits.
        indexed.rgba[i] = palette[i];
    }
    for (int iteration = 0; iteration < 600; ++iteration) {
        const int srcW = 1 + static_cast<int>(rng() % 50), srcH = 1 + static_cast<int>(rng() % 12);
        const int dstW = 1 + static_cast<int>(rng() % 50), dstH = 1 + static_cast<int>(rng() % 12);
        Image src(PIXMAN_c8, srcW, srcH, 1);
        // Pixman keeps the pointer to the table and does not copy it, so the table is declared
        // outside the loop and outlives every source image.
        pixman_image_set_indexed(src.myImage, &indexed);
        Image ours(PIXMAN_r5g6b5, dstW, dstH, 2);
        Image theirs(PIXMAN_r5g6b5, dstW, dstH, 2);
        src.randomise(rng);
        ours.randomise(rng);
        theirs.myWords = ours.myWords;
        const Rect r = randomRect(rng, srcW, srcH, dstW, dstH);
        const bool flipX = iteration % 4 >= 2, flipY = iteration % 2 == 1;

        BlitParams p{};
        p.srcPitch = static_cast<int16_t>(src.myStride);
        // One byte per source pixel, so the column is added unscaled, while the destination column
        // is doubled.
        p.src = src.row(r.sy) + r.sx;
        p.palette = palette.data();
        p.dstPitch = static_cast<int16_t>(ours.myStride);
        p.dst = ours.row(r.dy) + 2 * r.dx;
        p.width = r.w;
        p.height = r.h;
        p.flipX = flipX;
        p.flipY = flipY;
        blitP256ToR5G6B5(&p);
        // The mirrored read picks whole source pixels, so indices are looked up and not mixed with
        // their neighbours.
        compositeMirrored(src.myImage, theirs.myImage, r, flipX, flipY);
        ASSERT_TRUE(sameImage(ours, theirs, 2)) << "iteration " << iteration;
    }
}

}  // namespace
