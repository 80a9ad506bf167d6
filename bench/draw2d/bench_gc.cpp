// Graphics-context benchmark: the doubled copy of a 240 x 320 R5G6B5 frame against memcpy of the
// doubled size and pixman's 2x nearest scale; a frame of 300 16 x 16 colour-keyed sprites and 500
// 8 x 12 glyph-sized keyed copies through drawImage against the same copies made by the bare
// registry routine (the context's overhead). Goals: doubled copy within 2x of the memcpy; context
// overhead at most 1.5x. Prints each ratio as the median of paired rounds (bench/PairedRounds.h);
// --once runs each side once untimed (for callgrind); any --benchmark_* argument also runs Google
// Benchmark's table of the single programs.
#include "tests/support/BenchDisplay.h"
#include "bench/PairedRounds.h"
#include "draw2d/GraphicsDisplay.h"
#include "draw2d/SoftwareGraphicsContext.h"
#include "renderer/DisplayTarget.h"
#include "renderer/LowArena.h"
#include "renderer/RasterContext.h"
#include "surface/BlitterRegistry.h"
#include "surface/Surface.h"
#include "tests/renderer/arena/arena_region.h"
#include "tests/support/TestRoot.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <string>
#include <memory>
#include <new>
#include <vector>

namespace {

// Measures two costs on R5G6B5 surfaces: doubling a 240 x 320 frame onto a 480 x 640 one, and
// drawing 800 small keyed copies through the graphics context. World sets up the context with its
// display and surfaces; contextFrame and BareCopies then work through the same list from
// frameCopies, so the difference between them is what the context adds. The BM_ functions run only
// when a --benchmark_ argument is given. The paired ratios in main follow in either case, each
// comparison in a World of its own.
std::unique_ptr<SoftwareSurface> makeSurface(int32_t w, int32_t h)
{
    std::unique_ptr<SoftwareSurface> s(new SoftwareSurface());
    const SurfaceAttribute list[] = {{SurfaceAttr_ColorFormat, TeskFormat_R5G6B5},
                                     {SurfaceAttr_Width, static_cast<uintptr_t>(w)},
                                     {SurfaceAttr_Height, static_cast<uintptr_t>(h)},
                                     {0, 0}};
    s->create(list);
    void* data = nullptr;
    int32_t pitch = 0;
    s->lock(&data, &pitch, 0, nullptr);
    s->unlock(0);
    for (int32_t y = 0; y < h; ++y) {
        // The pitch counts bytes, so the row address is worked out on a byte pointer before the
        // cast to 16-bit pixels.
        uint16_t* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(data) + y * pitch);
        for (int32_t x = 0; x < w; ++x) {
            // Every seventh diagonal gets one fixed value; the other pixels vary with position and
            // are cut to 16 bits. Pixel (1, 1) gets 31 + 977 = 1008, while (0, 319) gives 311663,
            // which wraps to 49519.
            row[x] = ((x + y) % 7 == 0) ? 0xF81F : static_cast<uint16_t>(x * 31 + y * 977);
        }
    }
    return s;
}

// Everything a benchmark needs: root, blitters, raster context, display, context, surfaces.
struct World {
    TestRoot root;
    BenchDisplay display;
    // A raw pointer, because the context is made and deleted at set points: after the display is
    // installed, and before the raster context and the surfaces go away.
    SoftwareGraphicsContext* gc = nullptr;
    std::unique_ptr<SoftwareSurface> screen;
    std::unique_ptr<SoftwareSurface> frame;
    std::unique_ptr<SoftwareSurface> sheet;

    World()
    {
        // A program run builds several Worlds, but the arena is process-wide; the static
        // initialiser sets it up for the first one only.
        static bool arena = [] {
            engineLowArena().init(lowTestRegions(), 32 << 20);
            installLowArena(&engineLowArena());
            return true;
        }();
        (void)arena;
        registerBlitters();
        display.myRaster = RasterContext::create();
        display.myRaster->init(100);
        setGraphicsDisplay(&display);
        screen = makeSurface(480, 640);
        frame = makeSurface(240, 320);
        sheet = makeSurface(128, 128);
        gc = new (std::nothrow) SoftwareGraphicsContext();
        // The small frame is the default target, as the sprite runs need. The doubling runs switch
        // to the screen after construction.
        display.myTarget = frame.get();
        gc->init();
    }
    ~World()
    {
        // The context is shut down and deleted while the display, raster context and surfaces
        // still exist. The surfaces are members, so they are freed after this body.
        gc->shutdown();
        delete gc;
        setGraphicsDisplay(nullptr);
        RasterContext::destroy(display.myRaster);
    }
};

