// One frame of play as the game root draws it, present included (bench/level/play_frame.h: the
// backdrop, the terrain rebuilt while a carve goes on every frame, 50 walking creatures, the HUD
// with its numbers and panel, the four scroll markers, the doubled copy onto the 480 x 640 display
// surface and the substitute's blit onto the primary surface) against a memcpy of the display's
// bytes (480 x 640 x 2) in the same run. Goal: at most 3.0. First it counts, in a world of its
// own, what each layer asks of the copy routines and the rasteriser in one frame, and fails when
// a layer drew nothing. Two lines after the frame show what a frame costs before anything of the
// level is drawn: the doubled copy and the present alone, and with the backdrop. Each part's share
// of the frame is printed after them. --once draws each side once untimed (for callgrind);
// --frames N draws N frames and nothing else (for a profiler).
#include "bench/PairedRounds.h"
#include "bench/level/draw_counts.h"
#include "bench/level/play_frame.h"
#include "platform/ceapi/ceSystem.h"
#include "renderer/LowArena.h"
#include "tests/renderer/arena/arena_region.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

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

// Each layer drawn alone in a frame of the context, then the whole frame, with the calls they make
// counted; false when a layer did not reach the routines it draws with.
bool countLayers()
{
    PlayFrame play;
    if (!play.open() || !countRegistryCalls()) {
        std::fprintf(stderr, "the counted level did not load\n");
        return false;
    }
    LevelWorld& w = *play.myWorld;
    Graphics& g = play.myGraphics;
    SoftwareGraphicsContext* gc = play.myDrawer->context();
    struct Layer {
        const char* myName;
        std::function<void()> myDraw;
        uint64_t myLeastCopies;
        uint64_t myLeastPolygons;
    };
    // At least: the backdrop and the rebuilt terrain one copy each, a copy per creature in view
    // (a third of the crowd stands in the 240 wide view of the 720 wide floor), the HUD its eight
    // slots, icons and the numbers' glyphs, the markers the upright and the upturned arrow's
    // copies and the two turned a quarter through the rasteriser.
    const Layer layers[] = {
        {"backdrop", [&] { w.drawBackdrop(g); }, 1, 0},
        {"terrain (rebuilt)",
         [&] {
             play.carve();
             w.drawTerrain(g);
         },
         1, 0},
        {"creatures", [&] { w.drawCreatures(g); }, Creatures / 4, 0},
        {"HUD and panel", [&] { w.drawHud(g); }, 8 + 8 + 10, 0},
        {"scroll markers", [&] { w.drawScrollMarkers(g); }, 2, 2},
    };
    bool ok = true;
    std::printf("%-20s %8s %8s %8s %9s\n", "calls in one frame", "copies", "fills", "lines", "polygons");
    for (const Layer& layer : layers) {
        play.myDrawer->frame()->makeCurrent();
        const DrawCounts before = DrawCounts::now();
        gc->beginFrame();
        layer.myDraw();
        gc->endFrame();
        const DrawCounts c = DrawCounts::now().since(before);
        const bool drew = c.myCopies >= layer.myLeastCopies && c.myPolygons >= layer.myLeastPolygons;
        std::printf("%-20s %8llu %8llu %8llu %9llu%s\n", layer.myName, static_cast<unsigned long long>(c.myCopies),
                    static_cast<unsigned long long>(c.myFills), static_cast<unsigned long long>(c.myLines),
                    static_cast<unsigned long long>(c.myPolygons), drew ? "" : "  DID NOT DRAW");
        ok = ok && drew;
    }
    const DrawCounts before = DrawCounts::now();
    play.frame();
    const DrawCounts c = DrawCounts::now().since(before);
    std::printf("%-20s %8llu %8llu %8llu %9llu\n", "whole frame", static_cast<unsigned long long>(c.myCopies),
                static_cast<unsigned long long>(c.myFills), static_cast<unsigned long long>(c.myLines),
                static_cast<unsigned long long>(c.myPolygons));
    return ok;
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
    int code = countLayers() ? 0 : 1;
    if (code == 0) {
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
