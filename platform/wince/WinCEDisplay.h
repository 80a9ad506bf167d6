// WinCEDisplay: the display service of this platform (ServiceId_Display).
//
// The software renderer "Ovra 1.0" draws the off-screen frames; everything that concerns the
// screen goes to the native DirectDrawDevice, whose render target is the display surface, a
// DirectDrawSurface created here. The service is also what surfaces need of the display
// (SurfaceDisplay: pixel format, becoming the render target, the platform's surface factory),
// installed while the service exists, and it listens as "Graphics" to the display events: a
// display reset re-creates the display surface at the new size. The graphics context finds the
// current surface and the raster context through the GraphicsDisplay the service installs.
//
// init returns false, with everything it made released again, when the listener cannot be made,
// when neither the renderer nor DirectDraw starts, or when the display surface cannot be made;
// the game then runs without a screen and present does nothing. shutdown releases the display
// surface, the native device, the renderer and the listener, in that order.
#pragma once

#include "draw2d/GraphicsDisplay.h"
#include "platform/wince/DirectDrawDevice.h"
#include "renderer/DisplayDevice.h"
#include "surface/SurfaceDisplay.h"

#include <cstdint>

class CallbackListener;
class EventMessage;
class GraphicsContext;
class Surface;
class WinCEDisplay;

// What the graphics context sees of the display service.
class WinCEGraphicsDisplay : public GraphicsDisplay {
public:
    explicit WinCEGraphicsDisplay(WinCEDisplay& display) : myDisplay(display) {}
    Surface* renderTarget() override;
    RasterContext* rasterContext() override;

private:
    WinCEDisplay& myDisplay;
};

class WinCEDisplay : public DelegatingDisplay, public SurfaceDisplay {
public:
    WinCEDisplay();
    ~WinCEDisplay() override;

    int32_t init() override;
    void shutdown() override;
    void present() override;

    // SurfaceDisplay.
    TeskFormat displayPixelFormat() override { return pixelFormat(); }
    void attachSurface(Surface* surface) override;
    void detachSurface(Surface* surface) override;
    Object* createPlatformSurface(int32_t backend, bool forDisplay, int32_t variant) override;

    bool createDisplaySurface(Surface* surface);
    DirectDrawDevice* createNativeDevice();
    void destroyNativeDevice();
    static bool onDisplayEvent(EventMessage* message, CallbackListener* listener);

    bool isInitialised() const { return myFlags[0] != 0; }
    bool isDirectDrawAvailable() const { return myFlags[2] != 0; }
    Surface* displaySurface() const override { return myDisplaySurface; }
    DirectDrawDevice* directDrawDevice() const { return myDevice; }
    CallbackListener* listener() const { return myListener; }
    // The surface made current last and not released since (null when none).
    Surface* currentSurface() const { return myCurrent; }

private:
    CallbackListener* myListener;  // owned
    Surface* myDisplaySurface;     // owned
    DirectDrawDevice* myDevice;    // owned; also the delegating display's native device
    Surface* myCurrent;
    SurfaceTarget myTarget;  // the renderer's view of myCurrent
    SurfaceDisplay* myPreviousSurfaceDisplay;
    WinCEGraphicsDisplay myGraphicsDisplay;
    GraphicsDisplay* myPreviousGraphicsDisplay;
};

// The factory behind the game root's display getter; null when memory runs out.
WinCEDisplay* createWinCEDisplay();
// createGraphicsContext (declared with the graphics context) makes a SoftwareGraphicsContext.
// The display service when it is a WinCEDisplay, else null.
WinCEDisplay* findWinCEDisplay();
