// Drawing through the graphics context into an R5G6B5 software surface, read back pixel by pixel
// and compared with plain per-pixel models written here.
#include "tests/draw2d/gc/gc_fixture.h"

#include <cstring>
#include <functional>

namespace {

constexpr uint16_t kBackground = 0x1234;
constexpr uint16_t kKey = 0xF81F;

// A source pixel value that is never the key and differs everywhere.
uint16_t sourceValue(int32_t x, int32_t y)
{
    // The sum is cut to 16 bits. Over a 16 by 16 image x adds at most 15 * 37 = 555, less than one
    // row step of 1103, so no two pixels share a value; the largest is 0x4AED, below the key, and
    // none equals kBackground. A pixel copied from the wrong place therefore shows.
    const uint16_t v = static_cast<uint16_t>(0x0821 + x * 37 + y * 1103);
    return v == kKey ? 0x0001 : v;
}

// Expected picture, stored row by row with no padding, in the order targetPixels() reads the real
// surface, so the two vectors compare directly.
struct Model {
    std::vector<uint32_t> pixels;
    int32_t width;
    int32_t height;
    // Does no range check: callers must cut x and y to the model first, as modelCopy() does.
    uint32_t& at(int32_t x, int32_t y) { return pixels[static_cast<size_t>(y * width + x)]; }
};

// Reference copy: source rectangle (sx, sy, sw, sh) of src placed at (x, y), mirrored as asked,
// keyed when asked, cut to the clip (cx, cy, cw, ch).
void modelCopy(Model& m, Surface& src, int32_t x, int32_t y, Rect16 r, bool flipX, bool flipY, bool keyed, Rect16 clip)
{
    for (int32_t j = 0; j < r.h; ++j) {
        for (int32_t i = 0; i < r.w; ++i) {
            const int32_t dx = x + i;
            const int32_t dy = y + j;
            // The clip is half open: a clip of x 5 and width 10 lets columns 5 to 14 through.
            if (dx < clip.x || dy < clip.y || dx >= clip.x + clip.w || dy >= clip.y + clip.h)
                continue;
            // Cut to the surface separately from the clip, because at() would otherwise index
            // outside the vector or wrap into a neighbouring row.
            if (dx < 0 || dy < 0 || dx >= m.width || dy >= m.height)
                continue;
            // Mirroring changes which source pixel is read, not where the rectangle lands. With r
            // = {3, 2, 9, 7} and flipX, target column i = 0 reads source column 3 + 9 - 1 - 0 = 11
            // and i = 8 reads column 3.
            const uint32_t v = pixelAt(src, r.x + (flipX ? r.w - 1 - i : i), r.y + (flipY ? r.h - 1 - j : j));
            if (keyed && v == kKey)
                continue;
            m.at(dx, dy) = v;
        }
    }
}

// Gives each test an open frame, a 64 by 48 target filled with kBackground and a 16 by 16 image
// whose pixels tell their own position.
class DrawTest : public GcTest {
protected:
    void SetUp() override
    {
        // The base must run first, since it creates the context and the display; its zero-filled
        // target is then replaced before beginFrame(), so the frame opens on the surface the tests
        // compare.
        GcTest::SetUp();
        useTarget(64, 48, kBackground);
        myImage = makeSurface(TeskFormat_R5G6B5, 16, 16);
        fillSurface(*myImage, sourceValue);
        myGc->beginFrame();
    }
    void TearDown() override
    {
        // The frame ends while the context and its target still exist; the base then deletes both.
        // A test that ends the frame itself has to open one again before it returns.
        myGc->endFrame();
        GcTest::TearDown();
    }
    // The size is fixed at 64 by 48, so a test that changes the target's size builds its own
    // Model.
    Model background() { return Model{std::vector<uint32_t>(64 * 48, kBackground), 64, 48}; }

