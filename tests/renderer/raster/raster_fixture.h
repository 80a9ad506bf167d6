// Shared fixtures of the raster suite: the low arena behind memAllocBytes for the whole run, a
// software display with planes in that arena, and a raster context made through it.
#pragma once

#include "renderer/DisplayTarget.h"
#include "renderer/LowArena.h"
#include "renderer/RasterContext.h"

#include <gtest/gtest.h>

#include <cstdint>

// The arena every test of the suite allocates from.
LowArena& testArena();

// A render target whose planes lie in the arena; pitch may be negative (rows run upwards, the
// plane's data then points at row 0, the highest row in memory).
class TestTarget : public RasterTarget {
public:
    TestTarget(int32_t width, int32_t height, uint32_t colorFormat, int32_t colorPitch, uint32_t flags,
               uint32_t stencilFormat = 0x550101);
    ~TestTarget() override;

    uint32_t surfaceFlags() const override { return myFlags; }
    bool plane(int32_t index, TargetPlane& out) const override;

    uint8_t* colorRow(int32_t y) const { return static_cast<uint8_t*>(myPlanes[0].data) + y * myPlanes[0].pitch; }
    const TargetPlane& planeAt(int32_t index) const { return myPlanes[index]; }
    // The whole colour allocation, guard rows included.
    uint8_t* colorBlock() const { return myBlocks[0]; }
    size_t colorBlockBytes() const { return myBlockBytes[0]; }

    uint32_t myFlags;

private:
    TargetPlane myPlanes[3];
    uint8_t* myBlocks[3];
    size_t myBlockBytes[3];
};

class TestDisplay : public DisplayTarget {
public:
    TestDisplay() { setTestDisplayTarget(this); }
    ~TestDisplay() override { setTestDisplayTarget(nullptr); }
    RasterTarget* rasterTarget() override { return myTarget; }
    void setRasterContext(RasterContext* context) override { myContext = context; }

    RasterTarget* myTarget = nullptr;
    RasterContext* myContext = nullptr;
};

// A test with a display and an initialised context.
class RasterTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TestDisplay myDisplay;
    RasterContext* myContext = nullptr;
};
