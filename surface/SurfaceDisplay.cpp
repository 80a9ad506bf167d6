/*
 * Holds the one display pointer the surface layer shares; it is swapped without locking or
 * deletion, so the installer keeps ownership.
 */
#include "surface/SurfaceDisplay.h"

namespace {
SurfaceDisplay* gDisplay = nullptr;
}

SurfaceDisplay::~SurfaceDisplay() = default;

Object* SurfaceDisplay::createPlatformSurface(int32_t, bool, int32_t) { return nullptr; }

SurfaceDisplay* setSurfaceDisplay(SurfaceDisplay* display)
{
    SurfaceDisplay* previous = gDisplay;
    gDisplay = display;
    return previous;
}

SurfaceDisplay* surfaceDisplay() { return gDisplay; }