    std::unique_ptr<SoftwareSurface> myImage;
};

TEST_F(DrawTest, DirectCopiesMatchTheModel)
{
    struct Case {
        const char* name;
        // The first case shows the rounding: 0xAC000 is 10.75 and lands at 10, while -0x8000 is
        // -0.5 and lands at -1, not 0.
        int32_t tx, ty;  // 16.16
        // Bit 0 mirrors left to right and bit 1 top to bottom, so 3 does both, which is a half
        // turn.
        int32_t flip;
        // When false, a null rectangle goes to drawImage() and the model takes the whole 16 by 16
        // image; source is then ignored.
        bool hasSource;
        Rect16 source;
        Rect16 clip;
        int32_t atX, atY;  // where the model places the rectangle
    } cases[] = {
        {"translation truncates toward minus infinity", 0xAC000, -0x8000, 0, false, {}, {0, 0, 64, 48}, 10, -1},
        {"source rectangle", 0, 0, 0, true, {4, 0, 8, 8}, {0, 0, 64, 48}, 0, 0},
        {"mirrored left to right", 20 << 16, 10 << 16, 1, false, {}, {0, 0, 64, 48}, 20, 10},
        {"mirrored top to bottom", 20 << 16, 10 << 16, 2, false, {}, {0, 0, 64, 48}, 20, 10},
        {"half turn", 20 << 16, 10 << 16, 3, true, {3, 2, 9, 7}, {0, 0, 64, 48}, 20, 10},
        {"clip rectangle", -3 * 65536, 2 << 16, 0, false, {}, {5, 5, 10, 10}, -3, 2},
        {"clipped and mirrored", 0, 0, 3, false, {}, {5, 5, 10, 10}, 0, 0},
        {"past the right and bottom edges", 56 << 16, 40 << 16, 1, false, {}, {0, 0, 64, 48}, 56, 40},
        {"past the left and top edges, mirrored", -9 * 65536, -5 * 65536, 3, false, {}, {0, 0, 64, 48}, -9, -5},
        {"wholly outside", 64 << 16, 0, 0, false, {}, {0, 0, 64, 48}, 64, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from a clean target, so pixels left by the case before can't hide a
        // missing draw.
        fillSurface(*myTarget, [](int32_t, int32_t) { return kBackground; });
        myGc->setClipRect(c.clip);
        // 0x10000 is 1.0 in 16.16, so this is the identity: only the translation moves the image
        // and the direct copy applies.
        const int32_t m[4] = {0x10000, 0, 0, 0x10000};
        const int32_t t[2] = {c.tx, c.ty};
        myGc->loadMatrix(m, t);
        myGc->drawImage(myImage.get(), c.flip, c.hasSource ? &c.source : nullptr);
        Model model = background();
        modelCopy(model, *myImage, c.atX, c.atY, c.hasSource ? c.source : Rect16(0, 0, 16, 16), c.flip & 1,
                  (c.flip & 2) != 0, false, c.clip);
        EXPECT_EQ(targetPixels(), model.pixels) << c.name;
    }
}

// After a first draw the context keeps what it resolved; the draws that follow lie wholly
// outside the clip on each side (nothing drawn), touch it by one pixel row or column, or lie
// inside it: the pixels are the model's either way.
TEST_F(DrawTest, KeptDrawsOutsideAcrossAndInsideTheClipMatchTheModel)
{
    // Lets columns 8 to 47 and rows 4 to 33 through. A 16 pixel image at x = -8 ends at column 7,
    // just outside; at x = -7 its last column is 8, just inside. At (-7, -11) only the single
    // pixel (8, 4) remains.
    const Rect16 clip(8, 4, 40, 30);
    myGc->setClipRect(clip);
    const Rect16 source(0, 0, 16, 16);
    const std::pair<int32_t, int32_t> spots[] = {
        {20, 10},                                            // inside: kept from here on
        {-8, 10}, {48, 10}, {20, -12}, {20, 34}, {60, 40},   // wholly outside
        {-7, 10}, {47, 10}, {20, -11}, {20, 33}, {-7, -11},  // one column or row inside
        {9, 5},                                              // inside again
    };
    // The target isn't refilled between the spots, so the model also gathers all the draws, in the
    // same order, and later ones cover earlier ones where they overlap. One comparison at the end
    // then covers them all.
    Model model = background();
    for (const auto& at : spots) {
        const int32_t m[4] = {0x10000, 0, 0, 0x10000};
        // Multiplied rather than shifted, because some spots are negative and shifting a negative
        // value left is undefined before C++20.
        const int32_t t[2] = {at.first * 0x10000, at.second * 0x10000};
        myGc->loadMatrix(m, t);
        myGc->drawImage(myImage.get(), 0, &source);
        modelCopy(model, *myImage, at.first, at.second, source, false, false, false, clip);
    }
    EXPECT_EQ(targetPixels(), model.pixels);
}

TEST_F(DrawTest, BottomLeftOriginMirrorsPositionAndSourceRows)
{
    // The height of 100 differs from the fixture's 48, so a position mirrored with the old height
    // would land on the wrong rows. The frame is begun again after the change.
    useTarget(20, 100, kBackground);
    myGc->beginFrame();
    myGc->setOriginTopLeft(0);
    const Rect16 source(4, 0, 8, 8);
    myGc->drawImage(myImage.get(), 0, &source);
    for (int32_t y = 0; y < 100; ++y) {
        for (int32_t x = 0; x < 20; ++x) {
            // Eight rows standing on the bottom edge of 100 are rows 92 to 99. The source
            // rectangle is measured from the bottom too: its rows 0 to 7 are rows 8 to 15 from the
            // top of the 16 row image. Target (0, 92) thus shows sourceValue(4, 8), and the
            // picture isn't turned upside down.
            const bool inside = x < 8 && y >= 92;
            EXPECT_EQ(target(x, y), inside ? sourceValue(4 + x, 8 + (y - 92)) : kBackground) << x << "," << y;
        }
    }
}

TEST_F(DrawTest, ColourKeyLeavesKeyPixelsAndKeyWithAlphaTestDrawsNothing)
{
    // Keys sit in the first, an inner and the last pixel, so a loop that treats the ends of a row
    // or of the image differently is covered. The model reads the same image and skips the same
    // three.
    setPixel(*myImage, 0, 0, kKey);
    setPixel(*myImage, 5, 7, kKey);
    setPixel(*myImage, 15, 15, kKey);
    myGc->enable(DrawFlag_ColorKey);
    myGc->translate(3 << 16, 4 << 16);
    myGc->drawImage(myImage.get(), 0, nullptr);
    Model model = background();
    modelCopy(model, *myImage, 3, 4, Rect16(0, 0, 16, 16), false, false, true, Rect16(0, 0, 64, 48));
    EXPECT_EQ(targetPixels(), model.pixels);

    fillSurface(*myTarget, [](int32_t, int32_t) { return kBackground; });
    // The colour key stays on from above; it's the two flags together that must suppress the
    // image, the rectangle and the line alike.
    myGc->enable(DrawFlag_AlphaTest);
    myGc->drawImage(myImage.get(), 0, nullptr);
    const int16_t v[4] = {0, 0, 10, 10};
    myGc->vertexArray(2, VertexType_Short, 4, v);
    myGc->drawArrays(DrawMode_Rects, 0, 2);
    myGc->drawArrays(DrawMode_Lines, 0, 2);
    EXPECT_EQ(targetPixels(), background().pixels);
}

// The registry's keyed constant-alpha copy of one pixel: what the context must reach.
uint16_t blend565(uint16_t s, uint16_t d, uint32_t a)
{
    // Describes a one pixel blit between the two by-value parameters: the routine writes into the
    // local d, which is then returned. The pitches are 2 bytes, one R5G6B5 pixel. Since the
    // expected value comes from the registry's own routine, tests using it check that the context
    // picks that routine and passes the right alpha, not the blend arithmetic.
    BlitParams p{};
    p.srcPitch = 2;
    p.src = &s;
    p.dstPitch = 2;
    p.dst = &d;
    p.width = 1;
    p.height = 1;
    p.alpha = static_cast<uint8_t>(a);
    blitR5G6B5KeyedAlpha(&p);
    return d;
}

TEST_F(DrawTest, ConstantAlphaWithColourKeyBlendsByTheColoursAlpha)
{
    setPixel(*myImage, 2, 2, kKey);
    myGc->enable(DrawFlag_ColorKey);
    myGc->enable(DrawFlag_Blend);
    myGc->setMode(BlendMode_ConstantAlpha);
    // The alpha is the top byte, 0x60; the colour bytes are white and don't enter the expected
    // value.
    myGc->setColorArgb32(0x60FFFFFFu);
    myGc->drawImage(myImage.get(), 0, nullptr);
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            const uint32_t expected = (x == 2 && y == 2) ? kBackground : blend565(sourceValue(x, y), kBackground, 0x60);
            ASSERT_EQ(target(x, y), expected) << x << "," << y;
        }
    }
}

