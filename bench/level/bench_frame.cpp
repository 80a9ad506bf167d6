// One frame of play as the game root draws it, present included, against a memcpy of the
// display's bytes (480 x 640 x 2) in the same run: the level drawn into the 240 x 320 logical
// frame (the full-screen backdrop, the terrain rebuilt while a carve goes on every frame, 100
// walking creatures, the HUD with its panel, the four scroll markers), the doubled copy of the
// frame onto the 480 x 640 display surface, and the present: the substitute DirectDraw's blit of a
// back surface of the display's size onto the primary surface (the same bytes moved by the same
// code as the game's present). Goal: at most 3.0. Two lines after it show what a frame costs
// before anything of the level is drawn: the doubled copy and the present alone, and with the
// backdrop. Each part's share of the frame is printed after them. --once draws each side once untimed (for callgrind); --frames N draws N frames
// and nothing else (for a profiler).
#include "bench/PairedRounds.h"
#include "bench/level/running_level.h"
#include "level/LevelWorld.h"
#include "platform/ceapi/ceDDraw.h"
#include "platform/ceapi/ceSystem.h"
#include "platform/ceapi/ceapi.h"
#include "renderer/LowArena.h"
#include "tests/level/creature_art.h"
#include "tests/level/play_scene.h"
#include "tests/level/test_level_host.h"
#include "tests/renderer/arena/arena_region.h"
#include "tests/surface/surface_world.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int32_t ScreenWidth = 240;
constexpr int32_t ScreenHeight = 320;
constexpr int32_t Width = 720;
constexpr int32_t Height = 480;
constexpr int32_t Floor = 400;
constexpr int32_t Creatures = 100;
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

struct PlayFrame {
    SurfaceWorld mySurfaces;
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
        delete myDrawer;
        delete myHost.myArrow;
    }

    bool open()
    {
        auto surface = [this](uint16_t key, uint32_t w, uint32_t h) { addBlankSurface(myWriter, key, w, h); };
        addLevelBenchArt(myWriter);
        surface(313, ScreenWidth, ScreenHeight);  // the backdrop
        surface(394, ScreenWidth, ScreenHeight);  // the terrain surface
        surface(902, 160, 16);                    // the counter plate
        surface(544, 24, 24);                     // the skill slots
        surface(783, 24, 24);
        surface(465, 24, 24);
        surface(808, 8, 8);  // the exit
        surface(ArrowImage, 12, 8);
        const int32_t skills[] = {SkillId_Block, SkillId_Build, SkillId_ClearAhead, SkillId_ClearDown};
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
        // The backdrop is a whole picture, as the game's are: no key pixel.
        for (uint16_t key : {313, 902, 544, 783, 465, 808, 751, 494, 373, 842, 670, 773, 0x1F00})
            if (!myImages.add(key, key == 313))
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

// The mean seconds of one call of body over about a quarter second.
double secondsPerCall(const std::function<void()>& body)
{
    long calls = 0;
    const auto start = std::chrono::steady_clock::now();
    std::chrono::duration<double> elapsed{};
    do {
        for (int k = 0; k < 16; ++k)
            body();
        calls += 16;
        elapsed = std::chrono::steady_clock::now() - start;
    } while (elapsed.count() < 0.25);
    return elapsed.count() / static_cast<double>(calls);
}

// Each layer of the frame timed alone in the frame's order, in percent of their sum.
void printShares(PlayFrame& play)
{
    LevelWorld& w = *play.myWorld;
    Graphics& g = play.myGraphics;
    SoftwareGraphicsContext* gc = play.myDrawer->context();
    auto layer = [&](const std::function<void()>& draw) {
        return [&, draw] {
            gc->beginFrame();
            draw();
            gc->endFrame();
        };
    };
    struct Part {
        const char* myName;
        std::function<void()> myBody;
    };
    const std::vector<Part> parts = {
        {"backdrop", layer([&] { w.drawBackdrop(g); })},
        {"terrain (rebuilt)", layer([&] {
             play.carve();
             w.drawTerrain(g);
         })},
        {"creatures", layer([&] { w.drawCreatures(g); })},
        {"HUD and panel", layer([&] { w.drawHud(g); })},
        {"scroll markers", layer([&] { w.drawScrollMarkers(g); })},
        {"whole level draw", [&] { play.myDrawer->drawLevel(w); }},
        {"doubled copy", [&] { play.myDrawer->drawDoubled(); }},
        {"present", [&] { play.myPresent.present(); }},
    };
    std::vector<double> seconds;
    for (const Part& p : parts) {
        // The layers draw into the logical frame, as in the frame.
        play.myDrawer->frame()->makeCurrent();
        seconds.push_back(secondsPerCall(p.myBody));
    }
    const double whole = seconds[5] + seconds[6] + seconds[7];
    std::printf("%-20s %10s %8s\n", "part", "us", "share");
    for (size_t k = 0; k < parts.size(); ++k)
        std::printf("%-20s %10.1f %7.1f%%\n", parts[k].myName, 1e6 * seconds[k], 100.0 * seconds[k] / whole);
    std::printf(
        "(the layers above the whole level draw are parts of it; shares are of level draw + doubled copy + "
        "present)\n");
}

void BM_PlayFrame(benchmark::State& state)
{
    PlayFrame play;
    if (!play.open()) {
        state.SkipWithError("the level did not load");
        return;
    }
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state)
        play.frame();
    countPercentOfTick(state, begin);
}

