/*
 * Lets the renderer clear and show the screen through DirectDraw. init() creates the DirectDraw
 * object and reads the display mode, and shutdown() lets both go. clear() fills the back buffer,
 * if the current render target has one, and leaves depth and stencil to the target itself;
 * present() then copies that back buffer onto the primary. The clear colour is kept twice, as a
 * colour and as a packed word, and its setters update both.
 */
#include "platform/wince/DirectDrawDevice.h"

#include "platform/wince/PlatformSurface.h"
#include "renderer/DisplayDevice.h"
#include "platform/wince/WinCEHost.h"

#include <cstring>

namespace {

constexpr DWORD kDescSize = 108;
constexpr DWORD kBltFxSize = 28;
constexpr uint32_t kClearDepthOrStencil = ClearFlag_Depth | ClearFlag_Stencil;
constexpr uint32_t kSurfaceFlagDeviceMemory = 0x2;

void clearDisplayInfo(DisplayInfo& info) { std::memset(&info, 0, sizeof(info)); }

}  // namespace

// ---- SurfaceTarget

SurfaceTarget::SurfaceTarget() : mySurface(nullptr) {}

SurfaceTarget::~SurfaceTarget() = default;

uint32_t SurfaceTarget::surfaceFlags() const { return surfaceFlagsOf(mySurface); }

// Only the colour plane can be had here, and only with a surface bound. out is written on success
// alone, so it keeps its old value on false.
bool SurfaceTarget::plane(int32_t index, TargetPlane& out) const
{
    if (index != TargetPlane_Color || mySurface == nullptr) {
        return false;
    }
    void* data = nullptr;
    int32_t pitch = 0;
    TeskFormat format = 0;
    if (!surfaceColorPlane(mySurface, data, pitch, format)) {
        return false;
    }
    out = TargetPlane{data, pitch, format};
    return true;
}

void SurfaceTarget::clearBuffers(uint32_t mask, const Color& color, int32_t depth, int32_t stencil)
{
    clearSurfacePlanes(mySurface, mask, color, depth, stencil);
}

// ---- DirectDrawDevice

DirectDrawDevice::DirectDrawDevice()
    : myClearColorWord(0), myClearColor{0, 0, 0, 0}, myClearDepth(0), myClearStencil(0), myReady(false), myInfo(),
      myName(), myDirectDraw(nullptr)
{
    clearDisplayInfo(myInfo);
    std::memset(&myDisplayMode, 0, sizeof(myDisplayMode));
}

// DirectDraw is released by shutdown, not here.
DirectDrawDevice::~DirectDrawDevice() = default;

// Each step runs only if the one before it succeeded. Any failure ends in shutdown(), which copes
// with a DirectDraw object that was never created. Without a host the window handle is null.
int32_t DirectDrawDevice::init()
{
    WinCEHost* host = windowHost();
    HWND window = host != nullptr ? host->windowHandle() : nullptr;
    bool ok = DirectDrawCreate(nullptr, &myDirectDraw, nullptr) == DD_OK && myDirectDraw != nullptr;
    ok = ok && myDirectDraw->SetCooperativeLevel(window, DDSCL_NORMAL) == DD_OK;
    if (ok) {
        std::memset(&myDisplayMode, 0, sizeof(myDisplayMode));
        myDisplayMode.dwSize = kDescSize;
        ok = myDirectDraw->GetDisplayMode(&myDisplayMode) == DD_OK;
    }
    if (!ok) {
        shutdown();
        return 0;
    }
    myName.assign("DirectDraw");
    myInfo.backend = DisplayBackend_Native;
    // The record points at this object's own name, so it must not be used once the device is gone;
    // releaseDirectDraw() clears the pointer again.
    myInfo.name = &myName;
    for (uint32_t& limit : myInfo.limits) {
        limit = 2048;
    }
    myReady = true;
    return 1;
}

void DirectDrawDevice::shutdown()
{
    releaseDirectDraw();
    myReady = false;
}

// The pointer is nulled once its reference is given back, so a second call releases nothing. The
// render target is only forgotten, not destroyed.
void DirectDrawDevice::releaseDirectDraw()
{
    if (myDirectDraw != nullptr) {
        myDirectDraw->Release();
        myDirectDraw = nullptr;
    }
    myRenderTarget = nullptr;
    std::memset(&myDisplayMode, 0, sizeof(myDisplayMode));
    myName.assign("");
    clearDisplayInfo(myInfo);
}