TEST_F(DrawTest, PalettisedImageThroughItsPalette)
{
    std::vector<uint32_t> palette(256);
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = 0xFF000000u | (i * 0x010307u);
    // Reduced to R5G6B5 this entry is red 31, green 0, blue 31, which is 0xF81F, the key. The test
    // thus expects the key to match the colour looked up, not the index stored in the image.
    palette[9] = 0xFFFF00FFu;  // the key
    auto image = makeSurface(TeskFormat_P256X8R8G8B8, 8, 4, palette.data());
    // Each pixel holds its own position as index, 0 to 31, so index 9 is the pixel at (1, 1).
    fillSurface(*image, [](int32_t x, int32_t y) { return static_cast<uint32_t>(x + 8 * y); });
    myGc->enable(DrawFlag_ColorKey);
    myGc->drawImage(image.get(), 0, nullptr);
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            const uint32_t e = palette[static_cast<size_t>(x + 8 * y)];
            // The expected conversion drops the low bits without rounding. Index 31 gives
            // 0xFF1F5DD9: red 0x1F becomes 3, green 0x5D becomes 23, blue 0xD9 becomes 27,
            // together 0x1AFB.
            const uint32_t expected =
                (x + 8 * y == 9) ? kBackground : (((e >> 19) & 31) << 11) | (((e >> 10) & 63) << 5) | ((e >> 3) & 31);
            EXPECT_EQ(target(x, y), expected) << x << "," << y;
        }
    }
}

