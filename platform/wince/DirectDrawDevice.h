// DirectDrawDevice: the native graphics device of this platform. It owns the DirectDraw object
// (cooperative level normal on the main window: the display is shared and no mode is set), keeps
// the display mode, clears the display surface's back buffer with a colour-fill blit and presents
// a frame by copying the back buffer onto the primary surface.
//
// Its render target is set by the display service when a surface is made current: a
// SurfaceTarget, the renderer's view of an engine surface. Clears and presents reach only the
// DirectDraw surfaces of the display surface; other targets get their depth and stencil planes
// cleared and are never presented. Blit results are not examined.
#pragma once

#include "platform/ceapi/ceDDraw.h"
#include "renderer/DisplayDevice.h"

#include <cstdint>

class Surface;

// The renderer's view of an engine surface (any surface the display makes current).
class SurfaceTarget : public DisplaySurface {
public:
    SurfaceTarget();
    ~SurfaceTarget() override;

    void bind(Surface* surface) { mySurface = surface; }
    Surface* surface() const { return mySurface; }

    uint32_t surfaceFlags() const override;
    bool plane(int32_t index, TargetPlane& out) const override;
    void clearBuffers(uint32_t mask, const Color& color, int32_t depth, int32_t stencil) override;

private:
    Surface* mySurface;
};

class DirectDrawDevice : public GraphicsDeviceBase {
public:
    DirectDrawDevice();
    ~DirectDrawDevice() override;

    // 1 when ready; a failure releases DirectDraw again.
    int32_t init() override;
    void shutdown() override;
    DisplaySurface* renderTarget() override { return myRenderTarget; }
    void beginFrame() override {}
    void endFrame() override {}
    void clear(uint32_t mask) override;
    void present() override;
    void setClearColorArgb32(uint32_t word) override;
    void setClearColor(const Color& color) override;
    void setClearColorComponents(int32_t a, int32_t r, int32_t g, int32_t b) override;
    void setClearDepth(int32_t value) override { myClearDepth = value; }
    void setClearStencil(int32_t value) override { myClearStencil = value; }
    const DisplayInfo* info(int32_t backend) override;
    const ByteString* name(int32_t backend) override;

    bool isReady() const { return myReady; }
    IDirectDraw* directDraw() const { return myDirectDraw; }
    const DDSURFACEDESC& displayMode() const { return myDisplayMode; }
    uint32_t clearColorWord() const { return myClearColorWord; }
    const Color& clearColor() const { return myClearColor; }
    int32_t clearDepth() const { return myClearDepth; }
    int32_t clearStencil() const { return myClearStencil; }

private:
    void releaseDirectDraw();
    // The render target's surface and its two DirectDraw surfaces; false unless all exist.
    bool targetBuffers(Surface*& surface, IDirectDrawSurface*& primary, IDirectDrawSurface*& back) const;

    uint32_t myClearColorWord;
    Color myClearColor;
    int32_t myClearDepth;
    int32_t myClearStencil;
    bool myReady;
    DisplayInfo myInfo;
    ByteString myName;
    IDirectDraw* myDirectDraw;  // one reference, owned
    DDSURFACEDESC myDisplayMode;
};
