// The play field drawn into a software target: the skill panel's slots and icons, taps on the
// panel against the same slot images, the terrain rebuilt on its surface (pieces and bricks at
// the view, carved runs erased, one use of the surface a level), the centring of narrow levels,
// bomb counters, scroll markers and the cursor's frames.
#include "draw2d/Font.h"
#include "tests/draw2d/text_fixture.h"
#include "tests/level/draw/draw_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const uint16_t PanelColour = rgb565(0x0C0C0C);

class PlayFieldTest : public LevelDrawTest {
protected:
    void SetUp() override
    {
        LevelDrawTest::SetUp();
        myWorld->preparePlay();
        myWorld->mySlotImage = image(ImageId_Slot);
        myWorld->mySlotSelectedImage = image(ImageId_SlotSelected);
    }

    // The x of panel slot i (counted from the right).
    int32_t slotX(int32_t i) const { return myWidth - SlotWidth * (i + 1); }
    int32_t panelTop() const { return myHeight - PanelHeight; }

    // One bit of the changed mask per level pixel, the mask sized to the level.
    void carve(int32_t x, int32_t y)
    {
        const int32_t p = x + y * myWorld->myLevelWidth;
        *myWorld->myChangedMask.at(p / 8) = static_cast<uint8_t>(*myWorld->myChangedMask.at(p / 8) | (1 << (p % 8)));
    }

    void level(int32_t width, int32_t height)
    {
        myWorld->myLevelWidth = width;
        myWorld->myLevelHeight = height;
        myWorld->myChangedMask.resize((width * height + 7) / 8);
        myWorld->myDirtyRect[0] = width;
        myWorld->myDirtyRect[1] = height;
        myWorld->myDirtyRect[2] = 0;
        myWorld->myDirtyRect[3] = 0;
        myWorld->myBackdropImage = image(ImageId_Backdrop);
    }

    void piece(int32_t x, int32_t y)
    {
        myWorld->myPieceImages.resize(1);
        *myWorld->myPieceImages.at(0) = image(ImageId_Piece);
        myWorld->myPieceX.resize(1);
        myWorld->myPieceY.resize(1);
        myWorld->myPieceType.resize(1);
        *myWorld->myPieceX.at(0) = static_cast<int16_t>(x);
        *myWorld->myPieceY.at(0) = static_cast<int16_t>(y);
    }
};

TEST_F(PlayFieldTest, ThreeSkillsFillTheSlotsFromTheRightAndFiveEmptySlotsTheRest)
{
    skills({{SkillId_Climb, 1}, {SkillId_Float, 2}, {SkillId_Bomb, 3}});
    myWorld->mySelectedSlot = 1;
    frame();
    const int32_t p = panelTop();
    const uint16_t frames[] = {drawValueOf(ImageId_Slot), drawValueOf(ImageId_SlotSelected), drawValueOf(ImageId_Slot)};
    // Slot 0 shows the level's third skill, slot 2 its first.
    const uint16_t icons[] = {drawValueOf(ImageId_IconC), drawValueOf(ImageId_IconB), drawValueOf(ImageId_IconA)};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(frames[i], target(slotX(i), p)) << "slot " << i;
        EXPECT_EQ(frames[i], target(slotX(i) + SlotWidth - 1, p + SlotHeight - 1)) << "slot " << i;
        EXPECT_EQ(frames[i], target(slotX(i) + 1, p + 18)) << "slot " << i;
        EXPECT_EQ(icons[i], target(slotX(i) + 2, p + 19)) << "slot " << i;
        EXPECT_EQ(icons[i], target(slotX(i) + 7, p + 24)) << "slot " << i;
        EXPECT_EQ(frames[i], target(slotX(i) + 8, p + 24)) << "slot " << i;
    }
    for (int32_t i = 3; i < 8; ++i)
        EXPECT_EQ(drawValueOf(ImageId_SlotEmpty), target(slotX(i) + 2, p + 19)) << "slot " << i;
    // Left of the eight slots: the panel, and the selected skill's large icon at (15, p + 5).
    EXPECT_EQ(PanelColour, target(slotX(7) - 1, p));
    EXPECT_EQ(PanelColour, target(0, myHeight - 1));
    EXPECT_EQ(drawValueOf(ImageId_LargeB), target(15, p + 5));
    EXPECT_EQ(drawValueOf(ImageId_LargeB), target(22, p + 12));
    EXPECT_EQ(PanelColour, target(14, p + 5));
    // The counter plate, centred at the top.
    EXPECT_EQ(drawValueOf(ImageId_Counter), target(40, 10));
    EXPECT_EQ(drawValueOf(ImageId_Counter), target(79, 17));
    EXPECT_NE(drawValueOf(ImageId_Counter), target(39, 10));
}

