// Fixture of the play-field drawing suite: the graphics-context suite's software target and
// context with the game's colour key on, a written archive of images that each hold one pixel
// value, a surface display that makes a surface the context's target (as the platform's display
// does), and a level world over the test host on a small logical screen.
#pragma once

#include "draw2d/Graphics.h"
#include "draw2d/Image.h"
#include "surface/PixelChannels.h"
#include "level/LevelWorld.h"
#include "surface/SurfaceDisplay.h"
#include "tests/draw2d/gc/gc_fixture.h"
#include "tests/level/creature_spots.h"
#include "tests/level/test_level_host.h"
#include "tests/support/WrittenArchive.h"

#include <new>
#include <vector>

// Image ids of the archive, as the level world loads them or as tests bind them.
constexpr uint16_t ImageId_Terrain = 394;
constexpr uint16_t ImageId_Backdrop = 313;
constexpr uint16_t ImageId_Counter = 902;
constexpr uint16_t ImageId_Slot = 544;
constexpr uint16_t ImageId_SlotSelected = 783;
constexpr uint16_t ImageId_SlotEmpty = 465;
constexpr uint16_t ImageId_CarveA = 670;
constexpr uint16_t ImageId_Piece = 0x30;
constexpr uint16_t ImageId_IconA = 0x31;  // small icons of three skills
constexpr uint16_t ImageId_IconB = 0x32;
constexpr uint16_t ImageId_IconC = 0x33;
constexpr uint16_t ImageId_LargeA = 0x34;  // and their large icons
constexpr uint16_t ImageId_LargeB = 0x35;
constexpr uint16_t ImageId_LargeC = 0x36;
constexpr uint16_t ImageId_Arrow = 0x37;
constexpr uint16_t ImageId_CursorSheet = 878;
constexpr uint16_t ImageId_OtherSheet = 0x38;  // the cursor's frames drawn from another sheet
constexpr uint16_t ImageId_TrapTop = 0x39;

// Sizes: the slot frame is 12 x 30, so the panel is 46 high; the screen is 120 x 100 unless a
// test says otherwise, so the play area is 54 high and the panel's eight slots start at x 24.
constexpr int32_t SlotWidth = 12;
constexpr int32_t SlotHeight = 30;
constexpr int32_t PanelHeight = SlotHeight + 16;

const FilledImageSpec theDrawImages[] = {
    {ImageId_Terrain, 440, 100, 0x1234},
    {ImageId_Backdrop, 440, 100, 0x0101},
    {ImageId_Counter, 40, 8, 0x2222},
    {ImageId_Slot, SlotWidth, SlotHeight, 0x3333},
    {ImageId_SlotSelected, SlotWidth, SlotHeight, 0x4444},
    {ImageId_SlotEmpty, SlotWidth, SlotHeight, 0x5555},
    {ImageId_CarveA, 6, 4, 0x6666},
    {ImageId_Piece, 8, 4, 0x7777},
    {ImageId_IconA, 6, 6, 0x8881},
    {ImageId_IconB, 6, 6, 0x8882},
    {ImageId_IconC, 6, 6, 0x8883},
    {ImageId_LargeA, 8, 8, 0x9991},
    {ImageId_LargeB, 8, 8, 0x9992},
    {ImageId_LargeC, 8, 8, 0x9993},
    {ImageId_Arrow, 4, 3, 0xAAAA},
    {ImageId_CursorSheet, 7 * 4, 4, 0xBBBB},
    {ImageId_OtherSheet, 7 * 4, 4, 0xCCCC},
    {ImageId_TrapTop, 3, 3, 0xDDDD},
};

inline uint16_t drawValueOf(uint16_t id) { return WrittenArchive::valueOf(theDrawImages, id); }

inline uint16_t rgb565(uint32_t rgb) { return pack565(redOf8888(rgb), greenOf8888(rgb), blueOf8888(rgb)); }

// makeCurrent of a surface makes it the context's target.
class TargetSwitchingDisplay : public SurfaceDisplay {
public:
    explicit TargetSwitchingDisplay(GcDisplay* display) : myDisplay(display) { myPrevious = setSurfaceDisplay(this); }
    ~TargetSwitchingDisplay() override { setSurfaceDisplay(myPrevious); }

    TeskFormat displayPixelFormat() override { return TeskFormat_R5G6B5; }
    void attachSurface(Surface* surface) override
    {
        myDisplay->myTarget = surface;
        ++myAttaches;
    }
    void detachSurface(Surface* surface) override
    {
        if (myDisplay->myTarget == surface)
            myDisplay->myTarget = nullptr;
    }

