// The soft-key bar: the icon strip's cells at the bottom corners of the logical screen, placed
// by the soft-key settings for portrait or landscape, trading sides when swapped, and nothing
// before the first labels; and the controller's frame: its clears as its flags say, the bar last.
#include "game/GameController.h"
#include "game/GameFlow.h"
#include "game/KeyState.h"

#include "draw2d/Graphics.h"
#include "draw2d/Image.h"
#include "tests/draw2d/gc/gc_fixture.h"
#include "tests/support/WrittenArchive.h"

#include <cstdint>
#include <functional>
#include <new>
#include <vector>

namespace {

// Five cells of 10 x 8; every pixel of cell c holds the value 0x100 + c.
constexpr int32_t CellWidth = 10;
constexpr int32_t StripHeight = 8;

class FixedScreen : public LogicalScreen {
public:
    int32_t logicalWidth() const override { return myWidth; }
    int32_t logicalHeight() const override { return myHeight; }
    int32_t myWidth = 0;
    int32_t myHeight = 0;
};

class SoftKeyDrawTest : public GcTest {
protected:
    void SetUp() override
    {
        GcTest::SetUp();
        ArchiveWriter writer;
        WrittenArchive::addSurface(writer, ImageId_SoftKeyIcons, SoftKeyIconCells * CellWidth, StripHeight);
        ASSERT_TRUE(myData.open(myRoot, writer));
        myPreviousScreen = setLogicalScreen(&myScreen);

        myKeys.reset(new KeyState());
        myKeys->setSoftKeysSwapped(false);  // loads the strip
        ASSERT_NE(myKeys->iconStrip(), nullptr);
        ASSERT_NE(myKeys->iconStrip()->surface(), nullptr);
        fillSurface(*myKeys->iconStrip()->surface(),
                    [](int32_t x, int32_t) { return 0x100u + static_cast<uint32_t>(x / CellWidth); });
        myOpen = true;
    }

    void TearDown() override
    {
        if (myOpen) {
            myKeys.reset();
            myData.close(myRoot);
        }
        setLogicalScreen(myPreviousScreen);
        GcTest::TearDown();
    }

    // Draws the bar on a fresh target of the size; the clip starts empty to show that the bar
    // resets it to the logical screen.
    void drawOn(int32_t width, int32_t height, const SoftKeyPositions& positions)
    {
        useTarget(width, height);
        myScreen.myWidth = width;
        myScreen.myHeight = height;
        Graphics graphics{0, 0, 0, 0, 0};
        myGc->beginFrame();
        myKeys->drawSoftKeys(&graphics, width, height, positions);
        myGc->endFrame();
        if (myKeys->barHeight() > 0) {
            EXPECT_EQ(graphics.w, width);
            EXPECT_EQ(graphics.h, height);
        }
    }

    // The columns of row y holding the value.
    std::vector<int32_t> columnsHolding(int32_t y, uint32_t value)
    {
        std::vector<int32_t> out;
        for (int32_t x = 0; x < myWidth; ++x)
            if (target(x, y) == value)
                out.push_back(x);
        return out;
    }

    static std::vector<int32_t> span(int32_t from, int32_t count)
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < count; ++i)
            out.push_back(from + i);
        return out;
    }

    FixedScreen myScreen;
    LogicalScreen* myPreviousScreen = nullptr;
    WrittenArchive myData;
    std::unique_ptr<KeyState> myKeys;
    bool myOpen = false;
};

TEST_F(SoftKeyDrawTest, NothingIsDrawnBeforeTheFirstLabels)
{
    EXPECT_EQ(myKeys->barHeight(), 0);
    drawOn(240, 320, {-1, -1, -1, 4});
    EXPECT_EQ(targetPixels(), std::vector<uint32_t>(240 * 320, 0));
}

TEST_F(SoftKeyDrawTest, PortraitPlacesTheIconsByTheirSettings)
{
    myKeys->setSoftKeyLabels(24);  // left cell 3, right cell 2
    EXPECT_EQ(myKeys->barHeight(), StripHeight);
    drawOn(240, 320, {50, 60, -1, 4});
    for (int32_t y : {312, 319}) {
        EXPECT_EQ(columnsHolding(y, 0x103), span(0, CellWidth)) << y;    // absent setting: 0
        EXPECT_EQ(columnsHolding(y, 0x102), span(226, CellWidth)) << y;  // right edge at 236
    }
    EXPECT_EQ(columnsHolding(311, 0x103), std::vector<int32_t>());
}

