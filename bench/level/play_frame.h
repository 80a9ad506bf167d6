// One frame of play as the game root draws it, shared by the frame and window benchmarks: a
// level like the largest set level's crowd (50 creatures walking a floor in both directions,
// every skill in its slot) drawn into the 240 x 320 logical frame with the HUD's font and the
// span routines loaded (so the numbers are written and the turned scroll markers go through the
// rasteriser, as in play), the doubled copy onto the 480 x 640 display surface, and the present:
// the substitute DirectDraw's blit of a back surface onto the primary surface, which shows it in
// the SDL window when the substitute runs on SDL. The caller starts the substitute and the low
// arena.
#pragma once

#include "bench/level/running_level.h"
#include "draw2d/FontService.h"
#include "level/LevelWorld.h"
#include "platform/ceapi/ceDDraw.h"
#include "core/streams/MemoryInputStream.h"
#include "renderer/DisplayDevice.h"
#include "renderer/SpanRoutineSet.h"
#include "platform/ceapi/ceapi.h"
#include "tests/draw2d/text_fixture.h"
#include "tests/level/creature_art.h"
#include "tests/level/play_scene.h"
#include "tests/level/test_level_host.h"
#include "tests/surface/surface_world.h"

#include <cstdint>
#include <new>

constexpr int32_t ScreenWidth = 240;
constexpr int32_t ScreenHeight = 320;
constexpr int32_t Width = 720;
constexpr int32_t Height = 480;
constexpr int32_t Floor = 400;
constexpr int32_t Creatures = 50;
constexpr uint16_t ArrowImage = 0x1F00;

// The substitute's primary surface and a back surface like it, as the display creates them.
struct Present {
    IDirectDraw* myDraw = nullptr;
    IDirectDrawSurface* myPrimary = nullptr;
    IDirectDrawSurface* myBack = nullptr;

    ~Present()
    {
        if (myBack)
            myBack->Release();
        if (myPrimary)
            myPrimary->Release();
        if (myDraw)
            myDraw->Release();
    }

    bool open()
    {
        if (DirectDrawCreate(nullptr, &myDraw, nullptr) != DD_OK ||
            myDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL) != DD_OK)
            return false;
        DDSURFACEDESC desc = {};
        desc.dwSize = 108;
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        if (myDraw->CreateSurface(&desc, &myPrimary, nullptr) != DD_OK)
            return false;
        DDSURFACEDESC primary = {};
        primary.dwSize = 108;
        primary.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
        if (myPrimary->GetSurfaceDesc(&primary) != DD_OK)
            return false;
        DDSURFACEDESC back = primary;
        back.ddsCaps.dwCaps = DDSCAPS_SYSTEMMEMORY;
        return myDraw->CreateSurface(&back, &myBack, nullptr) == DD_OK;
    }

    void present() { myPrimary->Blt(nullptr, myBack, nullptr, DDBLT_WAITNOTBUSY, nullptr); }
};

// The archive's span-routine sets and the records each holds (what the display's start-up loads).
struct SpanSetIds {
    uint32_t mySet;
    uint32_t myRecords[2];
};
constexpr SpanSetIds SpanSets[] = {{0x03000242, {0x03000196, 0x030001DE}},
                                   {0x030001A9, {0x0300036D, 0x030002C4}},
                                   {0x0300038B, {0x0300016A, 0x03000317}}};

struct PlayFrame {
    SurfaceWorld mySurfaces;
    FontService* myFonts = nullptr;
    bool mySetsLoaded = false;
    ArchiveWriter myWriter;
    TestLevelHost myHost;
    LevelWorld* myWorld = nullptr;
    PatternedImages myImages;
    FrameDrawer* myDrawer = nullptr;
    Graphics myGraphics{0, 0, ScreenWidth, ScreenHeight, 0};
    Present myPresent;
    int32_t myCarve = 0;

    ~PlayFrame()
    {
        delete myWorld;
        delete myFonts;
        if (mySetsLoaded)
            for (const SpanSetIds& ids : SpanSets)
                resourceSpanSource().releaseSet(ids.mySet);
        delete myDrawer;
        delete myHost.myArrow;
    }