TEST_F(PlayFieldTest, ALevelWithoutSkillSlotsShowsEightEmptySlotsAndNoLargeIcon)
{
    skills({});
    myWorld->mySelectedSlot = 0;
    frame();
    const int32_t p = panelTop();
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(drawValueOf(ImageId_SlotEmpty), target(slotX(i) + 2, p + 19)) << "slot " << i;
    EXPECT_EQ(PanelColour, target(15, p + 5));
}

TEST_F(PlayFieldTest, APanelTapSelectsTheSlotDrawnThereAndTheRightOneOnTheirEdge)
{
    skills({{SkillId_Climb, 1}, {SkillId_Float, 2}, {SkillId_Climb, 3}});
    // A creature whose box lies behind the panel strip: a tap there never gives it a skill.
    creatures({{100, 80}});
    const int32_t p = panelTop();
    struct Case {
        const char* name;
        int32_t x, y;  // the tap box's corner
        uint8_t slot;
    } cases[] = {
        {"inside slot 0", 115, p + 3, 0},
        {"edge of slots 0 and 1", slotX(0), p, 0},
        {"one left of that edge", slotX(0) - 1, p + 10, 1},
        {"edge of slots 1 and 2", slotX(1), p + 10, 1},
        {"inside slot 2", slotX(2) + 5, p + 29, 2},
        {"slot 2's bottom edge", slotX(2) + 5, p + SlotHeight, 2},
        {"below the slots", slotX(2) + 5, p + SlotHeight + 1, 7},
        {"an empty slot", slotX(4) + 5, p + 10, 7},
        // The strip's right edge is also the left edge of the slot right of slot 0: no slot,
        // rather than slot -1.
        {"the strip's right edge", myWidth, p + 10, 7},
    };
    for (const Case& c : cases) {
        myWorld->mySelectedSlot = 7;
        myWorld->myCursorX = c.x - 4;
        myWorld->myCursorY = c.y - 4;
        myWorld->applySkillAtCursor();
        EXPECT_EQ(c.slot, myWorld->mySelectedSlot) << c.name;
    }
    EXPECT_EQ(0, *myWorld->myCreatureClimber.at(0));
    EXPECT_EQ(0, myWorld->myCursorAnimating);
    EXPECT_EQ(3, *myWorld->mySkillCounts.at(2));
}

TEST_F(PlayFieldTest, CarvedRunsOverWholeMaskBytesAreErasedAsPixelByPixel)
{
    // Rows 21 to 23 of a 200-wide level start on a mask byte (21 x 200 is a multiple of 8), so
    // x = 48, 56 and 64 begin whole bytes: runs that fill, start, end and stay open in them.
    level(200, 100);
    piece(40, 20);  // 8 x 4 pieces side by side over x = 40 to 71, rows 20 to 23
    myWorld->myPieceX.resize(4);
    myWorld->myPieceY.resize(4);
    myWorld->myPieceType.resize(4);
    for (int32_t k = 0; k < 4; ++k) {
        *myWorld->myPieceX.at(k) = static_cast<int16_t>(40 + 8 * k);
        *myWorld->myPieceY.at(k) = 20;
        *myWorld->myPieceType.at(k) = 0;
    }
    myWorld->myViewX = 40;
    myWorld->myViewY = 5;
    const std::vector<std::pair<int32_t, int32_t>> runs[3] = {
        {{41, 60}, {64, 71}},            // across two bytes, closed; a whole byte open at the edge
        {{48, 55}, {57, 57}, {63, 66}},  // exactly one byte; one pixel; across a byte edge
        {{40, 71}},                      // every pixel: open at the edge, kept
    };
    for (int32_t r = 0; r < 3; ++r)
        for (const auto& run : runs[r])
            for (int32_t x = run.first; x <= run.second; ++x)
                carve(x, 21 + r);
    myWorld->myDirtyRect[0] = 40;
    myWorld->myDirtyRect[1] = 21;
    myWorld->myDirtyRect[2] = 71;
    myWorld->myDirtyRect[3] = 23;
    frame();

    const uint16_t pieceValue = drawValueOf(ImageId_Piece);
    const uint16_t backdrop = drawValueOf(ImageId_Backdrop);
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t x = 40; x <= 71; ++x) {
            // A run is erased when a pixel that is not carved closes it inside the rectangle.
            bool erased = false;
            for (const auto& run : runs[r])
                erased = erased || (x >= run.first && x <= run.second && run.second < 71);
            EXPECT_EQ(erased ? backdrop : pieceValue, target(x - 40, 21 + r - 5)) << "x " << x << " row " << 21 + r;
        }
}

