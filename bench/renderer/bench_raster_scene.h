// The raster set-up the renderer's benchmarks share: a low arena holding one R5G6B5 plane, a
// display whose colour plane it is, and a raster context bound to it; and a span-routine set
// loaded from one committed .span record.
#pragma once

#include "core/streams/MemoryInputStream.h"
#include "renderer/DisplayTarget.h"
#include "renderer/LowArena.h"
#include "renderer/RasterContext.h"
#include "renderer/SpanRoutineSet.h"
#include "surface/PixelFormat.h"
#include "tests/renderer/arena/arena_region.h"
#include "tests/renderer/span_fixture.h"

#include <cstddef>
#include <cstdint>
#include <string>

// An addressable R5G6B5 colour plane of the pitch in bytes.
class PlaneTarget : public RasterTarget, public DisplayTarget {
public:
    PlaneTarget(uint16_t* pixels, int32_t pitch) : myPixels(pixels), myPitch(pitch) {}
    uint32_t surfaceFlags() const override { return RasterTargetFlag_Addressable | RasterTargetFlag_HasColor; }
    bool plane(int32_t index, TargetPlane& out) const override
    {
        if (index != TargetPlane_Color)
            return false;
        out = TargetPlane{myPixels, myPitch, TeskFormat_R5G6B5};
        return true;
    }
    RasterTarget* rasterTarget() override { return this; }
    void setRasterContext(RasterContext*) override {}
    uint16_t* myPixels;
    int32_t myPitch;
};

struct ArenaRaster {
    LowArena arena;
    uint16_t* plane = nullptr;
    PlaneTarget* display = nullptr;
    RasterContext* context = nullptr;

    // The arena of arenaBytes, a width x height plane in it and a context drawing into it;
    // false when any of them cannot be made.
    bool init(size_t arenaBytes, int32_t width, int32_t height)
    {
        if (!arena.init(lowTestRegions(), arenaBytes))
            return false;
        installLowArena(&arena);
        plane = static_cast<uint16_t*>(arena.alloc(static_cast<size_t>(width) * static_cast<size_t>(height) * 2));
        context = RasterContext::create();
        if (plane == nullptr || context == nullptr || !context->init(100))
            return false;
        display = new PlaneTarget(plane, width * 2);
        setTestDisplayTarget(display);
        context->bindTargetBuffers();
        return true;
    }
};

// A set of the one routine in renderer/spans/<name>.span; null when it does not load.
inline SpanRoutineSet* loadSpanRoutineSet(const char* name)
{
    SpanRoutine blob;
    MemoryInputStream stream;
    SpanRoutineSet* set = newSpanRoutineSet();
    if (set == nullptr || !spanfix::readRecord(spanfix::spanDir() + "/" + name + ".span", blob) ||
        !stream.setBuffer(blob.myWords, SpanRoutine::ByteSize) || !set->load(stream, DataType_SpanRoutine)) {
        delete set;
        return nullptr;
    }
    return set;
}