    GcDisplay* myDisplay;
    int32_t myAttaches = 0;

private:
    SurfaceDisplay* myPrevious;
};

class LevelDrawTest : public GcTest {
protected:
    void SetUp() override
    {
        GcTest::SetUp();
        myGc->enable(DrawFlag_ColorKey);
        ArchiveWriter w;
        WrittenArchive::addSurfaces(w, theDrawImages);
        // The cursor: seven frames, each one 4 x 4 cell of its sheet.
        AnimationWriter cursor;
        std::vector<std::pair<uint8_t, int16_t>> frames;
        for (int16_t f = 0; f < 7; ++f) {
            cursor.rect(static_cast<int16_t>(4 * f), 0, 4, 4).part(static_cast<uint8_t>(f), 0);
            cursor.frame({AnimationWriter::Entry{static_cast<uint8_t>(f), 0, 0}});
            frames.push_back({static_cast<uint8_t>(f), 100});
        }
        cursor.sequence(frames);
        w.addBlob(AnimationId_Cursor & 0x7FFF, cursor.build());
        ASSERT_TRUE(myData.open(myRoot, w));
        // Every image holds its value; the loaded surfaces stay while a test holds them.
        for (const FilledImageSpec& s : theDrawImages) {
            myHeld.push_back(new Image(s.myId));
            ASSERT_NE(nullptr, myHeld.back()->surface()) << s.myId;
            const uint16_t value = s.myValue;
            fillSurface(*myHeld.back()->surface(), [value](int32_t, int32_t) { return value; });
        }
        myWorld = new LevelWorld(&myHost);
        screen(120, 100);
        myWorld->myPanelHeight = PanelHeight;
        myWorld->myPlayState = PlayState_Running;
        myOpen = true;
    }

    void TearDown() override
    {
        if (myOpen) {
            delete myWorld;
            for (Image* image : myHeld)
                delete image;
            myData.close(myRoot);
        }
        myDisplay.myTarget = nullptr;
        GcTest::TearDown();
    }

    // A new target of the logical screen's size, cleared to 0.
    void screen(int32_t width, int32_t height)
    {
        useTarget(width, height);
        myHost.myScreenWidth = width;
        myHost.myScreenHeight = height;
        myG = Graphics{0, 0, width, height, 0};
    }

    // The frame as the game draws it: one graphics-context frame around the level's draw.
    void frame()
    {
        inFrame([this] { myWorld->draw(myG); });
    }

    // One layer drawn inside a frame, as the game draws every layer.
    template <typename F>
    void inFrame(F draw)
    {
        myDisplay.myTarget = myTarget.get();
        myGc->beginFrame();
        draw();
        myGc->endFrame();
    }

    int32_t uses(uint32_t id) { return myData.uses(id); }

    static Image* image(uint16_t id) { return new Image(id); }

    // Released creatures at the positions, walking.
    void creatures(const std::vector<std::pair<int32_t, int32_t>>& spots)
    {
        std::vector<CreatureSpot> placed;
        for (const auto& spot : spots)
            placed.push_back({spot.first, spot.second, CreatureState_Walk});
        placeCreatures(*myWorld, placed);
    }

    // Skill slots in level order with their uses; the icons of slot k are icon and large k.
    void skills(const std::vector<std::pair<int32_t, int32_t>>& slots)
    {
        const uint16_t small[] = {ImageId_IconA, ImageId_IconB, ImageId_IconC};
        const uint16_t large[] = {ImageId_LargeA, ImageId_LargeB, ImageId_LargeC};
        const int32_t n = static_cast<int32_t>(slots.size());
        myWorld->mySkillSlotCount = static_cast<uint8_t>(n);
        myWorld->mySkillIds.resize(n);
        myWorld->mySkillCounts.resize(n);
        myWorld->mySkillIcons.resize(n);
        myWorld->mySkillIconsLarge.resize(n);
        for (int32_t i = 0; i < n; ++i) {
            *myWorld->mySkillIds.at(i) = slots[static_cast<size_t>(i)].first;
            *myWorld->mySkillCounts.at(i) = slots[static_cast<size_t>(i)].second;
            *myWorld->mySkillIcons.at(i) = image(small[i % 3]);
            *myWorld->mySkillIconsLarge.at(i) = image(large[i % 3]);
        }
    }

    WrittenArchive myData;
    std::vector<Image*> myHeld;
    TargetSwitchingDisplay mySwitcher{&myDisplay};
    TestLevelHost myHost;
    LevelWorld* myWorld = nullptr;
    Graphics myG{0, 0, 0, 0, 0};
    bool myOpen = false;
};
