// The display that graphics benchmarks and frame tests install: it hands the context a target
// and a raster context that the caller sets.
#pragma once

#include "draw2d/GraphicsDisplay.h"

class BenchDisplay : public GraphicsDisplay {
public:
    Surface* renderTarget() override { return myTarget; }
    RasterContext* rasterContext() override { return myRaster; }
    Surface* myTarget = nullptr;
    RasterContext* myRaster = nullptr;
};