bool DirectDrawDevice::targetBuffers(Surface*& surface, IDirectDrawSurface*& primary, IDirectDrawSurface*& back) const
{
    // The cast is unchecked: it holds only while every render target set on this device is a
    // SurfaceTarget.
    surface = myRenderTarget != nullptr ? static_cast<SurfaceTarget*>(myRenderTarget)->surface() : nullptr;
    return directDrawBuffers(surface, primary, back);
}

void DirectDrawDevice::clear(uint32_t mask)
{
    if (myRenderTarget == nullptr) {
        return;
    }
    Surface* surface = nullptr;
    IDirectDrawSurface* primary = nullptr;
    IDirectDrawSurface* back = nullptr;
    if (targetBuffers(surface, primary, back)) {
        // The back buffer is filled on every clear, whatever the mask says about colour.
        const TeskFormat format = surfacePlaneFormat(surface);
        bool known = true;
        DWORD fill = 0;
        if (format == TeskFormat_R5G6B5) {
            fill = pixelToR5G6B5(TeskFormat_ARGB_fixed, &myClearColor);
        } else if (format == TeskFormat_X8R8G8B8) {
            fill = pixelToX8R8G8B8(TeskFormat_ARGB_fixed, &myClearColor);
        } else if (format == TeskFormat_A8R8G8B8) {
            fill = pixelToA8R8G8B8(TeskFormat_ARGB_fixed, &myClearColor);
        } else {
            known = false;
        }
        if (known) {
            DDBLTFX effects;
            std::memset(&effects, 0, sizeof(effects));
            effects.dwSize = kBltFxSize;
            effects.dwFillColor = fill;
            back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAITNOTBUSY, &effects);
        }
    }
    // This also runs for targets without DirectDraw buffers. Other bits are masked off, so the
    // target is asked for depth and stencil only.
    if ((mask & kClearDepthOrStencil) != 0) {
        myRenderTarget->clearBuffers(mask & kClearDepthOrStencil, myClearColor, myClearDepth, myClearStencil);
    }
}

void DirectDrawDevice::present()
{
    Surface* surface = nullptr;
    IDirectDrawSurface* primary = nullptr;
    IDirectDrawSurface* back = nullptr;
    if (!targetBuffers(surface, primary, back) || (surfaceFlagsOf(surface) & kSurfaceFlagDeviceMemory) == 0) {
        return;
    }
    // The display service (the WinCEDisplay that holds this device), seen as any display.
    const DisplayDevice* display = dynamic_cast<const DisplayDevice*>(findService(ServiceId_Display));
    // Only the surface the display currently shows may reach the screen; a frame drawn into
    // another one is dropped without a report.
    if (display == nullptr || display->displaySurface() != surface) {
        return;
    }
    // Null rectangles mean the whole of both surfaces, which DirectDrawSurface::create() makes
    // equal in size, so nothing is stretched.
    primary->Blt(nullptr, back, nullptr, DDBLT_WAITNOTBUSY, nullptr);
}

void DirectDrawDevice::setClearColorArgb32(uint32_t word)
{
    myClearColorWord = word;
    myClearColor.fromPixel(TeskFormat_A8R8G8B8, &word);
}

void DirectDrawDevice::setClearColor(const Color& color)
{
    std::memcpy(&myClearColor, &color, sizeof(myClearColor));
    myClearColorWord =
        packArgb32(myClearColor.alphaByte(), myClearColor.redByte(), myClearColor.greenByte(), myClearColor.blueByte());
}

// The word is packed from the stored colour's bytes, not from the arguments, so both forms agree
// whatever set() makes of the values.
void DirectDrawDevice::setClearColorComponents(int32_t a, int32_t r, int32_t g, int32_t b)
{
    myClearColor.set(a, r, g, b);
    myClearColorWord =
        packArgb32(myClearColor.alphaByte(), myClearColor.redByte(), myClearColor.greenByte(), myClearColor.blueByte());
}

// Any other backend gets null. Before init() and after shutdown() the native one still gets a
// pointer, but to a zeroed record.
const DisplayInfo* DirectDrawDevice::info(int32_t backend)
{
    return backend == DisplayBackend_Native ? &myInfo : nullptr;
}

const ByteString* DirectDrawDevice::name(int32_t backend)
{
    return backend == DisplayBackend_Native ? &myName : nullptr;
}
