// Fixture of the pipeline suite: an initialised raster context drawing into an arena target, with
// the 2D clip set to the whole target, positions in the arena and a span that records coverage.
#pragma once

#include "renderer/Pipeline.h"
#include "renderer/Rasterizer.h"
#include "renderer/Spans.h"
#include "renderer/SpanRoutine.h"
#include "renderer/SpanRoutineSet.h"
#include "tests/renderer/raster/raster_fixture.h"

#include <cstdint>
#include <memory>
#include <vector>

constexpr int32_t kOne = 0x10000;

// A block of the low arena freed with the fixture.
template <typename T>
T* arenaArray(size_t count)
{
    return static_cast<T*>(testArena().alloc(count * sizeof(T)));
}

class PolyTest : public RasterTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new colour target (and depth plane when flags ask) bound to the context, clip = target.
    void useTarget(int32_t width, int32_t height, uint32_t format, uint32_t extraFlags = 0);
    void setClip(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // Sets the 16.16 positions (x, y pairs) that myPositions describes.
    void setPositions(const std::vector<int32_t>& xy);
    // A polygon of 16.16 points through drawPolygon.
    void drawPoints(const std::vector<int32_t>& xy, int32_t flipY = 0);

    uint16_t pixel16(int32_t x, int32_t y) const;
    uint32_t pixel32(int32_t x, int32_t y) const;

    std::unique_ptr<TestTarget> myTarget;
    int32_t* myPositionData = nullptr;
    int32_t myWidth = 0;
    int32_t myHeight = 0;
};

// Coverage counts per pixel, filled by recordingSpan (a plane-equation span applying the span
// column rule) or by walkerSpan (which reads x from the edge records).
struct Coverage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<int32_t> counts;
    std::vector<int32_t> rows;  // rows in call order
    // Edge-walker calls: x of the first and second records.
    std::vector<std::pair<int32_t, int32_t>> walkerX;

    void reset(int32_t w, int32_t h)
    {
        width = w;
        height = h;
        counts.assign(static_cast<size_t>(w) * h, 0);
        rows.clear();
        walkerX.clear();
    }
    int32_t at(int32_t x, int32_t y) const { return counts[static_cast<size_t>(y) * width + x]; }
};

Coverage& coverage();
void recordingSpan(RasterContext* context, int32_t a, int32_t b);
void walkerSpan(RasterContext* context, int32_t a, int32_t b);

// The bytes of a committed record file (empty when missing).
std::vector<uint8_t> readCommittedRecord(const char* name);
// A set holding the one committed record of that name; null when it is missing or refused.
SpanRoutineSet* loadCommittedSet(const char* name);