BENCHMARK(BM_PlayFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    bool table = false;
    bool once = false;
    long frames = 0;
    for (int i = 1; i < argc; ++i) {
        table = table || std::strncmp(argv[i], "--benchmark_", 12) == 0;
        once = once || std::string(argv[i]) == "--once";
        if (std::string(argv[i]) == "--frames" && i + 1 < argc)
            frames = std::strtol(argv[++i], nullptr, 10);
    }
    CeConfig config;
    config.myScreenWidth = 2 * ScreenWidth;
    config.myScreenHeight = 2 * ScreenHeight;
    if (!ceInitialize(config)) {
        std::fprintf(stderr, "the headless substitute did not start\n");
        return 1;
    }
    engineLowArena().init(lowTestRegions(), 32 << 20);
    installLowArena(&engineLowArena());
    benchmark::Initialize(&argc, argv);
    if (table)
        benchmark::RunSpecifiedBenchmarks();
    int code = 0;
    {
        PlayFrame play;
        if (!play.open()) {
            std::fprintf(stderr, "the level did not load\n");
            code = 1;
        } else if (frames > 0) {
            for (long k = 0; k < frames; ++k)
                play.frame();
        } else {
            std::vector<uint8_t> src(2 * ScreenWidth * 2 * ScreenHeight * 2, 1);
            std::vector<uint8_t> dst(src.size());
            const auto againstMemcpy = [&](bool untimed, const std::function<void()>& routine) {
                return pairedRatio(
                    untimed, routine,
                    [&] {
                        std::memcpy(dst.data(), src.data(), dst.size());
                        benchmark::ClobberMemory();
                    },
                    31, 0.01);
            };
            printRatioHeader();
            const PairedResult r = againstMemcpy(once, [&play] { play.frame(); });
            if (!once) {
                printRatio("frame of play + present", "memcpy of 480x640x2", r, "<= 3.0", 3.0);
                // What every frame costs whatever it shows: the doubled copy and the present of
                // the frame as it stands, then with the one full-screen layer every frame of play
                // starts with (the backdrop copied whole into the logical frame).
                printRatio("doubled copy + present alone", "memcpy of 480x640x2", againstMemcpy(false, [&play] {
                               play.myDrawer->drawDoubled();
                               play.myPresent.present();
                           }));
                printRatio("backdrop + doubled copy + present", "memcpy of 480x640x2", againstMemcpy(false, [&play] {
                               play.backdropOnly();
                               play.myDrawer->drawDoubled();
                               play.myPresent.present();
                           }));
                printShares(play);
            }
        }
    }
    installLowArena(nullptr);
    engineLowArena().shutdown();
    ceShutdown();
    return code;
}
