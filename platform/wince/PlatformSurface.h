// The platform's surface factory and the narrow calls through which the display and the
// DirectDraw device reach surfaces.
//
// createPlatformSurface decides by backend and purpose: a software surface (which the display can
// make its render target) for the software backend when not for the display and the layout code
// (SurfaceLayout_*) is neither DeviceB nor RepaintedA; a DirectDrawSurface for any other backend
// when the surface is for the display and the display's native device is "DirectDraw"; null
// otherwise or when memory runs out.
//
// The surface calls below take a Surface by pointer without its header, so that code built on
// the renderer's device headers can use them; a null surface answers 0, false or nothing.
#pragma once

#include "surface/PixelFormat.h"

#include <cstdint>

class IDirectDraw;
class IDirectDrawSurface;
class Surface;
class Object;

Surface* createPlatformSurface(int32_t backend, bool forDisplay, int32_t layout);
// The same surface seen as the engine object it is (for the surface layer's factory hook).
Object* surfaceObject(Surface* surface);

// Surface flags (the SurfaceFlag_* bits, which the renderer reads as its target flags).
uint32_t surfaceFlagsOf(const Surface* surface);
// The pixel format of the colour plane; 0 without one.
TeskFormat surfacePlaneFormat(const Surface* surface);
// The colour plane's address and pitch, found by locking and unlocking the whole surface.
bool surfaceColorPlane(Surface* surface, void*& data, int32_t& pitch, TeskFormat& format);
// Fills the depth and stencil planes (and the colour plane when asked) with the registered fills;
// the mask holds ClearFlag_* bits.
void clearSurfacePlanes(Surface* surface, uint32_t rendererMask, const Color& color, int32_t depth, int32_t stencil);
// Both DirectDraw surfaces of a DirectDrawSurface; false (both null) for any other surface.
bool directDrawBuffers(Surface* surface, IDirectDrawSurface*& primary, IDirectDrawSurface*& back);
// Creates the surface as a primary with a back buffer in the display's own format.
bool createDisplaySurfaceOn(Surface* surface);
void makeSurfaceCurrent(Surface* surface);
// Deletes the surface (its destructor releases it and detaches it from the display).
void destroySurface(Surface* surface);