TEST_F(DrawTest, RectanglesAndLinesOfTheVertexArray)
{
    myGc->setColorArgb32(0xFFFFFFFFu);
    // Two opposite corners, (5, 5) and (15, 25). The second is exclusive, so columns 5 to 14 and
    // rows 5 to 24 are filled.
    const int16_t rect[4] = {5, 5, 15, 25};
    myGc->vertexArray(2, VertexType_Short, 0, rect);
    myGc->drawArrays(DrawMode_Rects, 0, 2);
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
            ASSERT_EQ(target(x, y), (x >= 5 && x < 15 && y >= 5 && y < 25) ? 0xFFFFu : kBackground) << x << "," << y;

    fillSurface(*myTarget, [](int32_t, int32_t) { return kBackground; });
    const int32_t line[4] = {2 << 16, 3 << 16, 9 << 16, 3 << 16};  // 16.16 vertices
    myGc->vertexArray(2, VertexType_Fixed, 0, line);
    // Shows that vertices pass through the matrix: the line given on row 3 must appear on row 4.
    // Its end point is left out, so columns 2 to 8 are drawn and column 9 isn't.
    myGc->translate(0, 1 << 16);
    myGc->drawArrays(DrawMode_Lines, 0, 2);
    for (int32_t x = 0; x < 64; ++x)
        EXPECT_EQ(target(x, 4), (x >= 2 && x < 9) ? 0xFFFFu : kBackground) << x;

    fillSurface(*myTarget, [](int32_t, int32_t) { return kBackground; });
    // Drops the one row translation of the line, which would otherwise shift the rectangle that
    // follows.
    myGc->loadIdentity();
    myGc->setOriginTopLeft(0);
    const int8_t bytes[4] = {0, 0, 3, 2};
    myGc->vertexArray(2, VertexType_Byte, 0, bytes);
    myGc->drawArrays(DrawMode_Rects, 0, 2);  // rows 0..1 from the bottom
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
            ASSERT_EQ(target(x, y), (x < 3 && y >= 46) ? 0xFFFFu : kBackground) << x << "," << y;

    fillSurface(*myTarget, [](int32_t, int32_t) { return kBackground; });
    // The vertex array is still the valid one from above, so the mode alone must stop these draws.
    for (int32_t mode : {0, 4, -1})
        myGc->drawArrays(mode, 0, 2);
    myGc->vertexArray(2, 0x1234, 0, bytes);  // no such vertex type
    myGc->drawArrays(DrawMode_Rects, 0, 2);
    EXPECT_EQ(targetPixels(), background().pixels);
}

TEST_F(DrawTest, RotatedImagesLeaveTheDirectPath)
{
    // No span-routine set is loaded here, so the span path finds no routine and draws nothing.
    myGc->translate(20 << 16, 0);
    // The angle is in 16.16 degrees. A quarter turn can't be done by a straight copy of rows, so
    // the draw must take the span path.
    myGc->rotate(90 << 16);
    myGc->drawImage(myImage.get(), 0, nullptr);
    EXPECT_EQ(targetPixels(), background().pixels);
    EXPECT_EQ(myGc->lastSpanRoutine(), nullptr);
}

