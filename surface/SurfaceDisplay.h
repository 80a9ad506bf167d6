// SurfaceDisplay: what surfaces need of the display, handed in by the layer that owns it.
//
// surface/ cannot reach the display service (it lives in a higher layer), so that layer installs
// an implementation with setSurfaceDisplay at start-up and removes it (null) before it goes away.
// Without one, makeCurrent and the display detach do nothing, a plane format that must come from
// the display cannot be chosen (create refuses), and only software surfaces not meant for the
// display can be made. Tests install their own.
#pragma once

#include "surface/PixelFormat.h"

#include <cstdint>

class Object;
class Surface;

class SurfaceDisplay {
public:
    virtual ~SurfaceDisplay();

    // The display device's pixel format (0 when it has none yet).
    virtual TeskFormat displayPixelFormat() = 0;
    // Make the surface the display's current render target.
    virtual void attachSurface(Surface* surface) = 0;
    // The display forgets the surface when it is its render target.
    virtual void detachSurface(Surface* surface) = 0;
    // The platform's surface factory (createPlatformSurface); null leaves the choice to
    // createSurfaceObject's software default.
    virtual Object* createPlatformSurface(int32_t backend, bool forDisplay, int32_t variant);
};

// Installs the display (null: none); returns the previous one.
SurfaceDisplay* setSurfaceDisplay(SurfaceDisplay* display);
SurfaceDisplay* surfaceDisplay();
