// Fixtures of the graphics-context suite: the low arena behind memAllocBytes for the whole run,
// a display whose render target is a SoftwareSurface (seen by the renderer as a raster target),
// a raster context, the blitters registered, and a SoftwareGraphicsContext initialised over them.
#pragma once

#include "draw2d/GraphicsDisplay.h"
#include "draw2d/SoftwareGraphicsContext.h"
#include "renderer/DisplayTarget.h"
#include "renderer/RasterContext.h"
#include "surface/Surface.h"
#include "tests/support/TestRoot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

// Display for the context (GraphicsDisplay) and the renderer (DisplayTarget, RasterTarget).
class GcDisplay : public GraphicsDisplay, public DisplayTarget, public RasterTarget {
public:
    GcDisplay();
    ~GcDisplay() override;

    Surface* renderTarget() override { return myTarget; }
    RasterContext* rasterContext() override { return myRaster; }
    RasterTarget* rasterTarget() override { return myTarget != nullptr ? this : nullptr; }
    void setRasterContext(RasterContext*) override {}
    uint32_t surfaceFlags() const override;
    bool plane(int32_t index, TargetPlane& out) const override;

    Surface* myTarget = nullptr;
    RasterContext* myRaster = nullptr;
};

// A software surface of the format and size; pixels zero. P256 formats get the palette.
std::unique_ptr<SoftwareSurface> makeSurface(TeskFormat format, int32_t width, int32_t height,
                                             uint32_t* palette = nullptr);
// Pixel (x, y) of a 16-bit or 8-bit surface, and writes of it.
uint32_t pixelAt(Surface& s, int32_t x, int32_t y);
void setPixel(Surface& s, int32_t x, int32_t y, uint32_t value);
// Every pixel of s := f(x, y).
template <typename F>
void fillSurface(Surface& s, F f)
{
    uint32_t w = 0, h = 0;
    s.size(&w, &h);
    for (int32_t y = 0; y < static_cast<int32_t>(h); ++y)
        for (int32_t x = 0; x < static_cast<int32_t>(w); ++x)
            setPixel(s, x, y, f(x, y));
}

class GcTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new R5G6B5 render target of the size, current for the display, cleared to `fill`.
    void useTarget(int32_t width, int32_t height, uint16_t fill = 0);
    uint32_t target(int32_t x, int32_t y) { return pixelAt(*myTarget, x, y); }
    // Every target pixel, row by row.
    std::vector<uint32_t> targetPixels();

    TestRoot myRoot;
    GcDisplay myDisplay;
    std::unique_ptr<SoftwareSurface> myTarget;
    SoftwareGraphicsContext* myGc = nullptr;  // owned by the root's service map
    int32_t myWidth = 0;
    int32_t myHeight = 0;
};
