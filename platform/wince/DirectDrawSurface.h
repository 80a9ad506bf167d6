// DirectDrawSurface: the display surface of this platform, a DirectDraw primary surface (the
// screen) plus a back buffer of the same size and pixel format in system memory.
//
// The software side draws into the back buffer through the colour plane, which is bound to the
// back buffer's memory only while the surface is locked (locks nest; the first binds, the last
// unlock releases DirectDraw's lock) and to a placeholder otherwise, so its address must not be
// used after unlock. The size is always the display's: width and height attributes are refused.
// The DirectDraw device clears the back buffer and presents it by copying it onto the primary.
// The DirectDraw object comes from the display's native device (displayDirectDraw).
#pragma once

#include "platform/ceapi/ceDDraw.h"
#include "surface/Surface.h"

#include <cstdint>

class DirectDrawSurface : public RasterSurface {
public:
    DirectDrawSurface();
    ~DirectDrawSurface() override;

    int32_t backend() const override { return SurfaceBackend_Native; }
    bool create(const SurfaceAttribute* attributes) override;
    void release() override;
    // Only a created surface (both DirectDraw surfaces present) becomes the render target.
    void makeCurrent() override;
    // The lock flags are not used: the whole back buffer is locked for writing.
    void lock(void** outData, int32_t* outPitch, uint32_t lockFlags, const Rect16* rect) override;
    void unlock(uint32_t unlockFlags) override;
    bool size(uint32_t* outWidth, uint32_t* outHeight) const override;

    IDirectDrawSurface* primary() const { return myPrimary; }
    IDirectDrawSurface* backBuffer() const { return myBackBuffer; }
    int32_t lockCount() const { return myLockCount; }

private:
    void bindPlaceholder();

    IDirectDrawSurface* myPrimary;     // owned
    IDirectDrawSurface* myBackBuffer;  // owned
    int32_t myLockCount;
};

// R5G6B5 and X8R8G8B8 by bit count and colour masks; 0 for anything else.
TeskFormat pixelFormatFromDirectDraw(const DDPIXELFORMAT& format);