TEST_F(DrawTest, NoTargetDrawsNothing)
{
    // Clears only the display's pointer. The fixture's surface stays alive, so its pixels can
    // still be checked for stray writes after the pointer is put back.
    myDisplay.myTarget = nullptr;
    myGc->drawImage(myImage.get(), 0, nullptr);
    const int16_t rect[4] = {0, 0, 4, 4};
    myGc->vertexArray(2, VertexType_Short, 0, rect);
    myGc->drawArrays(DrawMode_Rects, 0, 2);
    myGc->blitDoubled(myImage.get());
    myDisplay.myTarget = myTarget.get();
    EXPECT_EQ(targetPixels(), background().pixels);
}

// The first draw lets the context keep the target's pixels; each change after it must be seen,
// or a draw lands in memory that is gone or has another pitch. Inside a frame, and after a frame
// ended (the level's terrain pass ends the frame it draws in; the draws after it keep the target
// anew).
class KeptTargetTest : public DrawTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KeptTargetTest, TargetReleasedRemadeOrSwappedIsDrawnWhereItNowIs)
{
    // The parameter is true to stay in the frame opened by SetUp() and false to run the whole test
    // after it ended.
    if (!GetParam()) {
        myGc->endFrame();
        ASSERT_FALSE(myGc->inFrame());
    }
    myGc->drawImage(myImage.get(), 0, nullptr);
    // The surface object survives but its pixels are given up. The next draw has no place to write
    // and must not use the address kept by the draw before.
    myTarget->release();
    myGc->drawImage(myImage.get(), 0, nullptr);

    const SurfaceAttribute list[] = {
        {SurfaceAttr_ColorFormat, TeskFormat_R5G6B5}, {SurfaceAttr_Width, 24}, {SurfaceAttr_Height, 20}, {0, 0}};
    ASSERT_TRUE(myTarget->create(list));
    // The target was remade by hand and not through useTarget(), so the size that targetPixels()
    // reads by has to be set here.
    myWidth = 24;
    myHeight = 20;
    fillSurface(*myTarget, [](int32_t, int32_t) { return kBackground; });
    const int32_t m[4] = {0x10000, 0, 0, 0x10000};
    const int32_t t[2] = {4 << 16, 2 << 16};
    myGc->loadMatrix(m, t);
    myGc->drawImage(myImage.get(), 0, nullptr);
    Model remade{std::vector<uint32_t>(24 * 20, kBackground), 24, 20};
    modelCopy(remade, *myImage, 4, 2, Rect16(0, 0, 16, 16), false, false, false, Rect16(0, 0, 24, 20));
    EXPECT_EQ(targetPixels(), remade.pixels);

    // Same format and size as the target, so a context that compared only those would wrongly go
    // on drawing into the first surface.
    std::unique_ptr<SoftwareSurface> other = makeSurface(TeskFormat_R5G6B5, 24, 20);
    myDisplay.myTarget = other.get();
    myGc->drawImage(myImage.get(), 0, nullptr);
    myDisplay.myTarget = myTarget.get();
    // The image still goes to (4, 2), so its corners are (4, 2) and (4 + 15, 2 + 15) = (19, 17).
    EXPECT_EQ(pixelAt(*other, 4, 2), sourceValue(0, 0));
    EXPECT_EQ(pixelAt(*other, 19, 17), sourceValue(15, 15));
    EXPECT_EQ(targetPixels(), remade.pixels);

    // Remade in a 32-bit format the registry has no copy into: nothing is drawn, neither by the
    // draw that finds the new planes nor by the next, which must not reuse the 16-bit copy (a source
    // rectangle, so that the draws may take the kept resolution).
    const Rect16 whole(0, 0, 16, 16);
    // Makes the context resolve the 16-bit copy once more, right before the format changes under
    // it.
    myGc->drawImage(myImage.get(), 0, &whole);
    myTarget->release();
    const SurfaceAttribute wide[] = {
        {SurfaceAttr_ColorFormat, TeskFormat_X8R8G8B8}, {SurfaceAttr_Width, 24}, {SurfaceAttr_Height, 20}, {0, 0}};
    ASSERT_TRUE(myTarget->create(wide));
    // The 32-bit pixels hold 0x00001234, and pixelAt() reads four bytes here, so the expected
    // vector needs no conversion.
    fillSurface(*myTarget, [](int32_t, int32_t) { return kBackground; });
    myGc->drawImage(myImage.get(), 0, &whole);
    myGc->drawImage(myImage.get(), 0, &whole);
    EXPECT_EQ(targetPixels(), std::vector<uint32_t>(24 * 20, kBackground));
    if (!GetParam())
        myGc->beginFrame();  // as the fixture's end expects
}

