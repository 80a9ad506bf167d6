// State of the graphics context: flags and their stacks, colours, matrices, clips, the resolved
// draw state and the span-set table, the service registration.
#include "tests/draw2d/gc/gc_fixture.h"

#include "core/runtime/Service.h"

namespace {

using StateTest = GcTest;

// The clip is already the fixture's 64 x 48 target although no frame has begun.
TEST_F(StateTest, DefaultsAfterInit)
{
    EXPECT_TRUE(myGc->initialised());
    EXPECT_EQ(myGc->backend(), RenderBackend_Software);
    EXPECT_EQ(myGc->originTopLeft(), 1);
    EXPECT_EQ(myGc->flag(DrawFlag_ColorKey), 0);
    EXPECT_EQ(myGc->flag(DrawFlag_AlphaTest), 0);
    EXPECT_EQ(myGc->flag(DrawFlag_Blend), 0);
    EXPECT_EQ(myGc->mode(), BlendMode_SourceAlpha);
    EXPECT_EQ(*myGc->clipRect(), Rect16(0, 0, 64, 48));
}

// The registry deals in Service pointers, so the context has to be recovered from one by
// graphicsContextFromService, and the result must be the very object the fixture made.
TEST_F(StateTest, ServiceIsFoundThroughItsSecondBase)
{
    Service* service = findService(ServiceId_GraphicsContext);
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(graphicsContextFromService(service), myGc);
    EXPECT_EQ(findGraphicsContext(), myGc);
    // Planted so that there is a cached pointer to lose: after the context is gone, neither the
    // registry nor this cache may still lead to it.
    myRoot.setCachedGraphicsContext(service);
    myGc->shutdown();
    delete myGc;
    // The object is gone, so the fixture must not be left with a pointer to it.
    myGc = nullptr;
    EXPECT_EQ(findService(ServiceId_GraphicsContext), nullptr);
    EXPECT_EQ(myRoot.cachedGraphicsContext(), nullptr);
}

TEST_F(StateTest, FlagTwoIsNoFlagAndGroupTwoSavesTheColour)
{
    // A state group and the number 7 are not drawing flags; the three real flags are ORed together
    // to show that none was switched on by them.
    myGc->enable(StateGroup_Color);
    myGc->enable(7);
    EXPECT_EQ(myGc->flag(DrawFlag_AlphaTest) | myGc->flag(DrawFlag_Blend) | myGc->flag(DrawFlag_ColorKey), 0);

    myGc->setColorArgb32(0xFF112233u);
    myGc->pushState(StateGroup_Color);
    myGc->setColorArgb32(0x80FFFFFFu);
    EXPECT_EQ(myGc->currentColor().packed, 0x80FFFFFFu);
    myGc->popState(StateGroup_Color);
    EXPECT_EQ(myGc->currentColor().packed, 0xFF112233u);

    // Pushing the blend flag saves the blend mode with it, so one pop brings back both the cleared
    // flag and the source-alpha mode.
    myGc->pushState(DrawFlag_Blend);
    myGc->enable(DrawFlag_Blend);
    myGc->setMode(BlendMode_ConstantAlpha);
    myGc->popState(DrawFlag_Blend);
    EXPECT_EQ(myGc->flag(DrawFlag_Blend), 0);
    EXPECT_EQ(myGc->mode(), BlendMode_SourceAlpha);
}

TEST_F(StateTest, ColourSettersKeepBothForms)
{
    myGc->setColorArgb32(0x80FF0000u);
    // A byte widens to 16 bits by a factor of 257: 0x80 becomes 0x8080 and 255 becomes 65535, the
    // full range. The channels run alpha, red, green from index 0.
    EXPECT_EQ(myGc->currentColor().channels[0], 0x80 * 257);
    EXPECT_EQ(myGc->currentColor().channels[1], 255 * 257);
    EXPECT_EQ(myGc->currentColor().channels[2], 0);
    // 0x10000 is 1.0 in 16.16 and must come out as byte 0xFF, not run over to 0x100.
    myGc->setColorComponents(0x10000, 0, 0, 0x10000);
    EXPECT_EQ(myGc->currentColor().packed, 0xFF0000FFu);
    Color c;
    c.setBytes(0x40, 1, 2, 3);
    myGc->setColor(c);
    EXPECT_EQ(myGc->currentColor().packed, 0x40010203u);
}

TEST_F(StateTest, ClipInAFrameIsCutToTheTarget)
{
    useTarget(240, 160);
    myGc->setClip(1, 2, 3, 4);  // before the frame: replaced by beginFrame
    myGc->beginFrame();
    EXPECT_EQ(*myGc->clipRect(), Rect16(0, 0, 240, 160));
    EXPECT_EQ(myGc->targetClip(), Rect16(0, 0, 240, 160));
    // The right and bottom edges are -10 + 50 = 40, so the part on the target is 40 x 40. clipRect
    // still gives the rectangle as asked for, while targetClip gives the cut one.
    myGc->setClip(-10, -10, 50, 50);
    EXPECT_EQ(myGc->targetClip(), Rect16(0, 0, 40, 40));
    EXPECT_EQ(*myGc->clipRect(), Rect16(-10, -10, 50, 50));
    // Starts at x = 300 on a target 240 wide, so nothing is left; an empty clip is reported as
    // width 0 rather than a negative width.
    myGc->setClipRect(Rect16(300, 10, 20, 20));
    EXPECT_EQ(myGc->targetClip().w, 0);
    myGc->endFrame();
    myGc->setClip(5, 5, 5, 5);  // outside a frame: the clip in force stays
    EXPECT_EQ(myGc->targetClip().w, 0);
}

// Angles are degrees in 16.16. Quarter turns must give exact 0 and 0x10000 entries, with no
// rounding residue. 23039 is about 0.35 of a degree: a true sine would put about 402 off the
// diagonal, but the context leaves the matrix at exact identity.
TEST_F(StateTest, RotateByQuarterTurnsAndTinyAngles)
{
    struct Case {
        int32_t degrees;
        int32_t expected[4];
    } cases[] = {
        {90 * 65536, {0, -0x10000, 0x10000, 0}},
        {-90 * 65536, {0, 0x10000, -0x10000, 0}},
        {23039, {0x10000, 0, 0, 0x10000}},
        {-23039, {0x10000, 0, 0, 0x10000}},
    };
    for (const Case& c : cases) {
        myGc->loadIdentity();
        myGc->translate(3 * 65536, 4 * 65536);
        myGc->rotate(c.degrees);
        const int32_t* m = nullptr;
        const int32_t* t = nullptr;
        myGc->getMatrix(&m, &t);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(std::vector<int32_t>(m, m + 4), std::vector<int32_t>(c.expected, c.expected + 4)) << c.degrees;
        // The rotation is applied inside the translation set before it, so the offset stays at (3,
        // 4) for each angle.
        EXPECT_EQ(t[0], 3 * 65536);
        EXPECT_EQ(t[1], 4 * 65536);
    }
}

// The input 1, 2, 3, 4 is read as the columns (1, 2) and (3, 4); handed out by rows, the same
// matrix is 1, 3, 2, 4. Feeding the output of getMatrix straight back to loadMatrix would
// therefore transpose it.
TEST_F(StateTest, LoadMatrixIsColumnWiseGetMatrixRowWise)
{
    const int32_t m[4] = {1, 2, 3, 4};
    const int32_t t[2] = {5, 6};
    myGc->loadMatrix(m, t);
    const int32_t* out = nullptr;
    myGc->getMatrix(&out, nullptr);
    EXPECT_EQ(std::vector<int32_t>(out, out + 4), (std::vector<int32_t>{1, 3, 2, 4}));
    myGc->getMatrix(nullptr, nullptr);  // nothing to hand out, nothing changes
    EXPECT_EQ(std::vector<int32_t>(out, out + 4), (std::vector<int32_t>{1, 3, 2, 4}));
}

TEST_F(StateTest, SecondInitStartsAfresh)
{
    myGc->setColorArgb32(0xFF123456u);
    myGc->enable(DrawFlag_Blend);
    // Leaves an extra matrix on the stack, so that the depth of 1 checked below shows that init
    // reset the stack.
    myGc->pushMatrix();
    EXPECT_TRUE(myGc->init());
    EXPECT_NE(myGc->currentColor().packed, 0xFF123456u);
    EXPECT_EQ(myGc->flag(DrawFlag_Blend), 0);
    EXPECT_EQ(myGc->raster()->myMatrices2D.depth, 1);
}

// Checks how stored flags and mode turn into the state a draw uses. Key and test together cannot
// be drawn, nor can a keyed image with blend mode 1. For an image in mode 1, blending survives
// when the tested format is A8R8G8B8 but is dropped for R5G6B5, with the test on in both. A
// primitive turns mode 0 into 1 and may be keyed.
TEST_F(StateTest, ResolvedDrawState)
{
    struct Case {
        const char* name;
        uint8_t key, test, blend;
        int32_t mode;
        bool primitive;
        TeskFormat tested;
        // When this is false the three expected outputs mean nothing and are not compared.
        bool drawable;
        uint8_t outTest, outBlend;
        int32_t outMode;
    } cases[] = {
        {"plain", 0, 0, 0, 1, false, TeskFormat_A8R8G8B8, true, 0, 0, 1},
        {"key and test", 1, 1, 0, 1, false, TeskFormat_A8R8G8B8, false, 1, 0, 1},
        {"blend mode 1 with key", 1, 0, 1, 1, false, TeskFormat_A8R8G8B8, false, 0, 1, 1},
        {"image blend mode 1", 0, 0, 1, 1, false, TeskFormat_A8R8G8B8, true, 1, 1, 1},
        {"image blend mode 1, tested format without alpha", 0, 0, 1, 1, false, TeskFormat_R5G6B5, true, 1, 0, 1},
        {"image blend mode 0 clears the test", 0, 1, 1, 0, false, TeskFormat_A8R8G8B8, true, 0, 1, 0},
        {"primitive mode 0 becomes 1", 0, 0, 1, 0, true, TeskFormat_A8R8G8B8, true, 1, 1, 1},
        {"primitive keyed mode 0", 1, 0, 1, 0, true, TeskFormat_A8R8G8B8, true, 1, 1, 1},
        {"other mode keeps the test", 0, 1, 1, 5, false, TeskFormat_A8R8G8B8, true, 1, 1, 5},
    };
    for (const Case& c : cases) {
        (c.key ? myGc->enable(DrawFlag_ColorKey) : myGc->disable(DrawFlag_ColorKey));
        (c.test ? myGc->enable(DrawFlag_AlphaTest) : myGc->disable(DrawFlag_AlphaTest));
        (c.blend ? myGc->enable(DrawFlag_Blend) : myGc->disable(DrawFlag_Blend));
        myGc->setMode(c.mode);
        uint8_t key, test, blend;
        int32_t mode;
        // A non-null draw mode pointer is what tells resolveDrawState that a primitive is drawn;
        // images pass null.
        const int32_t marker = DrawMode_Lines;
        const bool drawable = myGc->resolveDrawState(TeskFormat_R5G6B5, c.tested, &key, &test, &blend, &mode,
                                                     c.primitive ? &marker : nullptr);
        EXPECT_EQ(drawable, c.drawable) << c.name;
        if (drawable) {
            EXPECT_EQ(test, c.outTest) << c.name;
            EXPECT_EQ(blend, c.outBlend) << c.name;
            EXPECT_EQ(mode, c.outMode) << c.name;
        }
        // Resolving works on copies: an R5G6B5 image may be drawn unblended while the stored blend
        // flag stays 1 for the next draw.
        EXPECT_EQ(myGc->flag(DrawFlag_Blend), c.blend) << "stored state untouched: " << c.name;
    }
}

// Without blending, the alpha test outranks the key: (1, 1, 0) and (0, 1, 0) share 0x300032E. With
// blend mode 1 neither flag matters in the rows given. A mode with no set of its own, such as 9,
// falls back to 0x3000242, the plain set, even with the key on.
TEST(SpanSetIdTest, TableOfSets)
{
    struct Case {
        uint8_t key, test, blend;
        int32_t mode;
        uint32_t id;
    } cases[] = {
        {0, 0, 1, 1, 0x30002BB}, {1, 1, 1, 1, 0x30002BB}, {1, 0, 1, 0, 0x300038B},
        {0, 1, 1, 0, 0x30001D8}, {1, 0, 1, 9, 0x3000242}, {0, 1, 0, 0, 0x300032E},
        {1, 1, 0, 1, 0x300032E}, {1, 0, 0, 0, 0x30001A9}, {0, 0, 0, 1, 0x3000242},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SoftwareGraphicsContext::spanRoutineSetId(c.key, c.test, c.blend, c.mode), c.id);
    }
    // The arguments are the blend flag and the mode; with the flag off the mode has no say, and
    // mode 2 has no blit blend.
    EXPECT_EQ(blitBlendFor(0, 1), BlitBlend_None);
    EXPECT_EQ(blitBlendFor(1, 0), BlitBlend_ConstantAlpha);
    EXPECT_EQ(blitBlendFor(1, 1), BlitBlend_ColorAlpha);
    EXPECT_EQ(blitBlendFor(1, 2), BlitBlend_None);
}

TEST(NoRendererTest, ContextWithoutADisplayStaysDownAndDrawsNothing)
{
    TestRoot root;
    // Declared after the root, so it is destroyed first.
    SoftwareGraphicsContext gc;
    // Nothing is asserted beyond this failure: the calls that follow pass by returning, up to a
    // shutdown of a context that never came up.
    EXPECT_FALSE(gc.init());
    // None of these may touch a missing raster context or missing stacks.
    gc.beginFrame();
    gc.setColorArgb32(0xFFFFFFFFu);
    gc.pushState(StateGroup_Color);
    gc.translate(65536, 65536);
    gc.rotate(90 * 65536);
    gc.pushMatrix();
    gc.drawImage(nullptr, 0, nullptr);
    gc.drawArrays(DrawMode_Rects, 0, 2);
    gc.blitDoubled(nullptr);
    gc.endFrame();
    gc.shutdown();
}

}  // namespace
