// The platform's graphics-context factory: the software graphics context, which draws through the
// display service's raster context (the game root creates it right after the display).
#include "draw2d/SoftwareGraphicsContext.h"

#include <new>

GraphicsContext* createGraphicsContext() { return new (std::nothrow) SoftwareGraphicsContext(); }