INSTANTIATE_TEST_SUITE_P(InAndOutOfAFrame, KeptTargetTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "InAFrame" : "AfterAFrame"; });

// Within a frame the context keeps what it resolved for the last image draw; each change between
// two draws (state, colour, matrix, image format, target, clip) must still show in the pixels.
TEST_F(DrawTest, ChangesBetweenDrawsOfAFrameShowInThePixels)
{
    // Lies inside the 6 by 5 source used below: steps without the key copy this pixel and steps
    // with it leave the old one, so a key state kept too long shows.
    setPixel(*myImage, 1, 1, kKey);
    std::vector<uint32_t> palette(256);
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = 0xFF000000u | (i * 0x030507u);
    auto indexed = makeSurface(TeskFormat_P256X8R8G8B8, 16, 16, palette.data());
    // Within the 6 by 5 source the indexes run from 3 to 3 + 5 + 24 = 32 without repeating, so
    // each pixel looks up its own palette entry.
    fillSurface(*indexed, [](int32_t x, int32_t y) { return static_cast<uint32_t>(3 + x + 6 * y); });
    std::unique_ptr<SoftwareSurface> other = makeSurface(TeskFormat_R5G6B5, 64, 48);
    fillSurface(*other, [](int32_t, int32_t) { return kBackground; });
    const Rect16 source(0, 0, 6, 5);
    const auto copy = [](uint32_t s, uint32_t) { return s; };
    const auto keyed = [](uint32_t s, uint32_t old) { return s == kKey ? old : s; };
    // Returns the pixel rule for one alpha, captured by value so that it outlives this call inside
    // the Step.
    const auto mixed = [](uint32_t a) {
        return [a](uint32_t s, uint32_t old) {
            return s == kKey ? old : uint32_t{blend565(static_cast<uint16_t>(s), static_cast<uint16_t>(old), a)};
        };
    };
    // One change followed by one draw. The state carries over from step to step, so the steps
    // depend on their order and can't be moved or left out singly.
    struct Step {
        const char* name;
        std::function<void()> change;
        Surface* image;
        std::function<uint32_t(uint32_t, uint32_t)> pixel;  // (source value, old value): new value
        // Also selects which of the two models gets the pixels.
        Surface* target;                                    // where the draw lands; null: nothing drawn
        int32_t x, y;
        Rect16 clip;
    };
    SoftwareSurface* const main = myTarget.get();
    const Rect16 whole(0, 0, 64, 48);
    // Replaces the whole matrix, which also undoes an earlier rotation, whereas translate() in the
    // second step adds to what is there: 1 + 8 puts that block at column 9.
    auto place = [this](int32_t x, int32_t y) {
        const int32_t m[4] = {0x10000, 0, 0, 0x10000};
        const int32_t t[2] = {x << 16, y << 16};
        myGc->loadMatrix(m, t);
    };
    // The blocks are 6 pixels wide and set 8 apart, with the second row starting at row 10, so no
    // block covers another and each stays visible to the later comparisons.
    const Step steps[] = {
        {"first draw", [&] { place(1, 1); }, myImage.get(), copy, main, 1, 1, whole},
        {"same state, new translation", [&] { myGc->translate(8 << 16, 0); }, myImage.get(), copy, main, 9, 1, whole},
        {"colour key on",
         [&] {
             place(17, 1);
             myGc->enable(DrawFlag_ColorKey);
         },
         myImage.get(), keyed, main, 17, 1, whole},
        {"constant alpha",
         [&] {
             place(25, 1);
             myGc->enable(DrawFlag_Blend);
             myGc->setMode(BlendMode_ConstantAlpha);
             myGc->setColorArgb32(0x60FFFFFFu);
         },
         myImage.get(), mixed(0x60), main, 25, 1, whole},
        {"new colour alpha",
         [&] {
             place(33, 1);
             myGc->setColorArgb32(0xC0FFFFFFu);
         },
         myImage.get(), mixed(0xC0), main, 33, 1, whole},
        {"pushed, then popped state",
         [&] {
             place(41, 1);
             // The flag is turned off only between push and pop. After the pop, blending must be
             // on again with the alpha 0xC0 of the step before.
             myGc->pushState(DrawFlag_Blend);
             myGc->disable(DrawFlag_Blend);
             myGc->popState(DrawFlag_Blend);
         },
         myImage.get(), mixed(0xC0), main, 41, 1, whole},
        {"blend and key off",
         [&] {
             place(49, 1);
             myGc->disable(DrawFlag_Blend);
             myGc->disable(DrawFlag_ColorKey);
         },
         myImage.get(), copy, main, 49, 1, whole},
        {"palettised image", [&] { place(1, 10); }, indexed.get(), copy, main, 1, 10, whole},
        {"another target",
         [&] {
             place(9, 10);
             myDisplay.myTarget = other.get();
         },
         myImage.get(), copy, other.get(), 9, 10, whole},
        {"the first target again",
         [&] {
             place(17, 10);
             myDisplay.myTarget = main;
         },
         myImage.get(), copy, main, 17, 10, whole},
        {"clipped",
         [&] {
             place(25, 10);
             // Cuts a block at columns 25 to 30 and rows 10 to 14 down to source columns 2 to 4
             // and rows 0 to 2, so the copy must also start at an offset within the source.
             myGc->setClip(27, 10, 3, 3);
         },
         myImage.get(), copy, main, 25, 10, Rect16(27, 10, 3, 3)},
        {"rotated: no span set, nothing drawn",
         [&] {
             // The clip is opened again first; otherwise an empty result could come from the clip
             // and not from the rotation.
             myGc->setClip(0, 0, 64, 48);
             place(33, 10);
             myGc->rotate(90 << 16);
         },
         myImage.get(), copy, nullptr, 33, 10, whole},
        {"translated again", [&] { place(41, 10); }, myImage.get(), copy, main, 41, 10, whole},
        {"image remade with other pixels",
         [&] {
             place(49, 10);
             myImage->release();
             // Another size, so a kept pitch or address of the old plane would show.
             const SurfaceAttribute list[] = {{SurfaceAttr_ColorFormat, TeskFormat_R5G6B5},
                                              {SurfaceAttr_Width, 20},
                                              {SurfaceAttr_Height, 18},
                                              {0, 0}};
             // A failed assertion here leaves only the lambda, not the test; the pixel comparison
             // still follows.
             ASSERT_TRUE(myImage->create(list));
             fillSurface(*myImage, [](int32_t x, int32_t y) { return static_cast<uint32_t>(0x4000 + x * 3 + y * 5); });
         },
         myImage.get(), copy, main, 49, 10, whole},
    };
    Model expectedMain = background();
    Model expectedOther = background();
    for (const Step& step : steps) {
        step.change();
        myGc->drawImage(step.image, 0, &source);
        if (step.target != nullptr) {
            Model& m = step.target == main ? expectedMain : expectedOther;
            for (int32_t j = 0; j < source.h; ++j) {
                for (int32_t i = 0; i < source.w; ++i) {
                    const int32_t dx = step.x + i, dy = step.y + j;
                    if (dx < step.clip.x || dy < step.clip.y || dx >= step.clip.x + step.clip.w ||
                        dy >= step.clip.y + step.clip.h)
                        continue;
                    // Read after the change has run, so the remade image is compared with its new
                    // pixels. The step's pointer stays good because the object is remade in place.
                    uint32_t s = pixelAt(*step.image, i, j);
                    if (step.image == indexed.get()) {
                        const uint32_t e = palette[s];
                        s = (((e >> 19) & 31) << 11) | (((e >> 10) & 63) << 5) | ((e >> 3) & 31);
                    }
                    // The old value comes from the model itself, which is what key and blend rules
                    // need.
                    m.at(dx, dy) = step.pixel(s, m.at(dx, dy));
                }
            }
        }
        // Both surfaces are compared after each step, so a draw that lands in the wrong one is
        // caught at the step that caused it, even if nothing was to be drawn.
        ASSERT_EQ(targetPixels(), expectedMain.pixels) << step.name;
        std::vector<uint32_t> otherPixels;
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x)
                otherPixels.push_back(pixelAt(*other, x, y));
        ASSERT_EQ(otherPixels, expectedOther.pixels) << step.name;
    }
}

