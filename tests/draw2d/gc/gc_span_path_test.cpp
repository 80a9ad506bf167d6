// The span-routine path of the context with the committed image routines: where both paths
// apply they give the same pixels, and a quarter turn is an exact permutation of the source.
#include "tests/draw2d/gc/gc_fixture.h"
#include "tests/draw2d/gc/gc_span_sets.h"

#include "draw2d/Graphics.h"
#include "draw2d/Image.h"

namespace {

// No texel of the 12 x 7 image equals 0x1234, so a pixel left undrawn cannot pass for a drawn one.
constexpr uint16_t kBackground = 0x1234;

// Over the 12 x 7 image the values are all different: x adds at most 11 * 37 = 407 and a step in y
// adds 1103, so a swapped or shifted pixel shows. The largest is 2081 + 407 + 6618 = 9106, below
// the mask. 0xF81F is kept out so that a test can plant it by hand as a special pixel.
uint32_t texel(int32_t x, int32_t y)
{
    const uint32_t v = static_cast<uint32_t>(0x0821 + x * 37 + y * 1103) & 0xFFFF;
    return v == 0xF81F ? 1 : v;
}

class SpanPathTest : public GcTest {
protected:
    void SetUp() override
    {
        GcTest::SetUp();
        mySet = makeSpanSet({"image_copy_r5g6b5", "image_copy_p256"});
        ASSERT_NE(mySet, nullptr);
        myImage = makeSurface(TeskFormat_R5G6B5, 12, 7);
        fillSurface(*myImage, texel);
    }
    // The set is deleted after the fixture comes down, because a drawThrough with spans hands
    // mySet to the context and does not take it back.
    void TearDown() override
    {
        GcTest::TearDown();
        deleteSpanSet(mySet);
    }
    // Draws with the current matrix through one path into a fresh target; its pixels.
    std::vector<uint32_t> drawThrough(bool spans, int32_t flip, const Rect16* source)
    {
        // The target is replaced before beginFrame, which takes the clip from the target's size. A
        // fresh one also keeps the pixels of the previous path out of the comparison.
        useTarget(40, 30, kBackground);
        myGc->beginFrame();
        // Both the switch and the set are written on each call, so the result does not depend on
        // which path was drawn before.
        myGc->useSpanRoutineSet(spans ? 1 : 0);
        myGc->setSpanRoutineSet(spans ? mySet : nullptr);
        myGc->drawImage(myImage.get(), flip, source);
        myGc->endFrame();
        return targetPixels();
    }

