// The popup box drawn into a software surface through the graphics context, with front-end
// images from a written archive, each filled with its own pixel value: where the frame pieces,
// the selection marker, the level icons and the full-screen image land, and the scroll arrows'
// stylus boxes.
#include "draw2d/Animation.h"
#include "draw2d/Image.h"
#include "surface/PixelChannels.h"
#include "game/GameController.h"
#include "game/GameFlow.h"
#include "tests/draw2d/gc/gc_fixture.h"
#include "tests/game/popup/popup_fixture.h"
#include "tests/support/WrittenArchive.h"

#include <memory>
#include <new>

namespace {

// Image ids as the game flow loads them; the marker's sheet and animation are test ids.
constexpr uint16_t FrameTopId = 330;
constexpr uint16_t FrameBottomId = 732;
constexpr uint16_t FrameMiddleId = 353;
constexpr uint16_t ArrowUpId = 445;
constexpr uint16_t ArrowDownId = 303;
constexpr uint16_t LockedId = 324;
constexpr uint16_t MasteredId = 352;
constexpr uint16_t CompletedId = 894;
constexpr uint16_t FullScreenId = 892;
constexpr uint16_t PictureId = 0x20;
constexpr uint16_t BannerId = 313;
constexpr uint16_t Banner320Id = 644;
constexpr uint16_t BannerStripId = 364;
constexpr uint16_t MarkerSheetId = 0x10;
constexpr uint16_t MarkerAnimationKey = 0x40;

const FilledImageSpec theImages[] = {
    {FrameTopId, 226, 10, 0x1111}, {FrameBottomId, 226, 6, 0x2222}, {FrameMiddleId, 226, 1, 0x3333},
    {ArrowUpId, 8, 3, 0x4444},     {ArrowDownId, 6, 4, 0x5555},     {LockedId, 4, 4, 0x6666},
    {MasteredId, 4, 4, 0x7777},    {CompletedId, 4, 4, 0x8888},     {FullScreenId, 20, 10, 0x9999},
    {PictureId, 30, 20, 0xAAAA},   {MarkerSheetId, 16, 8, 0xBBBB},  {BannerId, 40, 12, 0xCCCC},
    {Banner320Id, 50, 14, 0xDDDD}, {BannerStripId, 30, 5, 0xEEEE},
};

uint16_t valueOf(uint16_t id) { return WrittenArchive::valueOf(theImages, id); }

uint16_t rgb565(uint32_t rgb) { return pack565(redOf8888(rgb), greenOf8888(rgb), blueOf8888(rgb)); }

class PopupDrawTest : public GcTest {
protected:
    void SetUp() override
    {
        GcTest::SetUp();
        ArchiveWriter w;
        WrittenArchive::addSurfaces(w, theImages);
        // The marker: one 4 x 4 part of its sheet at the frame's origin.
        AnimationWriter marker;
        marker.rect(0, 0, 4, 4).part(0, 0).frame({AnimationWriter::Entry{0, 0, 0}}).sequence({{0, 100}});
        w.addBlob(MarkerAnimationKey, marker.build());
        ASSERT_TRUE(myData.open(myRoot, w));
        for (const FilledImageSpec& s : theImages) {
            myHandles.emplace_back(new Image(s.myId));
            ASSERT_NE(nullptr, myHandles.back()->surface()) << s.myId;
            const uint16_t value = s.myValue;
            fillSurface(*myHandles.back()->surface(), [value](int32_t, int32_t) { return value; });
        }
        PopupImages& pics = myWorld.myHost.myImages;
        pics.myFrameTopImage = handle(FrameTopId);
        pics.myFrameBottomImage = handle(FrameBottomId);
        pics.myFrameMiddleImage = handle(FrameMiddleId);
        pics.myArrowUpImage = handle(ArrowUpId);
        pics.myArrowDownImage = handle(ArrowDownId);
        pics.myLockedIcon = handle(LockedId);
        pics.myMasteredIcon = handle(MasteredId);
        pics.myCompletedIcon = handle(CompletedId);
        pics.myFullScreenImage = handle(FullScreenId);
        myMarker.reset(new Animation(0x03000000 + MarkerAnimationKey, MarkerSheetId, 0, nullptr));
        myMarker->setSequence(0, 0);
        pics.mySelectionMarker = myMarker.get();
        screen(240, 320);
        myOpen = true;
    }

