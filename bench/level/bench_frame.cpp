// One frame of play and one tick, as the game root runs them every 20 ms: the level drawn into
// the 240 x 320 logical frame (backdrop, terrain rebuilt with a dirty rectangle as large as the
// level and 40 carved holes, 100 walking creatures, the HUD and its panel, the cursor), the doubled copy of the
// frame onto the 480 x 640 screen, and one tick of the level (one step, the keys, the camera).
// Reports the frame and tick together in percent of the 20 ms tick (goal: under 2.5 %, 0.5 ms).
#include "draw2d/Graphics.h"
#include "draw2d/SoftwareGraphicsContext.h"
#include "tests/support/BenchDisplay.h"
#include "bench/level/running_level.h"
#include "level/LevelWorld.h"
#include "renderer/LowArena.h"
#include "renderer/RasterContext.h"
#include "surface/Surface.h"
#include "tests/level/creature_art.h"
#include "tests/level/test_level_host.h"
#include "tests/renderer/arena/arena_region.h"
#include "tests/surface/surface_world.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

constexpr int32_t ScreenWidth = 240;
constexpr int32_t ScreenHeight = 320;
constexpr int32_t Width = 480;
constexpr int32_t Height = 288;
constexpr int32_t Floor = 260;
constexpr int32_t Creatures = 100;

std::unique_ptr<SoftwareSurface> makeTarget(int32_t w, int32_t h)
{
    std::unique_ptr<SoftwareSurface> s(new SoftwareSurface());
    const SurfaceAttribute list[] = {{SurfaceAttr_ColorFormat, TeskFormat_R5G6B5},
                                     {SurfaceAttr_Width, static_cast<uintptr_t>(w)},
                                     {SurfaceAttr_Height, static_cast<uintptr_t>(h)},
                                     {0, 0}};
    s->create(list);
    return s;
}

struct PlayFrame {
    SurfaceWorld mySurfaces;
    ArchiveWriter myWriter;
    TestLevelHost myHost;
    BenchDisplay myDisplay;
    SoftwareGraphicsContext* myGc = nullptr;
    std::unique_ptr<SoftwareSurface> myFrame;
    std::unique_ptr<SoftwareSurface> myScreen;
    LevelWorld* myWorld = nullptr;
    Graphics myGraphics{0, 0, ScreenWidth, ScreenHeight, 0};

    ~PlayFrame()
    {
        delete myWorld;
        if (myGc) {
            myGc->shutdown();
            delete myGc;
        }
        setGraphicsDisplay(nullptr);
        if (myDisplay.myRaster)
            RasterContext::destroy(myDisplay.myRaster);
    }

    bool open()
    {
        static bool arena = [] {
            engineLowArena().init(lowTestRegions(), 32 << 20);
            installLowArena(&engineLowArena());
            return true;
        }();
        (void)arena;
        auto surface = [this](uint16_t key, uint32_t w, uint32_t h) {
            myWriter.addSurface(
                key, {{SurfaceAttr_ColorFormat, TeskFormat_R5G6B5}, {SurfaceAttr_Width, w}, {SurfaceAttr_Height, h}});
        };
        addLevelBenchArt(myWriter);
        surface(313, ScreenWidth, ScreenHeight);  // the backdrop
        surface(394, ScreenWidth, ScreenHeight);  // the terrain surface
        surface(902, 160, 16);                    // the counter plate
        surface(544, 24, 24);                     // the skill slot
        surface(465, 24, 24);
        surface(808, 8, 8);  // the exit
        surface(SkillIconSmall[SkillId_Block], 12, 12);

        const LevelArt art = walledFloorArt(Width, Height, Floor);
        LevelBuilder level;
        level.creatures(static_cast<int8_t>(Creatures))
            .time(30000)
            .terrain(art)
            .entrance(20, 100)
            .exit(-1000, -1000)
            .skill(SkillId_Block, 10);
        for (int32_t k = 0; k < 15; ++k)
            level.piece(1, static_cast<int16_t>(32 * k), static_cast<int16_t>(Floor));
        level.addTo(myWriter, 0x2000, 0x2001, 0x2002);
        myHost.myLevels.push_back({0x03002000, 0x03002001, 0x03002002});
        myHost.mySounds[3] = true;
        myHost.myScreenWidth = ScreenWidth;
        myHost.myScreenHeight = ScreenHeight;
        if (!mySurfaces.open(myWriter))
            return false;

        myDisplay.myRaster = RasterContext::create();
        myDisplay.myRaster->init(100);
        setGraphicsDisplay(&myDisplay);
        myFrame = makeTarget(ScreenWidth, ScreenHeight);
        myScreen = makeTarget(2 * ScreenWidth, 2 * ScreenHeight);
        myGc = new (std::nothrow) SoftwareGraphicsContext();
        if (!myGc)
            return false;
        myDisplay.myTarget = myFrame.get();
        myGc->init();
        myGc->enable(DrawFlag_ColorKey);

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
        // Holes carved along the floor, and the dirty rectangle over the whole level: the terrain
        // pass looks at every pixel and erases the carved runs.
        for (int32_t k = 0; k < 40; ++k)
            w.carveStencil(w.myStencilMaskA, 8 + 11 * k, Floor - 2 + (k % 3), 6, 4);
        w.myDirtyRect[0] = 0;
        w.myDirtyRect[1] = 0;
        w.myDirtyRect[2] = Width - 1;
        w.myDirtyRect[3] = Height - 1;
        w.myViewX = 60;
        return w.myCreaturesReleased == Creatures;
    }

    // The root's frame: the level into the logical frame, the doubled copy onto the screen, then
    // the tick.
    int32_t frameAndTick()
    {
        myFrame->makeCurrent();
        myDisplay.myTarget = myFrame.get();
        myGc->beginFrame();
        myWorld->draw(myGraphics);
        myGc->endFrame();
        myDisplay.myTarget = myScreen.get();
        myGc->beginFrame();
        myGc->blitDoubled(myFrame.get());
        myGc->endFrame();
        myWorld->myTimeLeft = 30000;
        return myWorld->tick(20);
    }
};

void BM_PlayFrameAndTick(benchmark::State& state)
{
    PlayFrame play;
    if (!play.open()) {
        state.SkipWithError("the level did not load");
        return;
    }
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(play.frameAndTick());
    countPercentOfTick(state, begin);
    state.counters["in_play"] = play.myWorld->myCreaturesReleased - play.myWorld->myCreaturesGone;
}

BENCHMARK(BM_PlayFrameAndTick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
