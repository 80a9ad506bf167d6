/*
 * Brings the screen up in init and takes it down in shutdown, which also cleans up after an init
 * that failed midway. init starts the renderer and the native device, makes a display surface for
 * what came up, makes it current and clears it. attachSurface keeps the renderer, the native
 * device and the graphics context on one target. The free functions at the end find the display by
 * its service id, and the surface factory calls back through them while init is still running.
 */
#include "platform/wince/WinCEDisplay.h"

#include "platform/wince/DisplayNative.h"

#include "core/runtime/CallbackListener.h"
#include "core/runtime/EventMessage.h"
#include "core/base/Identifier.h"
#include "platform/wince/PlatformSurface.h"

#include <cstring>
#include <new>

namespace {

constexpr int32_t kListenerPriority = 0x3FFFFFFF;
constexpr uint32_t kClearAll = ClearFlag_Color | ClearFlag_Depth | ClearFlag_Stencil;

// Opaque black.
const Color defaultClearColor = {0x10000, 0, 0, 0};

}  // namespace

WinCEDisplay::WinCEDisplay()
    : myListener(nullptr), myDisplaySurface(nullptr), myDevice(nullptr), myCurrent(nullptr), myTarget(),
      myPreviousSurfaceDisplay(nullptr), myGraphicsDisplay(*this), myPreviousGraphicsDisplay(nullptr)
{
    setSpanRoutineSource(&resourceSpanSource());
    // Each setter returns what was installed before; it is kept so that the destructor can put it
    // back.
    myPreviousSurfaceDisplay = setSurfaceDisplay(this);
    myPreviousGraphicsDisplay = setGraphicsDisplay(&myGraphicsDisplay);
}

WinCEDisplay::~WinCEDisplay()
{
    shutdown();
    // Restored only while this display is still the one installed, so that a later registration is
    // not overwritten.
    if (surfaceDisplay() == this) {
        setSurfaceDisplay(myPreviousSurfaceDisplay);
    }
    if (graphicsDisplay() == &myGraphicsDisplay) {
        setGraphicsDisplay(myPreviousGraphicsDisplay);
    }
}

Surface* WinCEGraphicsDisplay::renderTarget() { return myDisplay.currentSurface(); }

RasterContext* WinCEGraphicsDisplay::rasterContext() { return myDisplay.rasterContext(); }

int32_t WinCEDisplay::init()
{
    if (isInitialised()) {
        shutdown();
    }
    myListener = new (std::nothrow) CallbackListener();
    if (myListener == nullptr) {
        shutdown();
        return 0;
    }
    myListener->bind(nameToId("Graphics"), this, &WinCEDisplay::onDisplayEvent);
    myListener->subscribe(EventId_Resume, kListenerPriority);
    myListener->subscribe(EventId_DisplayReset, kListenerPriority);
    myListener->subscribe(EventId_ScreenSizeChanged, kListenerPriority);

    initRenderer();
    createNativeDevice();
    const bool rendererReady = readyFlag() != 0;
    const bool directDraw = isDirectDrawAvailable();
    if (!rendererReady && !directDraw) {
        shutdown();
        return 0;
    }
    const int32_t backend = directDraw ? DisplayBackend_Native : DisplayBackend_Software;
    // Both ready gives variant 3, DirectDraw alone 2 and the renderer alone 1; the backend is
    // native in the first two cases.
    const int32_t variant = rendererReady && directDraw ? 3 : directDraw ? 2 : 1;
    // For the native backend the factory looks this display up as ServiceId_Display, so the
    // service must be findable before init runs, or no surface is made.
    myDisplaySurface = ::createPlatformSurface(backend, true, variant);
    if (myDisplaySurface == nullptr || !createDisplaySurface(myDisplaySurface)) {
        shutdown();
        return 0;
    }
    makeSurfaceCurrent(myDisplaySurface);
    setPixelFormat(surfacePlaneFormat(myDisplaySurface));
    setClearColor(defaultClearColor);
    setClearDepth(0x10000);
    setClearStencil(0);
    clear(kClearAll);
    // Set last, so isInitialised answers true only once the surface exists and has been cleared.
    myFlags[0] = 1;
    return 1;
}

