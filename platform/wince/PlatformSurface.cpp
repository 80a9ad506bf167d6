/*
 * Picks the concrete surface class for a backend and purpose, then serves callers that hold only a
 * Surface pointer. Calls that need more than the Surface interface use a dynamic_cast, so a
 * surface of another kind takes the same path as null. A display surface comes about in two steps:
 * the factory constructs the object, and createDisplaySurfaceOn then creates its buffers.
 */
#include "platform/wince/PlatformSurface.h"

#include "platform/wince/DisplayNative.h"

#include "platform/wince/DirectDrawSurface.h"
#include "surface/PixelBuffer.h"
#include "surface/Surface.h"

#include <new>

Surface* createPlatformSurface(int32_t backend, bool forDisplay, int32_t layout)
{
    if (backend == SurfaceBackend_Software) {
        if (forDisplay || layout == static_cast<int32_t>(SurfaceLayout_DeviceB) ||
            layout == static_cast<int32_t>(SurfaceLayout_RepaintedA)) {
            return nullptr;
        }
        return new (std::nothrow) SoftwareSurface();
    }
    // The check looks up the registered display service, so a display surface can be made only
    // while that service is found.
    if (!displayNativeIsDirectDraw() || !forDisplay) {
        return nullptr;
    }
    return new (std::nothrow) DirectDrawSurface();
}

Object* surfaceObject(Surface* surface) { return surface; }

namespace {

const SurfaceBase* baseOf(const Surface* surface) { return dynamic_cast<const SurfaceBase*>(surface); }

}  // namespace

uint32_t surfaceFlagsOf(const Surface* surface)
{
    const SurfaceBase* base = baseOf(surface);
    return base != nullptr ? base->flags() : 0;
}

TeskFormat surfacePlaneFormat(const Surface* surface) { return surface != nullptr ? surface->pixelFormat() : 0; }

bool surfaceColorPlane(Surface* surface, void*& data, int32_t& pitch, TeskFormat& format)
{
    // The lock below is judged by whether it filled in data, so data has to start out null.
    data = nullptr;
    pitch = 0;
    format = 0;
    if (surface == nullptr) {
        return false;
    }
    surface->lock(&data, &pitch, 0, nullptr);
    if (data == nullptr) {
        return false;
    }
    surface->unlock(0);
    format = surface->pixelFormat();
    return true;
}

void clearSurfacePlanes(Surface* surface, uint32_t rendererMask, const Color& color, int32_t depth, int32_t stencil)
{
    // The cast only undoes the const that baseOf adds; the surface came in mutable.
    SurfaceBase* base = const_cast<SurfaceBase*>(baseOf(surface));
    if (base == nullptr) {
        return;
    }
    uint32_t mask = rendererMask & (ClearFlag_Color | ClearFlag_Depth | ClearFlag_Stencil);
    base->clearBuffers(mask, &color, static_cast<uint32_t>(depth), static_cast<uint32_t>(stencil));
}

bool directDrawBuffers(Surface* surface, IDirectDrawSurface*& primary, IDirectDrawSurface*& back)
{
    primary = nullptr;
    back = nullptr;
    const DirectDrawSurface* dd = dynamic_cast<const DirectDrawSurface*>(surface);
    if (dd == nullptr) {
        return false;
    }
    primary = dd->primary();
    back = dd->backBuffer();
    // If just one of the two exists the answer is false but that pointer stays set, so callers
    // must test the result.
    return primary != nullptr && back != nullptr;
}

bool createDisplaySurfaceOn(Surface* surface)
{
    if (surface == nullptr) {
        return false;
    }
    // The pair {0, 0} ends the list; a new attribute has to go before it.
    const SurfaceAttribute attributes[] = {
        {SurfaceAttr_Primary, 1}, {SurfaceAttr_BackBuffer, 1}, {SurfaceAttr_ColorFormat, 0}, {0, 0}};
    return surface->create(attributes);
}

void makeSurfaceCurrent(Surface* surface)
{
    if (surface != nullptr) {
        surface->makeCurrent();
    }
}

void destroySurface(Surface* surface) { delete surface; }