    SpanRoutineSet* mySet = nullptr;
    std::unique_ptr<SoftwareSurface> myImage;
};

// The direct path serves as the reference: each case is drawn twice with the same matrix, flip and
// source, and no expected pixels are written out by hand.
TEST_F(SpanPathTest, TranslatedImagesMatchTheDirectPath)
{
    struct Case {
        const char* name;
        int32_t x, y, flip;
        bool hasSource;
        // With hasSource false this rectangle is ignored and a null source is passed, which draws
        // the whole image. The last case puts 12 x 7 pixels at (33, 26) of a 40 x 30 target, so 7
        // columns and 4 rows remain.
        Rect16 source;
    } cases[] = {
        {"whole image", 3, 4, 0, false, {}},         {"mirrored", 3, 4, 1, false, {}},
        {"upside down", 0, 0, 2, false, {}},         {"half turn of a region", 5, 2, 3, true, {2, 1, 6, 4}},
        {"cut by the target", 33, 26, 0, false, {}},
    };
    for (const Case& c : cases) {
        // The matrix carries over from case to case, so it starts from identity. It is set before
        // drawThrough and has to survive the beginFrame inside it.
        myGc->loadIdentity();
        myGc->translate(c.x << 16, c.y << 16);
        const std::vector<uint32_t> direct = drawThrough(false, c.flip, c.hasSource ? &c.source : nullptr);
        const std::vector<uint32_t> spans = drawThrough(true, c.flip, c.hasSource ? &c.source : nullptr);
        EXPECT_EQ(spans, direct) << c.name;
        // Equal pixels would also come from a context that ignored the set, so a span routine must
        // be on record as well.
        EXPECT_NE(myGc->lastSpanRoutine(), nullptr) << c.name;
    }
}

TEST_F(SpanPathTest, QuarterTurnsPermuteTheSource)
{
    struct Case {
        const char* name;
        int32_t transform;
    } cases[] = {{"clockwise", ImageTransform_Rot90}, {"counter-clockwise", ImageTransform_Rot270}};
    for (const Case& c : cases) {
        int32_t px = 0;
        int32_t py = 0;
        // The turn is made about the translated origin, so the origin has to move for the block to
        // land at (5, 3). Clockwise it becomes (5 + 7, 3) = (12, 3), counter-clockwise (5, 3 + 12)
        // = (5, 15).
        imageDrawPosition(5, 3, 12, 7, Anchor_TopLeft, c.transform, &px, &py);
        int32_t flip = 0;
        int32_t rotation = 0;
        imageTransformParts(c.transform, &flip, &rotation);
        myGc->loadIdentity();
        myGc->translate(px << 16, py << 16);
        // Rotating after the translation leaves the translation as it is; in the other order the
        // offset itself would be turned.
        myGc->rotate(rotation << 16);
        const std::vector<uint32_t> pixels = drawThrough(true, flip, nullptr);
        // The whole target is walked, not just the block, so a stray pixel outside it fails too.
        for (int32_t y = 0; y < 30; ++y) {
            for (int32_t x = 0; x < 40; ++x) {
                // The turned 7 x 12 block at (5, 3).
                const int32_t i = x - 5;
                const int32_t j = y - 3;
                uint32_t expected = kBackground;
                if (i >= 0 && i < 7 && j >= 0 && j < 12) {
                    // Block pixel (0, 0) comes from source (0, 6), the bottom left corner, for the
                    // clockwise turn, and from (11, 0), the top right corner, for the other one.
                    expected = c.transform == ImageTransform_Rot90 ? texel(j, 6 - i) : texel(11 - j, i);
                }
                ASSERT_EQ(pixels[static_cast<size_t>(y * 40 + x)], expected) << c.name << " at " << x << "," << y;
            }
        }
    }
}

}  // namespace

// ---- the sets as the renderer's start-up loads them from an archive

#include "core/resources/ResourceTypes.h"
#include "tests/support/WrittenArchive.h"

namespace {

// Here no set is handed to the context: the sets come from the resource manager, as records read
// out of a written archive.
class ArchiveSpanTest : public GcTest {
protected:
    void SetUp() override
    {
        GcTest::SetUp();
        // The hooks go in before the archive is opened and the sets are loaded, since the set
        // resources are created and loaded through them.
        installSpanSetHooks();
        ArchiveWriter writer;
        ASSERT_TRUE(addImageSpanSets(writer, QV_SPAN_DIR));
        WrittenArchive::addSurface(writer, 0x20, 12, 7);
        ASSERT_TRUE(myData.open(myRoot, writer));
        // Three sets with two record blobs each; a smaller number means that a set or a record did
        // not load.
        ASSERT_EQ(loadImageSpanSets(), 6);
    }
    void TearDown() override
    {
        // The uses taken by loadImageSpanSets are given back while the archive is still open, and
        // the payload hooks are removed after it is closed.
        releaseImageSpanSets();
        myData.close(myRoot);
        setResourcePayloadHooks(nullptr);
        GcTest::TearDown();
    }
    // The image drawn at (5, 3) with the transform, into a fresh 40 x 30 target.
    std::vector<uint32_t> drawImage(const Image& image, int32_t transform)
    {
        useTarget(40, 30, kBackground);
        myGc->beginFrame();
        Graphics* none = nullptr;
        image.drawTransformed(none, 5, 3, transform);
        myGc->endFrame();
        return targetPixels();
    }