TEST_F(PlayFieldTest, TheTerrainIsRebuiltAtTheViewWithItsCarvedRunsErased)
{
    level(200, 100);
    piece(40, 20);  // drawn at (10, 15) with the view at (30, 5)
    myWorld->myViewX = 30;
    myWorld->myViewY = 5;
    for (int32_t x = 42; x <= 44; ++x)
        carve(x, 21);  // a closed run: erased
    carve(45, 22);     // a run still open at the rectangle's right edge: kept
    carve(46, 22);
    myWorld->myDirtyRect[0] = 40;
    myWorld->myDirtyRect[1] = 21;
    myWorld->myDirtyRect[2] = 46;
    myWorld->myDirtyRect[3] = 22;
    myWorld->addBrick(60, 30);  // a 12 x 2 bar with its top at y - 1
    myWorld->addBrick(-1, 40);  // removed
    frame();

    const uint16_t pieceValue = drawValueOf(ImageId_Piece);
    const uint16_t backdrop = drawValueOf(ImageId_Backdrop);
    EXPECT_EQ(pieceValue, target(10, 15));
    EXPECT_EQ(pieceValue, target(17, 18));
    EXPECT_EQ(backdrop, target(9, 15));
    EXPECT_EQ(backdrop, target(18, 15));
    EXPECT_EQ(pieceValue, target(11, 16));
    for (int32_t x = 12; x <= 14; ++x)
        EXPECT_EQ(backdrop, target(x, 16)) << x;
    EXPECT_EQ(pieceValue, target(15, 16)) << "the first pixel after a run stays";
    EXPECT_EQ(pieceValue, target(15, 17));
    EXPECT_EQ(pieceValue, target(16, 17));
    EXPECT_EQ(0xFFFFu, target(30, 24));
    EXPECT_EQ(0xFFFFu, target(41, 25));
    EXPECT_EQ(backdrop, target(42, 24));
    EXPECT_EQ(backdrop, target(30, 26));
    EXPECT_EQ(backdrop, target(50, 40));
    // The terrain surface went back to being the frame's target's backdrop.
    EXPECT_EQ(myTarget.get(), myDisplay.myTarget);

    // A later carve that widens the rectangle closes the open run.
    myWorld->myDirtyRect[2] = 47;
    frame();
    EXPECT_EQ(backdrop, target(15, 17));
    EXPECT_EQ(backdrop, target(16, 17));
    EXPECT_EQ(pieceValue, target(17, 17));
}

// Carving between frames with the view at rest erases only the new runs on the surface as it
// stands, unless a run that was erased is now open at the rectangle's right edge: the rebuild
// then shows its pixels again, as a rebuild from scratch would.
TEST_F(PlayFieldTest, CarvingBetweenFramesErasesAsARebuildWould)
{
    level(200, 100);
    piece(40, 20);  // drawn at (10, 15) with the view at (30, 5)
    myWorld->myViewX = 30;
    myWorld->myViewY = 5;
    myWorld->myDirtyRect[0] = 40;
    myWorld->myDirtyRect[1] = 21;
    myWorld->myDirtyRect[2] = 46;
    myWorld->myDirtyRect[3] = 22;
    carve(44, 22);
    frame();
    const uint16_t pieceValue = drawValueOf(ImageId_Piece);
    const uint16_t backdrop = drawValueOf(ImageId_Backdrop);
    EXPECT_EQ(backdrop, target(14, 17));
    EXPECT_EQ(pieceValue, target(12, 16));

    // A closed run in another row: erased on the standing surface.
    carve(42, 21);
    myWorld->terrainCarved(21, 21);
    frame();
    EXPECT_EQ(backdrop, target(12, 16));
    EXPECT_EQ(backdrop, target(14, 17));

    // The erased run grows to the right edge: open, so not drawn any more.
    carve(45, 22);
    carve(46, 22);
    myWorld->terrainCarved(22, 22);
    frame();
    EXPECT_EQ(pieceValue, target(14, 17));
    EXPECT_EQ(backdrop, target(12, 16));
}