    void TearDown() override
    {
        if (myOpen) {
            myGc->endFrame();
            myMarker.reset();
            myHandles.clear();
            myData.close(myRoot);
        }
        GcTest::TearDown();
    }

    Image* handle(uint16_t id)
    {
        for (size_t i = 0; i < myHandles.size(); ++i)
            if (myHandles[i]->resourceId() == id)
                return myHandles[i].get();
        return nullptr;
    }

    // A new target of the logical screen's size, current for the next draw.
    void screen(int32_t width, int32_t height)
    {
        if (myOpen)
            myGc->endFrame();
        useTarget(width, height);
        myWorld.myHost.myWidth = width;
        myWorld.myHost.myHeight = height;
        myG = Graphics{0, 0, width, height, 0};
        myGc->beginFrame();
    }

    void clear()
    {
        fillSurface(*myTarget, [](int32_t, int32_t) { return 0u; });
    }
    // Leaves the frame pieces out, so they cover nothing a test looks at.
    void noFrame()
    {
        PopupImages& pics = myWorld.myHost.myImages;
        pics.myFrameTopImage = pics.myFrameBottomImage = pics.myFrameMiddleImage = nullptr;
    }

    // Rows of the target from y0 (inclusive) to y1 (exclusive) at column x that hold the value.
    std::vector<int32_t> rowsHolding(int32_t x, int32_t y0, int32_t y1, uint32_t value)
    {
        std::vector<int32_t> out;
        for (int32_t y = y0; y < y1; ++y)
            if (target(x, y) == value)
                out.push_back(y);
        return out;
    }

    std::vector<int32_t> span(int32_t from, int32_t count)
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < count; ++i)
            out.push_back(from + i);
        return out;
    }

    WrittenArchive myData;
    std::vector<std::unique_ptr<Image>> myHandles;
    std::unique_ptr<Animation> myMarker;
    PopupWorld myWorld;
    Graphics myG{0, 0, 0, 0, 0};
    bool myOpen = false;
};