    WrittenArchive myData;
};

TEST_F(ArchiveSpanTest, TurnedImagesOfEverySetArePermutationsOfTheDirectDraw)
{
    Image image(0x03000020u);
    ASSERT_NE(image.surface(), nullptr);
    fillSurface(*image.surface(), texel);
    // One pixel gets the value texel avoids, so the colour-key states have a pixel of their own to
    // follow through the turn.
    setPixel(*image.surface(), 3, 2, 0xF81F);
    struct State {
        const char* name;
        bool key, blend;
    } states[] = {{"opaque", false, false}, {"colour key", true, false}, {"constant alpha, colour key", true, true}};
    // By the table in SpanSetIdTest, the plain state maps to set 0x3000242, the key alone to
    // 0x30001A9, and the key with blend mode 0 to 0x300038B: the three ids loadImageSpanSets
    // loads.
    for (const State& st : states) {
        // Flags stay set on the context from one state to the next, so both are cleared first.
        myGc->disable(DrawFlag_ColorKey);
        myGc->disable(DrawFlag_Blend);
        if (st.key)
            myGc->enable(DrawFlag_ColorKey);
        if (st.blend) {
            myGc->enable(DrawFlag_Blend);
            myGc->setMode(BlendMode_ConstantAlpha);
            myGc->setColorArgb32(0x70FFFFFFu);
        }
        // The unturned draw in the same state is the reference, so the test needs no key or blend
        // arithmetic of its own.
        const std::vector<uint32_t> direct = drawImage(image, ImageTransform_None);
        const std::vector<uint32_t> turned = drawImage(image, ImageTransform_Rot90);
        EXPECT_NE(myGc->lastSpanRoutine(), nullptr) << st.name;
        for (int32_t y = 0; y < 30; ++y) {
            for (int32_t x = 0; x < 40; ++x) {
                const int32_t i = x - 5;
                const int32_t j = y - 3;
                uint32_t expected = kBackground;
                // For i = j = 0 the index is (3 + 6) * 40 + 5 = 365: column 5, row 9 of the
                // unturned draw, its bottom left pixel.
                if (i >= 0 && i < 7 && j >= 0 && j < 12) {
                    // Turned clockwise: the source pixel (j, 6 - i), as the direct draw put it.
                    expected = direct[static_cast<size_t>((3 + 6 - i) * 40 + 5 + j)];
                }
                ASSERT_EQ(turned[static_cast<size_t>(y * 40 + x)], expected) << st.name << " at " << x << "," << y;
            }
        }
    }
}

}  // namespace

#include "surface/PixelBuffer.h"

namespace {

TEST_F(SpanPathTest, ImagesWithUpwardRowsMatchTheDirectPath)
{
    // Rows stored bottom-up: a negative pitch, the texture's data at the last row.
    auto upward = std::make_unique<SoftwareSurface>();
    const TeskFormat formats[3] = {TeskFormat_R5G6B5, 0, 0};
    ASSERT_TRUE(upward->createPlanes(formats, 12, 7, nullptr, nullptr, PitchMode_Upward, 0, nullptr, false));
    void* data = nullptr;
    int32_t pitch = 0;
    // The lock serves to read the pitch. Were it not negative, the comparisons below would pass
    // without testing upward rows.
    upward->lock(&data, &pitch, 0, nullptr);
    upward->unlock(0);
    ASSERT_LT(pitch, 0);
    fillSurface(*upward, texel);
    // drawThrough draws myImage, so the upward surface takes its place and the one from SetUp is
    // freed.
    myImage = std::move(upward);
    const Rect16 region(2, 1, 6, 4);
    // The cast gives both list elements one type; a bare nullptr would keep the list's type from
    // being deduced.
    for (const Rect16* source : {static_cast<const Rect16*>(nullptr), &region}) {
        // Flip 2 walks the rows the other way, and the region starts at row 1, so a wrong first
        // row or a wrong row step shows.
        for (int32_t flip : {0, 2}) {
            myGc->loadIdentity();
            myGc->translate(4 << 16, 5 << 16);
            const std::vector<uint32_t> direct = drawThrough(false, flip, source);
            const std::vector<uint32_t> spans = drawThrough(true, flip, source);
            EXPECT_EQ(spans, direct) << (source ? "region" : "whole") << " flip " << flip;
        }
    }
}

}  // namespace
