// The graphics-context factory, apart from the display's code: the context's headers bring the
// surface layer's declarations, which the renderer's device headers must not meet.
#include "draw2d/SoftwareGraphicsContext.h"

#include <new>

GraphicsContext* createGraphicsContext()
{
    return new (std::nothrow) SoftwareGraphicsContext();
}
