// The Graphics record and the shape routines, drawn through the context into a software surface.
#include "tests/draw2d/gc/gc_fixture.h"

#include "draw2d/Graphics.h"

#include <set>
#include <utility>

namespace {

// Equals the fill useTarget uses by default. drawn() takes any other value as drawn, so a shape
// painted black would go unseen.
constexpr uint16_t kBackground = 0x0000;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

using Cells = std::set<std::pair<int32_t, int32_t>>;

class GraphicsTest : public GcTest {
protected:
    void SetUp() override
    {
        GcTest::SetUp();
        // One frame stays open for the whole test body and is closed before the fixture comes
        // down; the shapes are drawn inside it.
        myGc->beginFrame();
        myG = Graphics{0, 0, 64, 48, kWhite};
    }
    void TearDown() override
    {
        myGc->endFrame();
        GcTest::TearDown();
    }
    // The cells whose pixel is not the background.
    Cells drawn()
    {
        Cells out;
        for (int32_t y = 0; y < myHeight; ++y)
            for (int32_t x = 0; x < myWidth; ++x)
                if (target(x, y) != kBackground)
                    out.insert({x, y});
        return out;
    }
    void clear()
    {
        fillSurface(*myTarget, [](int32_t, int32_t) { return kBackground; });
    }

    Graphics myG;
};

// A width or height of 0 gives the empty set.
Cells block(int32_t x, int32_t y, int32_t w, int32_t h)
{
    Cells out;
    for (int32_t j = 0; j < h; ++j)
        for (int32_t i = 0; i < w; ++i)
            out.insert({x + i, y + j});
    return out;
}

TEST_F(GraphicsTest, RectanglesOutlinesAndFrames)
{
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas capture nothing and get the record as their
        // argument.
        void (*draw)(Graphics&);
        Cells expected;
    } cases[] = {
        {"fillRect of width 0", [](Graphics& g) { g.fillRect(10, 20, 0, 5); }, {}},
        {"fillRect 3 by 2", [](Graphics& g) { g.fillRect(10, 20, 3, 2); }, block(10, 20, 3, 2)},
        {"outline 4 by 3",
         [](Graphics& g) { g.drawRectOutline(0, 0, 4, 3); },
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {3, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2}}},
        {"frame with every side skipped", [](Graphics&) { drawFrame16(Rect16(2, 2, 10, 10), kWhite, 2, 15); }, {}},
        {"frame of band 2, sides only",
         [](Graphics&) { drawFrame16(Rect16(2, 2, 10, 10), kWhite, 2, FrameSkip_Top | FrameSkip_Bottom); },
         [] {
             Cells c = block(2, 2, 2, 10);
             // The frame spans x from 2 to 12, so its right band of 2 starts at column 10. With
             // top and bottom skipped, the two sides run the full 10 rows.
             Cells r = block(10, 2, 2, 10);
             c.insert(r.begin(), r.end());
             return c;
         }()},
        {"corners of fillRectCorners", [](Graphics&) { fillRectCorners(3, 4, 6, 5, kWhite); }, block(3, 4, 3, 1)},
        {"clipped by the context",
         [](Graphics& g) {
             g.setClip(0, 0, 5, 5);
             g.fillRect(3, 3, 10, 10);
         },
         block(3, 3, 2, 2)},
    };
    for (const Case& c : cases) {
        clear();
        // The last case narrows the clip, and a clip outlives the draw, so it is reset along with
        // the pixels.
        myG.setClip(0, 0, 64, 48);
        c.draw(myG);
        EXPECT_EQ(drawn(), c.expected) << c.name;
    }
}