void WinCEDisplay::shutdown()
{
    if (myDisplaySurface != nullptr) {
        Surface* surface = myDisplaySurface;
        // Cleared before the deletion, so a call coming back from the surface's destructor finds
        // no display surface. The native device must outlive this step, since detaching the
        // surface resets the device's target.
        myDisplaySurface = nullptr;
        destroySurface(surface);
    }
    destroyNativeDevice();
    shutdownRenderer();
    setRenderTarget(nullptr);
    myCurrent = nullptr;
    myTarget.bind(nullptr);
    if (myListener != nullptr) {
        myListener->unsubscribeAll();
        delete myListener;
        myListener = nullptr;
    }
    myFlags[0] = 0;
}

void WinCEDisplay::present()
{
    DisplaySurface* target = renderTarget();
    // With no target, a software-drawn one or no native device, nothing is presented and the
    // caller is not told.
    if (target != nullptr && (target->surfaceFlags() & RasterTargetFlag_SoftwareDrawn) == 0 && myDevice != nullptr) {
        myDevice->present();
    }
}

void WinCEDisplay::attachSurface(Surface* surface)
{
    myCurrent = surface;
    // One adapter serves every surface and is rebound here, before the renderer and the device
    // receive it. Without a surface they get null, not an adapter bound to nothing.
    myTarget.bind(surface);
    DisplaySurface* target = surface != nullptr ? &myTarget : nullptr;
    setRenderTarget(target);
    if (myDevice != nullptr) {
        myDevice->setRenderTarget(target);
    }
}

void WinCEDisplay::detachSurface(Surface* surface)
{
    // A surface that is no longer current is ignored, so destroying it does not take the target
    // away from its successor.
    if (surface == nullptr || surface != myCurrent) {
        return;
    }
    attachSurface(nullptr);
}

Object* WinCEDisplay::createPlatformSurface(int32_t backend, bool forDisplay, int32_t variant)
{
    return surfaceObject(::createPlatformSurface(backend, forDisplay, variant));
}

bool WinCEDisplay::createDisplaySurface(Surface* surface) { return createDisplaySurfaceOn(surface); }

DirectDrawDevice* WinCEDisplay::createNativeDevice()
{
    myDevice = new (std::nothrow) DirectDrawDevice();
    setNativeDevice(myDevice);
    // A device whose init failed is kept but leaves this flag at 0, so a non-null myDevice does
    // not mean that DirectDraw works.
    myFlags[2] = myDevice != nullptr && myDevice->init() != 0 ? 1 : 0;
    return myDevice;
}

void WinCEDisplay::destroyNativeDevice()
{
    if (myDevice != nullptr) {
        myDevice->shutdown();
        delete myDevice;
    }
    myDevice = nullptr;
    setNativeDevice(nullptr);
    myFlags[2] = 0;
}

// Only a display reset is acted on; the other two subscribed events return false. A reset returns
// true even when the surface could not be created again.
bool WinCEDisplay::onDisplayEvent(EventMessage* message, CallbackListener* listener)
{
    WinCEDisplay* display = static_cast<WinCEDisplay*>(listener->userData());
    if (message->eventId() != EventId_DisplayReset || display == nullptr) {
        return false;
    }
    // The same object is created anew, so pointers to the surface survive a reset; it is then made
    // current again.
    if (display->myDisplaySurface != nullptr && display->createDisplaySurface(display->myDisplaySurface)) {
        makeSurfaceCurrent(display->myDisplaySurface);
    }
    return true;
}

WinCEDisplay* createWinCEDisplay() { return new (std::nothrow) WinCEDisplay(); }

DisplayDevice* createPlatformDisplay() { return createWinCEDisplay(); }

WinCEDisplay* findWinCEDisplay()
{
    Service* service = findService(ServiceId_Display);
    return dynamic_cast<WinCEDisplay*>(service);
}

bool displayNativeIsDirectDraw()
{
    WinCEDisplay* display = findWinCEDisplay();
    const ByteString* name = display != nullptr ? display->name(DisplayBackend_Native) : nullptr;
    // A name whose text could not be allocated has no buffer: it names no device.
    return name != nullptr && name->c_str() != nullptr && std::strcmp(name->c_str(), "DirectDraw") == 0;
}

IDirectDraw* displayDirectDraw()
{
    WinCEDisplay* display = findWinCEDisplay();
    DirectDrawDevice* device = display != nullptr ? display->directDrawDevice() : nullptr;
    return device != nullptr ? device->directDraw() : nullptr;
}