    bool open()
    {
        auto surface = [this](uint16_t key, uint32_t w, uint32_t h) { addBlankSurface(myWriter, key, w, h); };
        addLevelBenchArt(myWriter);
        if (!addImageSpanSets(myWriter, QV_SPAN_DIR))
            return false;
        // The HUD's font: digits, the slash and letters in 6 x 8 cells of one glyph sheet.
        myWriter.addBlob(static_cast<uint16_t>(FontTable[1].myDataId & 0x7FFF), fixedFont().build());
        const uint16_t glyphs = static_cast<uint16_t>(FontTable[1].myImageId);
        surface(glyphs, 6 * 64, 8);
        surface(313, ScreenWidth, ScreenHeight);  // the backdrop
        surface(394, ScreenWidth, ScreenHeight);  // the terrain surface
        surface(902, 160, 16);                    // the counter plate
        surface(544, 24, 24);                     // the skill slots
        surface(783, 24, 24);
        surface(465, 24, 24);
        surface(808, 8, 8);  // the exit
        surface(ArrowImage, 12, 8);
        const int32_t skills[] = {SkillId_Climb, SkillId_Float,      SkillId_Bomb,          SkillId_Block,
                                  SkillId_Build, SkillId_ClearAhead, SkillId_CarveDiagonal, SkillId_ClearDown};
        for (int32_t s : skills) {
            surface(static_cast<uint16_t>(SkillIconSmall[s]), 12, 12);
            surface(static_cast<uint16_t>(SkillIconLarge[s]), 20, 20);
        }

        const LevelArt art = walledFloorArt(Width, Height, Floor);
        LevelBuilder level;
        level.creatures(static_cast<int8_t>(Creatures)).time(30000).terrain(art).entrance(20, 300).exit(-1000, -1000);
        for (int32_t s : skills)
            level.skill(static_cast<int8_t>(s), 10);
        for (int32_t k = 0; k < Width / 32; ++k)
            level.piece(static_cast<int16_t>(1 + k % 20), static_cast<int16_t>(32 * k), static_cast<int16_t>(Floor));
        level.addTo(myWriter, 0x2000, 0x2001, 0x2002);
        myHost.myLevels.push_back({0x03002000, 0x03002001, 0x03002002});
        myHost.mySounds[3] = true;
        myHost.myScreenWidth = ScreenWidth;
        myHost.myScreenHeight = ScreenHeight;
        if (!mySurfaces.open(myWriter))
            return false;
        // The span-routine sets load beside the surfaces, as the game root has them.
        ResourcePayloadHooks hooks = resourcePayloadHooks();
        hooks.myCreateSpanRoutineSet = spanRoutineSetCreateHook;
        hooks.myLoadSpanRoutineSet = spanRoutineSetLoadHook;
        setResourcePayloadHooks(&hooks);
        // The three sets with their routine records, as the display's start-up loads them.
        for (const SpanSetIds& ids : SpanSets) {
            SpanRoutineSet* set = resourceSpanSource().loadSet(ids.mySet);
            if (set == nullptr)
                return false;
            for (uint32_t record : ids.myRecords) {
                const uint8_t* bytes = nullptr;
                uint32_t size = 0, dataType = 0;
                MemoryInputStream stream;
                const bool loaded = resourceSpanSource().loadBlob(record, bytes, size, dataType) &&
                                    stream.setBuffer(bytes, size) && set->load(stream, dataType);
                resourceSpanSource().releaseBlob(record);
                if (!loaded)
                    return false;
            }
            mySetsLoaded = true;
        }
        // The backdrop is a whole picture, as the game's are: no key pixel.
        for (uint16_t key : {313, 902, 544, 783, 465, 808, 751, 494, 373, 842, 670, 773, 0x1F00})
            if (!myImages.add(key, key == 313))
                return false;
        for (int32_t s : skills)
            if (!myImages.add(static_cast<uint16_t>(SkillIconSmall[s])) ||
                !myImages.add(static_cast<uint16_t>(SkillIconLarge[s])))
                return false;
        if (!myImages.add(glyphs))
            return false;
        myFonts = new (std::nothrow) FontService();
        if (!myFonts)
            return false;
        myHost.myArrow = new (std::nothrow) Image(ArrowImage);
        myDrawer = new (std::nothrow) FrameDrawer();
        if (!myDrawer || !myDrawer->open(ScreenWidth, ScreenHeight) || !myPresent.open())
            return false;

        myWorld = new (std::nothrow) LevelWorld(&myHost);
        if (!myWorld)
            return false;
        LevelWorld& w = *myWorld;
        if (!startRunningLevel(w, Creatures, EntranceFrames))
            return false;
        // Everyone out at once, walking the floor in both directions.
        for (int32_t i = 0; i < Creatures; ++i) {
            w.myReleaseTimer = 60;
            w.releaseCreatures();
            *w.myCreatureX.at(i) = 10 + (i * 37) % (Width - 40);
            *w.myCreatureY.at(i) = Floor;
            *w.myCreatureDir.at(i) = i % 2 ? CreatureDir_Left : CreatureDir_Right;
            w.setCreatureState(CreatureState_Walk, i);
        }
        // The view in the middle of the level: a scroll marker on every side.
        w.myViewX = 200;
        w.myViewY = 120;
        return w.myCreaturesReleased == Creatures;
    }

    // A carve somewhere along the floor in view, as a working creature makes one every few
    // steps: the terrain surface is rebuilt every frame.
    void carve()
    {
        LevelWorld& w = *myWorld;
        const int32_t x = w.myViewX + 10 + (myCarve * 7) % (ScreenWidth - 20);
        w.carveStencil(w.myStencilMaskA, x, Floor - 2, 6, 4);
        w.addDirtyRect(x, Floor - 2, 0);
        ++myCarve;
    }

    // Only the backdrop into the logical frame, in a frame of the context.
    void backdropOnly()
    {
        myDrawer->frame()->makeCurrent();
        myDrawer->context()->beginFrame();
        myWorld->drawBackdrop(myGraphics);
        myDrawer->context()->endFrame();
    }

    // The root's frame: the level into the logical frame, the doubled copy onto the screen,
    // the present.
    void frame()
    {
        carve();
        myDrawer->draw(*myWorld);
        myPresent.present();
    }
};