TEST_F(DrawTest, BlitterCacheKeepsTheKeyOfTheLastLookup)
{
    myGc->drawImage(myImage.get(), 0, nullptr);
    EXPECT_EQ(myGc->blitCache().srcFormat, TeskFormat_R5G6B5);
    EXPECT_EQ(myGc->blitCache().kind, BlitKind_Copy);
    EXPECT_NE(myGc->blitCache().routine, nullptr);
    // A fill has no source image: the colour itself acts as an A8R8G8B8 source, so the lookup must
    // replace both the format and the kind left by the image draw.
    myGc->setColorArgb32(0xFF000000u);
    const int16_t rect[4] = {0, 0, 4, 4};
    myGc->vertexArray(2, VertexType_Short, 0, rect);
    myGc->drawArrays(DrawMode_Rects, 0, 2);
    EXPECT_EQ(myGc->blitCache().srcFormat, TeskFormat_A8R8G8B8);
    EXPECT_EQ(myGc->blitCache().kind, BlitKind_Fill);
}

// ---- the doubled copy

class DoubledTest : public GcTest {};

TEST_F(DoubledTest, TwoPixelsBecomeAFourByTwoBlock)
{
    useTarget(4, 2);
    auto src = makeSurface(TeskFormat_R5G6B5, 2, 1);
    setPixel(*src, 0, 0, 0xAAAA);
    setPixel(*src, 1, 0, 0x5555);
    myGc->blitDoubled(src.get());
    // Listed row by row at width 4: each source pixel appears twice across, and the second row
    // repeats the first.
    EXPECT_EQ(targetPixels(), (std::vector<uint32_t>{0xAAAA, 0xAAAA, 0x5555, 0x5555, 0xAAAA, 0xAAAA, 0x5555, 0x5555}));
}