// sx and sy are the corner of the source cell on the sheet, x and y the corner of the destination
// in the frame, all in pixels.
struct Copy {
    int16_t sx, sy, w, h;
    int32_t x, y;
};

// 300 sprites and 500 glyphs at fixed pseudo-random places inside the frame.
std::vector<Copy> frameCopies()
{
    std::vector<Copy> out;
    uint32_t seed = 12345;
    // A linear congruential generator with unsigned wrap-around, so the places are the same in
    // every run. The low 8 bits are dropped because they repeat with short periods.
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32_t>((seed >> 8) % n);
    };
    for (int i = 0; i < 300; ++i) {
        // The ranges keep each sprite inside both surfaces: the source ends by 6 * 16 + 16 = 112
        // of 128, the destination by 223 + 16 = 239 of 240 and 303 + 16 = 319 of 320. Braces
        // evaluate left to right, which fixes the order of the next() calls.
        out.push_back(
            {static_cast<int16_t>(next(7) * 16), static_cast<int16_t>(next(7) * 16), 16, 16, next(224), next(304)});
    }
    for (int i = 0; i < 500; ++i) {
        // Same bounds for the glyph cells: the source ends by 14 * 8 + 8 = 120 and 9 * 12 + 12 =
        // 120, the destination by 231 + 8 = 239 and 307 + 12 = 319. BareCopies::frame does no
        // clipping and relies on this.
        out.push_back(
            {static_cast<int16_t>(next(15) * 8), static_cast<int16_t>(next(10) * 12), 8, 12, next(232), next(308)});
    }
    return out;
}

// One frame of the copies through the context, as a game draws them: each at its own translation.
void contextFrame(World& w, const std::vector<Copy>& copies)
{
    for (const Copy& c : copies) {
        w.gc->pushMatrix();
        // Translations are 16.16 fixed point, so x = 10 becomes 655360. The push and pop around
        // each copy keep the offsets from adding up.
        w.gc->translate(c.x * 65536, c.y * 65536);
        const Rect16 r(c.sx, c.sy, c.w, c.h);
        w.gc->drawImage(w.sheet.get(), 0, &r);
        w.gc->popMatrix();
    }
    benchmark::ClobberMemory();
}

// The same copies made by the bare registry routine on the locked pixels.
struct BareCopies {
    void* dst = nullptr;
    int32_t dstPitch = 0;
    void* src = nullptr;
    int32_t srcPitch = 0;
    // The last field, the routine, starts null; the lookup in the constructor is given this key,
    // and frame() calls key.routine.
    BlitterKey key{
        TeskFormat_R5G6B5, TeskFormat_R5G6B5, BlitKeyMode_ColorKey, 0, BlitBlend_None, BlitKind_Copy, nullptr};

    // Takes the pixel pointers, pitches and routine once, so that frame() times the copies alone.
    // The pointers lead into w's surfaces, so w must outlive this object.
    explicit BareCopies(World& w)
    {
        w.frame->lock(&dst, &dstPitch, 0, nullptr);
        w.sheet->lock(&src, &srcPitch, 0, nullptr);
        BlitterRegistry::find(key);
    }
    void frame(const std::vector<Copy>& copies) const
    {
        for (const Copy& c : copies) {
            BlitParams p{};
            p.srcPitch = static_cast<int16_t>(srcPitch);
            // Byte arithmetic with 2 bytes per pixel: a cell at (16, 32) starts 32 * srcPitch + 32
            // bytes into the sheet.
            p.src = static_cast<uint8_t*>(src) + c.sy * srcPitch + c.sx * 2;
            p.dstPitch = static_cast<int16_t>(dstPitch);
            p.dst = static_cast<uint8_t*>(dst) + c.y * dstPitch + c.x * 2;
            p.width = c.w;
            p.height = c.h;
            key.routine(&p);
        }
        benchmark::ClobberMemory();
    }
};