TEST_F(SoftKeyDrawTest, LandscapeUsesItsOwnSettingsAndASwapTradesTheSides)
{
    myKeys->setSoftKeyLabels(0x20 | 0x02);  // left cell 1, right cell 1
    myKeys->setSoftKeyLabels(0x40 | 0x08);  // left cell 4, right cell 2
    drawOn(320, 240, {7, 3, 100, 100});
    EXPECT_EQ(columnsHolding(235, 0x104), span(7, CellWidth));
    EXPECT_EQ(columnsHolding(235, 0x102), span(307, CellWidth));

    myKeys->setSoftKeysSwapped(true);
    fillSurface(*myKeys->iconStrip()->surface(),
                [](int32_t x, int32_t) { return 0x100u + static_cast<uint32_t>(x / CellWidth); });
    drawOn(320, 240, {7, 3, 100, 100});
    EXPECT_EQ(columnsHolding(235, 0x102), span(7, CellWidth));
    EXPECT_EQ(columnsHolding(235, 0x104), span(307, CellWidth));

    myKeys->setSoftKeyLabels(0x02);  // no left icon: only the right cell, on the left side
    drawOn(320, 240, {7, 3, 100, 100});
    EXPECT_EQ(columnsHolding(235, 0x101), span(7, CellWidth));
    EXPECT_EQ(columnsHolding(235, 0x104), std::vector<int32_t>());
}

// Settings from a hand-written file are bounded to the screen: below 0 counts as 0, past the
// width as the width, however far they lie (no 16.16 product wraps them back onto the screen).
TEST_F(SoftKeyDrawTest, SettingsPastTheScreenAreBoundedToIt)
{
    myKeys->setSoftKeyLabels(24);  // left cell 3, right cell 2
    const struct {
        const char* name;
        SoftKeyPositions positions;
        int32_t left, right;  // first columns of the two icons; -1: not on the screen
    } cases[] = {
        {"far past both edges", {-1, -1, 100000, 100000}, 240, -1},
        {"far below zero", {-1, -1, -100000, -100000}, 0, 230},
        {"wrapping as 16.16", {-1, -1, 65536 + 10, 65536 + 4}, 240, -1},
        {"the ends of the range", {-1, -1, INT32_MAX, INT32_MIN}, 240, 230},
        {"just inside", {-1, -1, 230, 230}, 230, 0},
    };
    for (const auto& c : cases) {
        drawOn(240, 320, c.positions);
        const std::vector<int32_t> left = columnsHolding(315, 0x103);
        const std::vector<int32_t> right = columnsHolding(315, 0x102);
        EXPECT_EQ(left, c.left >= 0 && c.left < 240 ? span(c.left, CellWidth) : std::vector<int32_t>()) << c.name;
        EXPECT_EQ(right, c.right >= 0 ? span(c.right, CellWidth) : std::vector<int32_t>()) << c.name;
    }
}

TEST_F(SoftKeyDrawTest, TheControllerClearsAsItsFlagsSayAndDrawsTheBarLast)
{
    GameController controller;
    controller.myScreenWidth = 240;
    controller.myScreenHeight = 320;
    // A game-flow state that neither changes on a tick nor draws anything here (no images, no box).
    ASSERT_NE(controller.gameFlow(), nullptr);
    controller.gameFlow()->myState = GameFlowState_HelpPageA;
    KeyState& keys = *controller.keyState();
    keys.setSoftKeysSwapped(false);
    ASSERT_NE(keys.iconStrip()->surface(), nullptr);
    fillSurface(*keys.iconStrip()->surface(),
                [](int32_t x, int32_t) { return 0x100u + static_cast<uint32_t>(x / CellWidth); });
    keys.setSoftKeyLabels(16 | 2);  // left cell 3, right cell 1
    myScreen.myWidth = 240;
    myScreen.myHeight = 320;
    useTarget(240, 320, 0x1234);
    auto frame = [&](const std::function<void()>& body) {
        myGc->beginFrame();
        body();
        myGc->endFrame();
    };

    frame([&] { controller.draw(); });  // the first frame starts from a cleared target
    EXPECT_EQ(target(100, 100), 0u);
    EXPECT_EQ(columnsHolding(315, 0x103), span(0, CellWidth));
    EXPECT_EQ(columnsHolding(315, 0x101), span(230, CellWidth));
    EXPECT_EQ(columnsHolding(315, 0u).size(), static_cast<size_t>(240 - 2 * CellWidth));

    fillSurface(*myTarget, [](int32_t, int32_t) { return 0x1234u; });
    frame([&] { controller.draw(); });  // no clear asked: the screen stays, the bar goes on top
    EXPECT_EQ(target(100, 100), 0x1234u);
    EXPECT_EQ(target(5, 319), 0x103u);

    frame([&] { controller.tick(20); });
    EXPECT_EQ(target(100, 100), 0x1234u);
    controller.pause();  // a paused tick still clears when asked
    frame([&] { controller.tick(20); });
    EXPECT_EQ(target(100, 100), 0u);
    EXPECT_EQ(target(5, 319), 0u);
    EXPECT_FALSE(controller.myClearOnTick);
    fillSurface(*myTarget, [](int32_t, int32_t) { return 0x1234u; });
    frame([&] { controller.draw(); });  // the pause asked for a clear on draw too
    EXPECT_EQ(target(100, 100), 0u);
    EXPECT_EQ(target(235, 319), 0x101u);
}

}  // namespace
