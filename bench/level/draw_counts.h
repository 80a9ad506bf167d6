// Counts of what a frame's layers call: the routines of the blitter registry (copies, fills,
// lines) and the polygons that reach the rasteriser. Counting swaps each registration's routine
// for one that counts and calls it; the benchmarks count in a world of their own and time in
// another, so the timed frames run the routines themselves.
#pragma once

#include "renderer/Pipeline.h"
#include "surface/BlitterRegistry.h"

#include <cstdint>
#include <utility>

namespace drawcounts {

inline BlitRoutine gOriginal[BlitterRegistry::Capacity];
inline uint32_t gKind[BlitterRegistry::Capacity];
inline uint64_t gCalls[4];  // by BlitKind

template <int32_t I>
void counted(void* params)
{
    ++gCalls[gKind[I] & 3];
    gOriginal[I](params);
}

template <int32_t... I>
constexpr BlitRoutine countingRoutine(int32_t index, std::integer_sequence<int32_t, I...>)
{
    constexpr BlitRoutine table[] = {&counted<I>...};
    return table[index];
}

}  // namespace drawcounts

// What the routines and the rasteriser were asked to do between two looks.
struct DrawCounts {
    uint64_t myCopies = 0;
    uint64_t myFills = 0;
    uint64_t myLines = 0;
    uint64_t myPolygons = 0;

    static DrawCounts now()
    {
        return DrawCounts{drawcounts::gCalls[BlitKind_Copy], drawcounts::gCalls[BlitKind_Fill],
                          drawcounts::gCalls[BlitKind_Line], rasterStageCalls()};
    }
    DrawCounts since(const DrawCounts& before) const
    {
        return DrawCounts{myCopies - before.myCopies, myFills - before.myFills, myLines - before.myLines,
                          myPolygons - before.myPolygons};
    }
};

// Makes every registration of the registry count its calls; before the first draw, since the
// graphics context keeps the routines it found. False without a registry.
inline bool countRegistryCalls()
{
    BlitterRegistry* registry = BlitterRegistry::instance();
    if (registry == nullptr)
        return false;
    for (int32_t i = 0; i < registry->count(); ++i) {
        BlitterEntry& entry = const_cast<BlitterEntry&>(registry->entry(i));
        if (entry.routine == nullptr)
            continue;
        drawcounts::gOriginal[i] = entry.routine;
        drawcounts::gKind[i] = entry.kind;
        entry.routine =
            drawcounts::countingRoutine(i, std::make_integer_sequence<int32_t, BlitterRegistry::Capacity>());
    }
    return true;
}
