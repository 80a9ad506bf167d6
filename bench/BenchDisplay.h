// The display the graphics benchmarks install: it hands the context a target and a raster
// context the benchmark sets.
#pragma once

#include "draw2d/GraphicsDisplay.h"

class BenchDisplay : public GraphicsDisplay {
public:
    Surface* renderTarget() override { return myTarget; }
    RasterContext* rasterContext() override { return myRaster; }
    Surface* myTarget = nullptr;
    RasterContext* myRaster = nullptr;
};