TEST_F(PopupDrawTest, FramePiecesSitByTheBoxHeight)
{
    struct Case {
        const char* name;
        int32_t width, height;
        bool header;
        int32_t rows;
        int32_t frameX;
        int32_t topY, bottomY;
        int32_t middleRows;  // 0: no middle piece
    };
    // Frames are centred: x = logical width / 2 - 113.
    const Case cases[] = {
        // 240 x 320: three rows centred in (104, 143, 32, 34); pieces at 143 + 17 - 80 and + 5.
        {"short box", 240, 320, false, 3, 7, 80, 165, 0},
        // Twenty rows make a 204-high box from y 58: 34 rows over 170, middle rows from 58 + 85.
        {"tall box", 240, 320, false, 20, 7, 58, 58 + 85 + 34, 34},
        // 320 wide on a menu page: the compact box (50, 103, 219, 60); pieces at 133 - 60 and + 20.
        {"compact menu page", 320, 240, true, 3, 47, 73, 153, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen(c.width, c.height);
        myWorld.myHost.myHeaderDrawn = c.header;
        std::vector<std::u16string> items;
        for (int32_t i = 0; i < c.rows; ++i)
            items.push_back(i % 2 ? u"AB" : u"ABCD");
        myWorld.menu(items);
        myWorld.myBox.setLayout(c.width / 2, c.height / 2, 0, 0, 0xF0);
        myWorld.myBox.draw(myG);
        const int32_t x = c.frameX;
        EXPECT_EQ(span(c.topY, 10), rowsHolding(x, 0, c.height, valueOf(FrameTopId)));
        EXPECT_EQ(span(c.bottomY, 6), rowsHolding(x + 225, 0, c.height, valueOf(FrameBottomId)));
        EXPECT_EQ(span(c.topY + 85, c.middleRows), rowsHolding(x, 0, c.height, valueOf(FrameMiddleId)));
        EXPECT_EQ(0u, target(x - 1, c.topY));
        EXPECT_EQ(0u, target(x + 226, c.bottomY));
    }
}

TEST_F(PopupDrawTest, MarkerBesideTheSelectedRow)
{
    // Three rows in (104, 143, 32, 34) without scrolling: the marker's rows start at
    // 143 + row * 10 + 3, at x = 104 + 4 + 24 + 5 and 104 + 4 - 13.
    const uint32_t marker = valueOf(MarkerSheetId);
    noFrame();
    for (int32_t row = 0; row < 3; ++row) {
        clear();
        myWorld.menu({u"AB", u"ABCD", u"A"});
        myWorld.myBox.setLayout(120, 160, 0, 0, 0xF0);
        myWorld.myBox.moveSelection(row);
        myWorld.myBox.draw(myG);
        SCOPED_TRACE(row);
        EXPECT_EQ(span(146 + 10 * row, 4), rowsHolding(137, 100, 200, marker));
        EXPECT_EQ(span(146 + 10 * row, 4), rowsHolding(95, 100, 200, marker));
        EXPECT_EQ(0u, target(136, 146 + 10 * row));
        EXPECT_EQ(marker, target(140, 146 + 10 * row));
    }
    // A message has no marker.
    clear();
    myWorld.myBox.showMessage(ValueString(u"AB"), ValueString(), ValueString());
    myWorld.myBox.setLayout(120, 160, 0, 0, 0xF0);
    myWorld.myBox.draw(myG);
    EXPECT_TRUE(rowsHolding(137, 0, 320, marker).empty());
}

TEST_F(PopupDrawTest, PlainFrameIsAFilledRectangleWithABorder)
{
    myWorld.myBox.showMessage(ValueString(u"AB"), ValueString(), ValueString());
    myWorld.myBox.myPlainFrame = true;
    myWorld.myBox.setLayout(20, 30, 100, 44, 0x01);
    myWorld.myBox.draw(myG);
    // (20, 30) sized 107 x 49 filled, its outline 106 x 48; no frame image.
    EXPECT_EQ(rgb565(0x71D93B), target(20, 30));
    EXPECT_EQ(rgb565(0x71D93B), target(125, 77));
    EXPECT_EQ(rgb565(0x345700), target(126, 78));
    EXPECT_EQ(rgb565(0x345700), target(60, 60));
    EXPECT_EQ(0u, target(127, 60));
    EXPECT_EQ(0u, target(60, 79));
    EXPECT_TRUE(rowsHolding(7, 0, 320, valueOf(FrameTopId)).empty());
}

TEST_F(PopupDrawTest, LevelListIcons)
{
    myWorld.myHost.myState = 40;
    PopupLevelState locked;
    locked.myKnown = true;
    PopupLevelState completed = locked;
    completed.myUnlocked = completed.myCompleted = true;
    PopupLevelState mastered = completed;
    mastered.myMastered = true;
    PopupLevelState open = locked;
    open.myUnlocked = true;
    myWorld.myHost.myLevels = {locked, completed, mastered, open};
    noFrame();
    // Four rows in (113, 138, 14, 44); the level list draws 5 lower: rows from y 145 centred at
    // x 115 + 7, icons 15 to their left.
    for (bool tutorial : {false, true}) {
        clear();
        myWorld.myHost.myTutorial = tutorial;
        myWorld.menu({u"1", u"2", u"3", u"4"});
        myWorld.myBox.setLayout(120, 160, 0, 0, 0xF0);
        ASSERT_EQ(138, myWorld.myBox.myY);
        myWorld.myBox.draw(myG);
        SCOPED_TRACE(tutorial);
        EXPECT_EQ(valueOf(LockedId), target(107, 145));
        EXPECT_EQ(tutorial ? 0u : valueOf(CompletedId), target(107, 155));
        EXPECT_EQ(tutorial ? 0u : valueOf(MasteredId), target(110, 168));
        EXPECT_EQ(0u, target(107, 175));
    }
}

TEST_F(PopupDrawTest, ImagePopupCentredOrTheFullScreenPicture)
{
    struct Case {
        int32_t width, height;
        int32_t x, y, imageWidth;
        uint32_t value;
    };
    const Case cases[] = {
        {240, 320, 105, 150, 30, valueOf(PictureId)},  // the 30 x 20 image centred
        {320, 240, 0, 0, 20, valueOf(FullScreenId)},   // 320 wide: the full-screen picture at (0, 0)
    };
    for (const Case& c : cases) {
        screen(c.width, c.height);
        fillSurface(*myTarget, [](int32_t, int32_t) { return 0x0101u; });
        myWorld.myBox.showImage(handle(PictureId), 1000);
        myWorld.myBox.setLayout(c.width / 2, c.height / 2, 0, 0, 0xF0);
        myWorld.myBox.draw(myG);
        SCOPED_TRACE(c.width);
        EXPECT_EQ(c.value, target(c.x, c.y));
        EXPECT_EQ(0u, target(c.x + c.imageWidth, c.y));
        EXPECT_EQ(0u, target(c.width - 1, c.height - 1));  // the rest is black
    }
}

TEST_F(PopupDrawTest, ScrollArrowsTakeTheStylus)
{
    // The level list with 20 rows in a box 60 high from y 130: five visible, 16 positions.
    // Both arrow boxes have the down arrow's size (6 x 4) at x = 120 - 8 / 2; the level list
    // moves them 5 lower: up at y 135, down at 135 + 60 - 4.
    myWorld.myHost.myState = 40;
    std::vector<std::u16string> items(20, u"AB");
    myWorld.menu(items);
    myWorld.myBox.setLayout(120, 160, 0, 60, 0x70);
    ASSERT_EQ(130, myWorld.myBox.myY);
    ASSERT_EQ(16, myWorld.myBox.myScrollPositions);
    struct Tap {
        int32_t x, y;
        int32_t firstLine, selection;
    };
    const Tap taps[] = {
        {116, 135, 0, 0},                    // up at the first line: nothing
        {122, 195, 1, 1},                    // down, far corner included
        {118, 192, 2, 2}, {123, 192, 2, 2},  // right of the box
        {120, 137, 1, 1},                    // up
    };
    for (const Tap& t : taps) {
        myWorld.myBox.handleStylus(t.x, t.y);
        EXPECT_EQ(t.firstLine, myWorld.myBox.myFirstLine) << t.x << "," << t.y;
        EXPECT_EQ(t.selection, myWorld.myBox.mySelection) << t.x << "," << t.y;
    }
    EXPECT_EQ(0, myWorld.myHost.myConfirms);
    // The arrows are drawn where the taps go: up at (116, y + 5), down at the box's bottom.
    myWorld.myBox.draw(myG);
    EXPECT_EQ(valueOf(ArrowUpId), target(116, 135));
    EXPECT_EQ(valueOf(ArrowDownId), target(117, 191));
}

}  // namespace