// Only the part of the terrain surface that a rebuild drew on is copied onto the frame: outside
// it the surface holds nothing but the key, and the frame shows what the whole surface's keyed
// copy shows. Pieces cut by every edge, bricks, an empty terrain, a turned piece (the whole).
TEST_F(PlayFieldTest, TheTerrainCopyTakesOnlyWhatTheRebuildDrewAndShowsTheWholeSurfacesPixels)
{
    struct Case {
        const char* myName;
        std::vector<std::pair<int32_t, int32_t>> myPieces;  // screen positions, view at (0, 0)
        std::vector<std::pair<int32_t, int32_t>> myBricks;
        int32_t myTransform;
        int32_t myBounds[4];
    };
    const Case cases[] = {
        {"one piece", {{20, 30}}, {}, ImageTransform_None, {20, 30, 28, 34}},
        {"two pieces", {{20, 30}, {100, 60}}, {}, ImageTransform_None, {20, 30, 108, 64}},
        {"cut left and top", {{-3, -2}}, {}, ImageTransform_None, {0, 0, 5, 2}},
        {"cut right and bottom", {{436, 98}}, {}, ImageTransform_None, {436, 98, 440, 100}},
        {"bricks", {}, {{50, 41}, {200, 81}}, ImageTransform_None, {50, 40, 212, 82}},
        {"mirrored", {{20, 30}}, {}, ImageTransform_Mirror, {20, 30, 28, 34}},
        {"nothing", {}, {}, ImageTransform_None, {0, 0, 0, 0}},
        {"turned", {{20, 30}}, {}, ImageTransform_Rot90, {0, 0, 440, 100}},
    };
    const uint16_t key = static_cast<uint16_t>(KeyR5G6B5);
    const uint16_t backdrop = drawValueOf(ImageId_Backdrop);
    screen(440, 100);  // the terrain surface's size
    level(440, 100);
    Image* pieceImage = image(ImageId_Piece);  // the world's from here on
    myWorld->myPieceImages.resize(1);
    *myWorld->myPieceImages.at(0) = pieceImage;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.myName);
        const int32_t n = static_cast<int32_t>(c.myPieces.size());
        pieceImage->setTransform(c.myTransform);
        myWorld->myBrickX.resize(0);
        myWorld->myBrickY.resize(0);
        myWorld->terrainChanged();
        myWorld->myPieceX.resize(n);
        myWorld->myPieceY.resize(n);
        myWorld->myPieceType.resize(n);
        for (int32_t k = 0; k < n; ++k) {
            *myWorld->myPieceX.at(k) = static_cast<int16_t>(c.myPieces[static_cast<size_t>(k)].first);
            *myWorld->myPieceY.at(k) = static_cast<int16_t>(c.myPieces[static_cast<size_t>(k)].second);
            *myWorld->myPieceType.at(k) = 0;
        }
        for (const auto& b : c.myBricks)
            myWorld->addBrick(b.first, b.second);
        inFrame([this] {
            myWorld->drawBackdrop(myG);
            myWorld->drawTerrain(myG);
        });

        const int32_t* b = myWorld->myTerrainBounds;
        if (c.myBounds[0] < c.myBounds[2]) {
            EXPECT_EQ(std::vector<int32_t>(c.myBounds, c.myBounds + 4), std::vector<int32_t>(b, b + 4));
        } else {
            EXPECT_TRUE(b[0] >= b[2] || b[1] >= b[3]) << "empty bounds";
        }
        Surface* terrain = myWorld->terrainSurface();
        ASSERT_NE(nullptr, terrain);
        int32_t outside = 0, wrong = 0;
        for (int32_t y = 0; y < 100; ++y) {
            for (int32_t x = 0; x < 440; ++x) {
                const uint32_t t = pixelAt(*terrain, x, y);
                const bool in = x >= b[0] && x < b[2] && y >= b[1] && y < b[3];
                outside += !in && t != key;
                wrong += target(x, y) != (t != key ? t : backdrop);
            }
        }
        EXPECT_EQ(0, outside) << "terrain pixels outside the bounds";
        EXPECT_EQ(0, wrong) << "frame pixels that differ from the whole surface's copy";
        if (n > 0 && c.myTransform == ImageTransform_None) {
            EXPECT_EQ(drawValueOf(ImageId_Piece),
                      target(std::max(0, c.myPieces[0].first), std::max(0, c.myPieces[0].second)));
        }
    }
}

