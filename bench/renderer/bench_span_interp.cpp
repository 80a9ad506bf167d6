// The flat-fill span routine run by the interpreter against the native loop it replaces.
// Compare the rows of the same width: interpreted time / native time is the interpreter's cost.
// The draw rows go through interpretSpanRoutine on a raster context in the low arena, so they
// include checking the code address and building the draw's memory for every row.
#include "core/MemoryInputStream.h"
#include "renderer/LowArena.h"
#include "renderer/RasterContext.h"
#include "renderer/SpanInterpreter.h"
#include "renderer/SpanRoutine.h"
#include "renderer/SpanRoutineSet.h"
#include "tests/renderer/arena/arena_region.h"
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

static void flatFillDrawRowR5G6B5(benchmark::State& state)
{
    const int32_t width = static_cast<int32_t>(state.range(0));
    LowArena arena;
    if (!arena.init(lowTestRegions(), 4 << 20)) {
        state.SkipWithError("no memory below 4 GB");
        return;
    }
    installLowArena(&arena);
    {
        SpanRoutine blob;
        RasterContext* context = RasterContext::create();
        SpanRoutineSet set;
        MemoryInputStream stream;
        uint16_t* plane = static_cast<uint16_t*>(arena.alloc(static_cast<size_t>(width) * 2));
        if (context == nullptr || plane == nullptr || !context->init(100) ||
            !readRecord(spanDir() + "/flat_fill_r5g6b5.span", blob) ||
            !stream.setBuffer(blob.myWords, SpanRoutine::ByteSize) || !set.load(stream, DataType_SpanRoutine)) {
            state.SkipWithError("set-up failed");
        } else {
            context->setSpanRoutine(set.routine(0));
            context->myColorBase = Addr32::fromPointer(plane);
            context->myColorRow = context->myColorBase;
            context->myColorPitch = width * 2;
            context->myTargetHeight = 1;
            context->myClipX0 = 0;
            context->myClipX1 = width;
            context->myColorR = 200;
            context->myColorG = 100;
            context->myColorB = 50;
            const uint32_t self = Addr32::fromPointer(context).value();
            for (auto _ : state) {
                SpanStatus status = interpretSpanRoutine(context, context->mySpanCode, self, 0x8000,
                                                         static_cast<uint32_t>(width << 16) - 0x8000);
                benchmark::DoNotOptimize(status);
                benchmark::ClobberMemory();
            }
            state.SetItemsProcessed(state.iterations() * width);
        }
        set.unload();
        arena.free(plane);
        if (context != nullptr) {
            RasterContext::destroy(context);
        }
    }
    installLowArena(nullptr);
    arena.shutdown();
}

BENCHMARK(flatFillNativeR5G6B5)->Arg(64)->Arg(320);
BENCHMARK(flatFillInterpretedR5G6B5)->Arg(64)->Arg(320);
BENCHMARK(flatFillDrawRowR5G6B5)->Arg(64)->Arg(320);

BENCHMARK_MAIN();
