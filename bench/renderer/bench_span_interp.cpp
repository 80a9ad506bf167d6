// Span rows of the stored flat-fill routine run by the interpreter against the engine's own
// native flat span (flatSpan), both on a raster context in the low arena over a 320 x 64 R5G6B5
// plane. The interpreted rows go through interpretSpanRoutine as the rasteriser calls it: 64
// rows to a draw (SpanDrawScope), the draw's memory map built at its first row. After the
// Google Benchmark rows the program prints interpreted / native as the median of paired rounds.
#include "bench/PairedRounds.h"
#include "bench/renderer/bench_raster_scene.h"
#include "renderer/SpanInterpreter.h"
#include "renderer/Spans.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kRows = 64;

struct Scene : ArenaRaster {
    SpanRoutineSet* set = nullptr;
    uint32_t code = 0;
    bool ok = false;

    Scene()
    {
        if (!init(4 << 20, kWidth, kRows))
            return;
        context->myTargetHeight = kRows;
        context->myClipX0 = 0;
        context->myClipX1 = kWidth;
        context->myColorR = 200;
        context->myColorG = 100;
        context->myColorB = 50;
        set = loadSpanRoutineSet("flat_fill_r5g6b5");
        if (set == nullptr)
            return;
        context->setSpanRoutine(set->routine(0));
        code = context->mySpanCode;
        ok = true;
    }

    // One draw of kRows rows of width columns, interpreted or native.
    void rows(int32_t width, bool interpreted)
    {
        const uint32_t self = Addr32::fromPointer(context).value();
        const int32_t right = (width << 16) - 0x8000;
        if (interpreted) {
            const SpanDrawScope draw(*context);
            for (int32_t k = 0; k < kRows; ++k) {
                context->myColorRow = Addr32::fromPointer(plane + k * kWidth);
                interpretSpanRoutine(context, code, self, 0x8000, static_cast<uint32_t>(right));
            }
        } else {
            for (int32_t k = 0; k < kRows; ++k) {
                context->myColorRow = Addr32::fromPointer(plane + k * kWidth);
                flatSpan(context, 0x8000, right);
            }
        }
        benchmark::ClobberMemory();
    }
};

Scene& scene()
{
    static Scene s;
    return s;
}

void flatFillRowsInterpreted(benchmark::State& state)
{
    Scene& sc = scene();
    if (!sc.ok)
        return state.SkipWithError("scene not built");
    for (auto _ : state) {
        sc.rows(static_cast<int32_t>(state.range(0)), true);
    }
    state.SetItemsProcessed(state.iterations() * kRows * state.range(0));
}

void flatFillRowsNativeFlatSpan(benchmark::State& state)
{
    Scene& sc = scene();
    if (!sc.ok)
        return state.SkipWithError("scene not built");
    for (auto _ : state) {
        sc.rows(static_cast<int32_t>(state.range(0)), false);
    }
    state.SetItemsProcessed(state.iterations() * kRows * state.range(0));
}

BENCHMARK(flatFillRowsInterpreted)->Arg(64)->Arg(320);
BENCHMARK(flatFillRowsNativeFlatSpan)->Arg(64)->Arg(320);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Scene& sc = scene();
    if (!sc.ok) {
        return 1;
    }
    printRatioHeader();
    for (int32_t width : {64, 320}) {
        const PairedResult r = pairedRatio([&] { sc.rows(width, true); }, [&] { sc.rows(width, false); });
        char what[64];
        std::snprintf(what, sizeof(what), "flat fill %d px x %d rows, interpreted", width, kRows);
        printRatio(what, "native flatSpan", r, width == 320 ? "<= 8" : "", width == 320 ? 8 : 0);
    }
    return 0;
}