// Creatures out of view are passed over before their animations are drawn: the layer shows the
// pixels of drawing every creature's animation, for creatures just inside and just outside each
// edge, under no matrix, a translation (the cull moves with it) and a scale (no cull; without
// span routines here nothing is drawn that way, by either).
TEST_F(PlayFieldTest, CreaturesOutOfViewArePassedOverWithTheSamePixels)
{
    // Frames are 4 x 4; each creature has a row (or column) of its own along its edge.
    std::vector<std::pair<int32_t, int32_t>> spots;
    int32_t k = 0;
    for (int32_t d : {-5, -4, -3, 0}) {
        const int32_t along = 10 + 6 * k++;
        spots.push_back({d, along});                 // the left edge
        spots.push_back({myWidth - 1 - d, along});   // the right edge
        spots.push_back({along, d});                 // the top edge
        spots.push_back({along, myHeight - 1 - d});  // the bottom edge
    }
    spots.push_back({-400, 500});
    creatures(spots);
    for (int32_t i = 0; i < static_cast<int32_t>(spots.size()); ++i) {
        Animation* a = new Animation(AnimationId_Cursor, ImageId_CursorSheet, 0, nullptr);
        a->setFrame(i % 7);
        *myWorld->myCreatureAnims.at(i) = a;
    }
    struct Case {
        const char* myName;
        int32_t myMatrix[4];
        int32_t myTranslation[2];
    };
    const Case cases[] = {
        {"no matrix", {0x10000, 0, 0, 0x10000}, {0, 0}},
        {"translated", {0x10000, 0, 0, 0x10000}, {3 << 16, -(2 << 16) + 0x8000}},
        {"scaled", {0x20000, 0, 0, 0x10000}, {-(40 << 16), 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.myName);
        auto draw = [&](bool layer) {
            fillSurface(*myTarget, [](int32_t, int32_t) { return 0u; });
            inFrame([&] {
                myGc->loadMatrix(c.myMatrix, c.myTranslation);
                if (layer) {
                    myWorld->drawCreatures(myG);
                    return;
                }
                for (int32_t i = 0; i < static_cast<int32_t>(spots.size()); ++i)
                    (*myWorld->myCreatureAnims.at(i))
                        ->draw(myG, spots[static_cast<size_t>(i)].first, spots[static_cast<size_t>(i)].second);
            });
            return targetPixels();
        };
        const std::vector<uint32_t> every = draw(false);
        EXPECT_EQ(every, draw(true));
        if (c.myMatrix[0] == 0x10000) {
            EXPECT_NE(std::vector<uint32_t>(every.size(), 0u), every) << "some creature is in view";
        }
    }
    myGc->loadIdentity();
}

TEST_F(PlayFieldTest, TheLevelHoldsOneUseOfTheTerrainSurfaceWhateverTheFrames)
{
    level(200, 100);
    const uint32_t id = ImageId_Terrain;
    const int32_t before = uses(id);
    for (int32_t i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(before + 1, uses(id));
    myWorld->reset();
    EXPECT_EQ(before, uses(id));
}

TEST_F(PlayFieldTest, ANarrowLevelOnA440WideScreenStandsCentredWithBackdropOnBothSides)
{
    screen(440, 100);
    level(300, 100);
    piece(0, 20);
    frame();
    EXPECT_EQ(-70, myWorld->myViewX);
    EXPECT_EQ(drawValueOf(ImageId_Backdrop), target(69, 20));
    EXPECT_EQ(drawValueOf(ImageId_Piece), target(70, 20));
}

TEST_F(PlayFieldTest, OutsideTheRunningStateOnlyTheViewIsAdjusted)
{
    screen(440, 100);
    level(300, 100);
    myWorld->myPlayState = PlayState_Tutorial;
    frame();
    EXPECT_EQ(-70, myWorld->myViewX);
    EXPECT_EQ(0u, target(0, 0));
    EXPECT_EQ(0u, target(0, myHeight - 1));
}

TEST_F(PlayFieldTest, ABombCounterCountsFiveToOneAboveTheHeadAndNotForACreatureThatLeft)
{
    BitmapFont face;
    loadFont(face, fixedFont());
    int glyphImage = 0;
    face.setImage(reinterpret_cast<Object*>(&glyphImage));
    Font* prepared = myWorld->myTextFont;
    myWorld->myTextFont = new Font(&face);
    creatures({{50, 60}});
    *myWorld->myCreatureBomb.at(0) = 1;
    myWorld->myViewX = 10;
    myWorld->myViewY = 20;
    // x + 6 - (width of 'X') / 2 and y - 17 - the line height, at the view.
    const int32_t x = 50 - 10 + 6 - 3;
    const int32_t y = 60 - 20 - 17 - 10;
    for (int16_t seconds = 0; seconds <= 5; ++seconds) {
        *myWorld->myFuseSeconds.at(0) = seconds;
        std::string expected;
        if (seconds < 5) {
            RecordingCanvas reference;
            ValueString digit;
            digit.assignInt(5 - seconds);
            myWorld->myTextFont->drawString(myG, digit, x, y);
            expected = reference.myLog;
            ASSERT_FALSE(expected.empty());
        }
        RecordingCanvas canvas;
        myWorld->drawCreatures(myG);
        EXPECT_EQ(expected, canvas.myLog) << "fuse seconds " << seconds;
    }
    *myWorld->myFuseSeconds.at(0) = 1;
    for (int32_t state : {CreatureState_Gone, CreatureState_Carried}) {
        *myWorld->myCreatureState.at(0) = state;
        RecordingCanvas canvas;
        myWorld->drawCreatures(myG);
        EXPECT_EQ("", canvas.myLog) << "state " << state;
    }
    delete myWorld->myTextFont;
    myWorld->myTextFont = prepared;
}

TEST_F(PlayFieldTest, AnExplodingCreatureShowsTheCraterImageCentredOnItsMiddle)
{
    creatures({{50, 60}});
    *myWorld->myCreatureState.at(0) = CreatureState_Explode;
    inFrame([this] { myWorld->drawCreatures(myG); });
    // 6 x 4 at (50 + 6 - 3, 60 - (2 + 8)).
    EXPECT_EQ(drawValueOf(ImageId_CarveA), target(53, 50));
    EXPECT_EQ(drawValueOf(ImageId_CarveA), target(58, 53));
    EXPECT_EQ(0u, target(52, 50));
    EXPECT_EQ(0u, target(53, 54));
}

TEST_F(PlayFieldTest, ScrollMarkersShowWhereMoreOfTheLevelLies)
{
    myHost.myArrow = image(ImageId_Arrow);
    const uint16_t arrow = drawValueOf(ImageId_Arrow);
    // The view inside a larger level: up (w / 2, 1) and down (w / 2, h - 3 - 1).
    myWorld->myLevelWidth = 400;
    myWorld->myLevelHeight = 300;
    myWorld->myViewX = 50;
    myWorld->myViewY = 50;
    inFrame([this] { myWorld->drawScrollMarkers(myG); });
    EXPECT_EQ(arrow, target(60, 1));
    EXPECT_EQ(arrow, target(63, 3));
    EXPECT_EQ(arrow, target(60, 96));
    EXPECT_EQ(arrow, target(63, 98));
    EXPECT_EQ(0u, target(60, 0));
    EXPECT_EQ(0u, target(60, 99));

    // The level exactly fills the play area: no marker.
    fillSurface(*myTarget, [](int32_t, int32_t) { return 0u; });
    myWorld->myLevelWidth = myWidth;
    myWorld->myLevelHeight = panelTop();
    myWorld->myViewX = 0;
    myWorld->myViewY = 0;
    inFrame([this] { myWorld->drawScrollMarkers(myG); });
    for (int32_t y = 0; y < myHeight; ++y)
        for (int32_t x = 0; x < myWidth; ++x)
            ASSERT_EQ(0u, target(x, y)) << x << ", " << y;
    delete myHost.myArrow;
}

TEST_F(PlayFieldTest, TheCursorLooksOverACreatureOrLockedAndFreeOtherwise)
{
    ASSERT_NE(nullptr, myWorld->myCursorAnimation);
    struct Case {
        const char* name;
        uint8_t mode, panel, over, animating, locked, released;
        int32_t from, to;
    } cases[] = {
        {"stylus over a creature", 0, 0, 1, 0, 0, 0, 2, 6},
        {"stylus over nothing", 0, 0, 0, 0, 0, 0, 6, 0},
        {"stylus confirming", 0, 0, 1, 1, 0, 0, 3, 3},
        {"stylus confirming, locked", 0, 0, 0, 1, 1, 0, 3, 6},
        {"keypad with creatures", 1, 0, 0, 0, 0, 1, 0, 6},
        {"keypad confirming", 1, 0, 0, 1, 0, 1, 3, 3},
        {"keypad before the first release", 1, 0, 0, 0, 0, 0, 2, 2},
        {"keypad panel open over nothing", 1, 1, 0, 0, 0, 0, 6, 0},
    };
    for (const Case& c : cases) {
        myWorld->myControlMode = c.mode;
        myWorld->myPanelOpen = c.panel;
        myWorld->myCursorOverCreature = c.over;
        myWorld->myCursorAnimating = c.animating;
        myWorld->myCreatureLocked = c.locked;
        myWorld->myCreaturesReleased = c.released;
        myWorld->myCursorAnimation->setFrame(c.from);
        myWorld->drawCursor(myG);
        EXPECT_EQ(c.to, myWorld->myCursorAnimation->frame()) << c.name;
    }
    // Drawn at the cursor: frame k is the k-th 4 x 4 cell of its sheet.
    myWorld->myCursorX = 30;
    myWorld->myCursorY = 20;
    inFrame([this] { myWorld->drawCursor(myG); });
    EXPECT_EQ(drawValueOf(ImageId_CursorSheet), target(30, 20));
    EXPECT_EQ(drawValueOf(ImageId_CursorSheet), target(33, 23));
    EXPECT_EQ(0u, target(34, 20));
}

TEST_F(PlayFieldTest, NumberTextsComeFromThePreparedStringsOrTheScratchText)
{
    struct Case {
        int32_t n;
        const char16_t* text;
    } cases[] = {
        {0, u"00"},  {7, u"07"},  {10, u"10"},   {20, u"20"}, {21, u"21"},
        {25, u"25"}, {99, u"99"}, {999, u"999"}, {-3, u"-3"}, {1234567, u"1234567"},
    };
    for (const Case& c : cases) {
        const ValueString text = myWorld->numberString(c.n);
        EXPECT_EQ(std::u16string(c.text), std::u16string(text.chars(), static_cast<size_t>(text.length()))) << c.n;
    }
    // 25 goes through the one scratch text; 99 and 999 do not touch it.
    myWorld->numberString(25);
    myWorld->numberString(99);
    myWorld->numberString(999);
    EXPECT_EQ(std::u16string(u"25"),
              std::u16string(myWorld->myNumberScratch.chars(), static_cast<size_t>(myWorld->myNumberScratch.length())));
}

}  // namespace

namespace {

TEST_F(PlayFieldTest, TheConfirmationRunsToFrameSixThenTheFreeCursorStartsAgainAndTheFollowingOneStays)
{
    Animation* cursor = myWorld->myCursorAnimation;
    ASSERT_NE(nullptr, cursor);
    myWorld->myLevelWidth = 400;
    myWorld->myLevelHeight = 300;
    for (uint8_t mode : {0, 1}) {
        myWorld->myControlMode = mode;
        cursor->setFrame(0);
        myWorld->myCursorAnimating = 1;
        std::vector<int32_t> frames;
        for (int32_t t = 0; t < 6; ++t) {
            myWorld->updateCamera();
            frames.push_back(cursor->frame());
        }
        const int32_t last = mode == 0 ? 0 : 6;
        EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 4, 5, last}), frames) << "mode " << int(mode);
        EXPECT_EQ(0, myWorld->myCursorAnimating);
    }
}

}  // namespace