TEST_F(DoubledTest, FullFrameEqualsAPlainLoop)
{
    useTarget(480, 640);
    auto src = makeSurface(TeskFormat_R5G6B5, 240, 320);
    fillSurface(*src, [](int32_t x, int32_t y) { return static_cast<uint32_t>((x * 131 + y * 7919) & 0xFFFF); });
    myGc->blitDoubled(src.get());
    for (int32_t y = 0; y < 640; ++y)
        for (int32_t x = 0; x < 480; ++x)
            ASSERT_EQ(target(x, y), pixelAt(*src, x / 2, y / 2)) << x << "," << y;
}

TEST_F(DoubledTest, CopiesOnlyWhatFitsAndOnlyTheTargetsPixelSize)
{
    // Doubled, the 5 by 3 image would need 10 by 6 pixels. Only 4 by 2 whole source pixels fit
    // into 8 by 5, so row 4 must keep the background instead of receiving half a block.
    useTarget(8, 5, kBackground);
    auto big = makeSurface(TeskFormat_R5G6B5, 5, 3);
    fillSurface(*big, sourceValue);
    myGc->blitDoubled(big.get());
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(target(x, y), y < 4 ? sourceValue(x / 2, y / 2) : kBackground) << x << "," << y;

    fillSurface(*myTarget, [](int32_t, int32_t) { return kBackground; });
    // Four bytes a pixel against the target's two: the copy must be refused as a whole.
    auto wide = makeSurface(TeskFormat_X8R8G8B8, 2, 2);
    myGc->blitDoubled(wide.get());
    EXPECT_EQ(targetPixels(), std::vector<uint32_t>(40, kBackground));
}

TEST(CopyRowDoubledTest, SpecialisedSizesMatchTheByteForm)
{
    // Counts that reach the wide loops, the four-pixel loop and the single-pixel tail.
    for (int32_t count : {1, 7, 19, 37}) {
        for (int32_t n : {1, 2, 3, 4}) {
            std::vector<uint8_t> src(static_cast<size_t>(count * n));
            for (size_t i = 0; i < src.size(); ++i)
                src[i] = static_cast<uint8_t>(i * 29 + 3);
            const intptr_t pitch = 2 * count * n + 5;  // odd: rows not aligned
            // The 0xEE bytes before, between and after the two rows reveal any write outside them.
            // For one pixel of 2 bytes the pitch is 9 and the buffer 22 bytes; starting at offset
            // 1, the rows may fill only bytes 1 to 4 and 10 to 13.
            std::vector<uint8_t> out(static_cast<size_t>(2 * pitch + 4), 0xEE);
            copyRowDoubled(src.data(), out.data() + 1, count, n, pitch);
            std::vector<uint8_t> expected(out.size(), 0xEE);
            // Plain byte form of the copy: k picks the left or right twin and row the upper or
            // lower line, so each source byte is written four times.
            for (int32_t i = 0; i < count; ++i)
                for (int32_t b = 0; b < n; ++b)
                    for (intptr_t row : {intptr_t(0), pitch})
                        for (int32_t k : {0, 1})
                            expected[static_cast<size_t>(1 + row + (2 * i + k) * n + b)] =
                                src[static_cast<size_t>(i * n + b)];
            EXPECT_EQ(out, expected) << count << " pixels of " << n << " bytes";
        }
    }
}

}  // namespace