namespace {

TEST_F(PopupDrawTest, MenuHeaderBannerAndStrip)
{
    struct Case {
        int32_t width, height;
        int32_t bannerX;
        uint32_t banner;
    };
    // The strip goes below the height of the plain banner (12) on every width.
    const Case cases[] = {
        {240, 320, 100, valueOf(BannerId)},
        {320, 240, 135, valueOf(Banner320Id)},
    };
    for (const Case& c : cases) {
        screen(c.width, c.height);
        GameController controller;
        controller.myScreenWidth = c.width;
        controller.myScreenHeight = c.height;
        controller.myScreenCenterX = c.width / 2;
        GameFlow flow(&controller);
        flow.myBannerImage = new Image(BannerId);
        flow.myBannerImage320 = new Image(Banner320Id);
        flow.myBannerStripImage = new Image(BannerStripId);
        flow.drawMenuHeader(myG);
        SCOPED_TRACE(c.width);
        EXPECT_EQ(c.banner, target(c.bannerX, 0));
        EXPECT_EQ(0u, target(c.bannerX - 1, 0));
        const int32_t stripX = c.width / 2 - 15;
        EXPECT_EQ(span(12, 5), rowsHolding(stripX, 0, 40, valueOf(BannerStripId)));
        EXPECT_EQ(0u, target(stripX - 1, 16));
    }
}

}  // namespace

namespace {

TEST_F(PopupDrawTest, LevelSetMenuOnA458HighScreenDrawsTheRows15Lower)
{
    struct Case {
        int32_t height, state, shift;
    };
    const Case cases[] = {{458, 41, 15}, {320, 41, 0}, {458, 21, 0}};
    const uint32_t marker = valueOf(MarkerSheetId);
    noFrame();
    for (const Case& c : cases) {
        screen(240, c.height);
        myWorld.myHost.myState = c.state;
        myWorld.menu({u"AB", u"ABCD", u"A"});
        myWorld.myBox.setLayout(120, c.height / 2, 0, 0, 0xF0);
        myWorld.myBox.draw(myG);
        const int32_t top = myWorld.myBox.myY + 3 + c.shift;
        EXPECT_EQ(span(top, 4), rowsHolding(95, 0, c.height, marker)) << c.height << " " << c.state;
    }
}

}  // namespace