namespace {

TEST_F(PlayFieldTest, HudNumbersStandOnTheCounterPlateAndTheUsesInTheirSlots)
{
    screen(240, 100);
    BitmapFont face;
    // Digits 6 wide and a slash 5 wide, codes in order.
    FontWriter writer;
    writer.metrics(8, 2, 0);
    const std::u16string codes = u"/0123456789";
    for (size_t i = 0; i < codes.size(); ++i)
        writer.glyph(codes[i], static_cast<int16_t>(6 * i), 0, 6, 8, 0, 0, codes[i] == u'/' ? 5 : 6);
    loadFont(face, writer);
    int glyphImage = 0;
    face.setImage(reinterpret_cast<Object*>(&glyphImage));
    Font* prepared = myWorld->myHudFont;
    Font font(&face);
    myWorld->myHudFont = &font;
    skills({{SkillId_Climb, 1}, {SkillId_Float, 12}, {SkillId_Bomb, 3}});
    myWorld->myReleaseCount = 25;
    myWorld->myCreaturesGone = 3;
    myWorld->myCreaturesHome = 7;
    myWorld->myCreatureCount = 30;
    myWorld->myTimeLeft = 125;

    // The plate is 40 wide: c0 = 120 - 20. Home at c0 + 79, then the slash one past its text
    // ("07", 12 wide), then the count two past the slash (5 wide); uses at (slot x + 4, p + 7).
    const int32_t c0 = 100;
    const int32_t p = panelTop();
    std::string expected;
    {
        RecordingCanvas reference;
        auto text = [&](const char16_t* t, int32_t x, int32_t y) {
            ValueString v;
            v.assignWide(t);
            font.drawString(myG, v, x, y);
        };
        text(u"22", c0 + 26, 14);
        text(u"07", c0 + 79, 14);
        text(u"/", c0 + 79 + 12 + 1, 14);
        text(u"30", c0 + 79 + 12 + 5 + 2, 14);
        text(u"125", c0 + 148, 14);
        text(u"3", slotX(0) + 4, p + 7);
        text(u"12", slotX(1) + 4, p + 7);
        text(u"1", slotX(2) + 4, p + 7);
        expected = reference.myLog;
    }
    RecordingCanvas canvas;
    inFrame([this] { myWorld->drawHud(myG); });
    EXPECT_EQ(expected, canvas.myLog);
    myWorld->myHudFont = prepared;
}

}  // namespace

