// The raster-context path of SoftwareGraphicsContext: images under a matrix that is not a pure
// translation (a textured quad run by a span routine), transformed lines and rectangles, and
// polygons (the flat span).
//
// The renderer's 2D primitive pipeline is not in this tree yet; until it is, this path draws
// nothing (setPositions refuses, so no staged vertices reach it).
#include "draw2d/SoftwareGraphicsContext.h"

bool SoftwareGraphicsContext::setPositions(const void*, int32_t, uint8_t, int32_t, int32_t)
{
    return false;
}

void SoftwareGraphicsContext::rasterLines(int32_t, int32_t, BlitRoutine, int32_t) {}

void SoftwareGraphicsContext::rasterFilled(int32_t, int32_t, bool, int32_t) {}

void SoftwareGraphicsContext::drawImageSpans(Surface*, int32_t, const Rect16*, int32_t, int32_t, int32_t,
                                             int32_t)
{
}