void BM_BlitDoubled(benchmark::State& state)
{
    World w;
    // World targets the frame by default, which is the source here; without this line the frame
    // would be doubled onto itself.
    w.display.myTarget = w.screen.get();
    for (auto _ : state) {
        w.gc->blitDoubled(w.frame.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 480 * 640 * 2);
}
BENCHMARK(BM_BlitDoubled);

void BM_MemcpyDoubledSize(benchmark::State& state)
{
    std::vector<uint8_t> src(480 * 640 * 2, 1);
    // Both vectors are filled on construction, so their pages are already touched when the timing
    // starts.
    std::vector<uint8_t> dst(480 * 640 * 2);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), dst.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 480 * 640 * 2);
}
BENCHMARK(BM_MemcpyDoubledSize);

void BM_PixmanScale2xNearest(benchmark::State& state)
{
    std::vector<uint16_t> src(240 * 320, 0x1234);
    std::vector<uint16_t> dst(480 * 640);
    // pixman takes the stride in bytes: 240 * 2 = 480 here and 480 * 2 = 960 for the destination.
    // The images only borrow the vectors' pixels.
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_r5g6b5, 240, 320, reinterpret_cast<uint32_t*>(src.data()), 480);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_r5g6b5, 480, 640, reinterpret_cast<uint32_t*>(dst.data()), 960);
    pixman_transform_t t;
    // pixman's transform maps destination to source, so a scale of 0.5 enlarges by two:
    // destination column 100 samples source column 50.
    pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
    pixman_image_set_transform(s, &t);
    pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, 480, 640);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(s);
    pixman_image_unref(d);
    state.SetBytesProcessed(state.iterations() * 480 * 640 * 2);
}
BENCHMARK(BM_PixmanScale2xNearest);

void BM_ContextFrameOfCopies(benchmark::State& state)
{
    World w;
    const std::vector<Copy> copies = frameCopies();
    w.gc->beginFrame();
    // Matches the colour-key mode in BareCopies' key, so both sides make the same kind of copy.
    w.gc->enable(DrawFlag_ColorKey);
    for (auto _ : state) {
        contextFrame(w, copies);
    }
    w.gc->endFrame();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(copies.size()));
}
BENCHMARK(BM_ContextFrameOfCopies);

void BM_RegistryFrameOfCopies(benchmark::State& state)
{
    World w;
    const std::vector<Copy> copies = frameCopies();
    const BareCopies bare(w);
    for (auto _ : state) {
        bare.frame(copies);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(copies.size()));
}
BENCHMARK(BM_RegistryFrameOfCopies);

}  // namespace

int main(int argc, char** argv)
{
    bool table = false;
    bool once = false;
    for (int i = 1; i < argc; ++i) {
        // Looked at before benchmark::Initialize, which removes the flags it recognises from argv.
        table = table || std::strncmp(argv[i], "--benchmark_", 12) == 0;
        once = once || std::string(argv[i]) == "--once";
    }
    benchmark::Initialize(&argc, argv);
    if (table) {
        benchmark::RunSpecifiedBenchmarks();
    }
    printRatioHeader();
    {
        World w;
        w.display.myTarget = w.screen.get();
        std::vector<uint8_t> src(480 * 640 * 2, 1);
        std::vector<uint8_t> dst(480 * 640 * 2);
        const PairedResult r = pairedRatio(
            once,
            [&w] {
                w.gc->blitDoubled(w.frame.get());
                benchmark::ClobberMemory();
            },
            [&] {
                std::memcpy(dst.data(), src.data(), dst.size());
                benchmark::ClobberMemory();
            },
            31, 0.004);
        // With --once the result is all zeros, and a ratio of 0 would be reported as meeting the
        // goal.
        if (!once)
            printRatio("blitDoubled/240x320", "memcpy of 480x640x2", r, "<= 2.0", 2.0);
    }
    {
        // The World of the first block is gone by now. Two alive at once would clash, since each
        // installs its display globally and its destructor sets the global one to null.
        World w;
        const std::vector<Copy> copies = frameCopies();
        const BareCopies bare(w);
        w.gc->beginFrame();
        w.gc->enable(DrawFlag_ColorKey);
        const PairedResult r = pairedRatio(
            once, [&] { contextFrame(w, copies); }, [&] { bare.frame(copies); }, 31, 0.004);
        w.gc->endFrame();
        if (!once)
            printRatio("drawImage frame/300 sprites+500 glyphs", "bare registry routine", r, "<= 1.5", 1.5);
    }
    benchmark::Shutdown();
    return 0;
}