namespace {

TEST_F(PlayFieldTest, ParticlesAndProjectilesStandAtTheirPixelsMinusTheView)
{
    level(200, 100);
    delete myWorld->myBackdropImage;
    myWorld->myBackdropImage = nullptr;
    myWorld->myViewX = 10;
    myWorld->myViewY = 10;
    *myWorld->myParticleVX.at(0) = 0x10000;
    *myWorld->myParticleX.at(0) = (30 << 16) + 0x8000;
    *myWorld->myParticleY.at(0) = 40 << 16;
    *myWorld->myParticleColor.at(0) = 0x00FF00;
    *myWorld->myParticleX.at(1) = 35 << 16;  // a free slot
    *myWorld->myParticleY.at(1) = 40 << 16;
    myWorld->myProjectileX.resize(ProjectileSlots);
    myWorld->myProjectileY.resize(ProjectileSlots);
    myWorld->myProjectileVY.resize(ProjectileSlots);
    myWorld->myProjectileKind.resize(ProjectileSlots);
    *myWorld->myProjectileX.at(0) = 50 << 16;
    *myWorld->myProjectileY.at(0) = 40 << 16;
    *myWorld->myProjectileX.at(1) = 70 << 16;  // exploded: the crater image centred on it
    *myWorld->myProjectileY.at(1) = 40 << 16;
    *myWorld->myProjectileKind.at(1) = 1;
    *myWorld->myProjectileX.at(2) = 90 << 16;  // beyond the count
    *myWorld->myProjectileY.at(2) = 40 << 16;
    myWorld->myProjectileCount = 2;
    myWorld->myCarveImageC = image(ImageId_CarveA);
    frame();
    EXPECT_EQ(rgb565(0x00FF00), target(20, 30));
    EXPECT_EQ(0u, target(21, 30));
    EXPECT_EQ(0u, target(25, 30));
    const uint16_t projectile = rgb565(0xF3F27C);
    EXPECT_EQ(projectile, target(40, 30));
    EXPECT_EQ(projectile, target(41, 31));
    EXPECT_EQ(0u, target(42, 30));
    EXPECT_EQ(drawValueOf(ImageId_CarveA), target(57, 28));
    EXPECT_EQ(drawValueOf(ImageId_CarveA), target(62, 31));
    EXPECT_EQ(0u, target(56, 28));
    EXPECT_EQ(0u, target(80, 30));
}

TEST_F(PlayFieldTest, TrapsAreLayeredBehindAndInFrontOfTheCreatures)
{
    level(200, 100);
    delete myWorld->myBackdropImage;
    myWorld->myBackdropImage = nullptr;
    // Type 3 stands behind, with its second animation over it in frames 4 to 12 and its top
    // image in front at + (15, 8); type 1 stands in front of a creature at its place.
    myWorld->myTrapX.resize(2);
    myWorld->myTrapY.resize(2);
    myWorld->myTrapType.resize(2);
    *myWorld->myTrapX.at(0) = 20;
    *myWorld->myTrapY.at(0) = 20;
    *myWorld->myTrapType.at(0) = 3;
    *myWorld->myTrapX.at(1) = 60;
    *myWorld->myTrapY.at(1) = 20;
    *myWorld->myTrapType.at(1) = 1;
    myWorld->myTrapAnimations.resize(2);
    myWorld->myTrapAnimations2.resize(2);
    for (int32_t i = 0; i < 2; ++i) {
        *myWorld->myTrapAnimations.at(i) = new Animation(AnimationId_Cursor, ImageId_CursorSheet, 0, nullptr);
        *myWorld->myTrapAnimations2.at(i) = new Animation(AnimationId_Cursor, ImageId_OtherSheet, 0, nullptr);
    }
    myWorld->myTrapImage = image(ImageId_TrapTop);
    creatures({{60, 20}});
    *myWorld->myCreatureAnims.at(0) = new Animation(AnimationId_Cursor, ImageId_OtherSheet, 0, nullptr);

    const uint16_t main = drawValueOf(ImageId_CursorSheet);
    const uint16_t second = drawValueOf(ImageId_OtherSheet);
    for (int32_t f : {3, 4, 6}) {
        (*myWorld->myTrapAnimations.at(0))->setFrame(f);
        (*myWorld->myTrapAnimations2.at(0))->setFrame(f);
        frame();
        EXPECT_EQ(f >= 4 ? second : main, target(20, 20)) << "frame " << f;
        EXPECT_EQ(drawValueOf(ImageId_TrapTop), target(35, 28));
        EXPECT_EQ(main, target(60, 20)) << "the front trap covers the creature";
    }
}

}  // namespace