// fill covers the record's clip with the colour it is given and leaves the record's own colour
// alone. drawLine does the opposite: it uses the record's colour and leaves it current in the
// context.
TEST_F(GraphicsTest, FillUsesItsArgumentAndLinesLeaveTheirColour)
{
    myG.setClip(4, 5, 3, 2);
    myG.fill(0xFF00FF00u);
    EXPECT_EQ(drawn(), block(4, 5, 3, 2));
    // Full green in R5G6B5 is the middle six bits, 0x07E0.
    EXPECT_EQ(target(4, 5), 0x07E0u);
    EXPECT_EQ(myG.color, kWhite);

    myG.setClip(0, 0, 64, 48);
    myG.setColor(0xFF0000FFu);
    myG.drawLine(1, 10, 5, 10);
    EXPECT_EQ(myGc->currentColor().packed, 0xFF0000FFu);
    EXPECT_EQ(target(1, 10), 0x001Fu);
    EXPECT_EQ(target(4, 10), 0x001Fu);
    EXPECT_EQ(target(5, 10), kBackground);  // the end point is not drawn
    EXPECT_EQ(myGc->flag(DrawFlag_ColorKey), 0);
}

// Shapes are drawn with the key out of force, yet the flag the caller had set must read 1 again
// afterwards.
TEST_F(GraphicsTest, ShapesIgnoreTheColourKeyAndRestoreIt)
{
    myGc->enable(DrawFlag_ColorKey);
    myG.fillRect(0, 0, 2, 2);
    EXPECT_EQ(drawn(), block(0, 0, 2, 2));
    EXPECT_EQ(myGc->flag(DrawFlag_ColorKey), 1);
}

TEST_F(GraphicsTest, ClipOfTheRecordAndResetClip)
{
    // Smaller than the 64 x 48 target, so the checks can tell whether resetClip took its size from
    // the logical screen or from the target.
    struct Screen : LogicalScreen {
        int32_t logicalWidth() const override { return 30; }
        int32_t logicalHeight() const override { return 20; }
    } screen;
    // The screen is a local object, so the previous one must be put back before the test ends. The
    // checks between are EXPECTs, which do not return early and skip that.
    LogicalScreen* previous = setLogicalScreen(&screen);
    myG.setClip(1, 2, 3, 4);
    Rect16 r;
    EXPECT_EQ(myG.clipRect(r), Rect16(1, 2, 3, 4));
    EXPECT_EQ(*myGc->clipRect(), Rect16(1, 2, 3, 4));
    myG.resetClip();
    EXPECT_EQ(myG.clipRect(r), Rect16(0, 0, 30, 20));
    EXPECT_EQ(myGc->targetClip(), Rect16(0, 0, 30, 20));
    setLogicalScreen(previous);
}

TEST_F(GraphicsTest, TilesCoverTheAreaEdgeToEdge)
{
    auto tile = makeSurface(TeskFormat_R5G6B5, 16, 16);
    // Values run from 0x100 to 0x1FF, all different and none equal to the background, so a seam,
    // gap or overlap of tiles shows.
    fillSurface(*tile, [](int32_t x, int32_t y) { return static_cast<uint32_t>(0x100 + x + 16 * y); });
    myGc->translate(2 << 16, 3 << 16);
    // 40 x 20 is no multiple of 16: the columns are 16, 16 and 8 wide, the rows 16 and 4 high, so
    // the last tiles have to be cut.
    tileImage(tile.get(), 0, 0, 40, 20);
    for (int32_t y = 0; y < 48; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
            const int32_t ax = x - 2;
            const int32_t ay = y - 3;
            const bool inside = ax >= 0 && ax < 40 && ay >= 0 && ay < 20;
            // For example, area pixel (35, 17) falls on tile pixel (3, 1), which holds 0x100 + 3 +
            // 16 = 0x113.
            ASSERT_EQ(target(x, y), inside ? static_cast<uint32_t>(0x100 + ax % 16 + 16 * (ay % 16)) : kBackground)
                << x << "," << y;
        }
    }
    const int32_t* t = nullptr;
    myGc->getMatrix(nullptr, &t);
    EXPECT_EQ(t[0], 2 << 16);  // the entry matrix is back
    // A null tile has to be accepted; the call passes by returning.
    tileImage(nullptr, 0, 0, 10, 10);
}

}  // namespace
