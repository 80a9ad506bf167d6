// The flat-fill span routine run by the interpreter against the native loop it replaces.
// Compare the rows of the same width: interpreted time / native time is the interpreter's cost.
#include "renderer/SpanInterpreter.h"
#include "renderer/SpanRoutine.h"
#include "tests/renderer/span_fixture.h"

#include <benchmark/benchmark.h>

using namespace spanfix;

static void flatFillNativeR5G6B5(benchmark::State& state)
{
    const uint32_t width = static_cast<uint32_t>(state.range(0));
    Scene scene(width);
    for (auto _ : state) {
        flatFillNative(scene.plane(), 0, static_cast<int32_t>(width), 0x8000,
                       static_cast<int32_t>(width << 16) - 0x8000, 200, 100, 50);
        benchmark::DoNotOptimize(scene.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * width);
}

static void flatFillInterpretedR5G6B5(benchmark::State& state)
{
    const uint32_t width = static_cast<uint32_t>(state.range(0));
    SpanRoutine record;
    if (!readRecord(spanDir() + "/flat_fill_r5g6b5.span", record)) {
        state.SkipWithError("flat_fill_r5g6b5.span not found");
        return;
    }
    Scene scene(width);
    scene.setColor(200, 100, 50);
    SpanMemory memory;
    scene.permit(memory, record);
    for (auto _ : state) {
        SpanResult result = runSpanRoutine(record, memory, kContextGuest, 0x8000, (width << 16) - 0x8000,
                                           kContextGuest + kStack + kStackSize);
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * width);
}

BENCHMARK(flatFillNativeR5G6B5)->Arg(64)->Arg(320);
BENCHMARK(flatFillInterpretedR5G6B5)->Arg(64)->Arg(320);

BENCHMARK_MAIN();
