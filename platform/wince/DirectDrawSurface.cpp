/*
 * Joins the screen's primary surface and a matching system-memory back buffer into one engine
 * surface whose pixels can be reached only between lock() and unlock(). create() reads size and
 * format from the primary, builds the back buffer from them and makes the planes with a
 * placeholder address. The first lock() swaps in the real address, and the last unlock() takes it
 * away again. release() is also the clean-up path of a failed create().
 */
#include "platform/wince/DirectDrawSurface.h"

#include "platform/wince/DisplayNative.h"

#include "surface/PixelBuffer.h"

#include <cstring>

namespace {

// The description record's size on the device.
constexpr DWORD kDescSize = 108;
constexpr DWORD kLockWholeForWriting = DDLOCK_WRITEONLY | DDLOCK_WAITNOTBUSY;
constexpr DWORD kDescCapsSizeFormat = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
// Not null, yet no usable memory: the colour plane carries it while the back buffer is unlocked,
// so nothing may read or write through it.
void* const kPlaceholderData = reinterpret_cast<void*>(static_cast<uintptr_t>(1));

void clearDesc(DDSURFACEDESC& desc, DWORD flags)
{
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = kDescSize;
    desc.dwFlags = flags;
}

}  // namespace

// The bit count and all three colour masks must match. The alpha mask is not looked at, so a
// 32-bit format with alpha bits also comes back as X8R8G8B8.
TeskFormat pixelFormatFromDirectDraw(const DDPIXELFORMAT& f)
{
    if (f.dwRGBBitCount == 16 && f.dwRBitMask == 0xF800 && f.dwGBitMask == 0x07E0 && f.dwBBitMask == 0x001F) {
        return TeskFormat_R5G6B5;
    }
    if (f.dwRGBBitCount == 32 && f.dwRBitMask == 0xFF0000 && f.dwGBitMask == 0x00FF00 && f.dwBBitMask == 0x0000FF) {
        return TeskFormat_X8R8G8B8;
    }
    return 0;
}

DirectDrawSurface::DirectDrawSurface() : myPrimary(nullptr), myBackBuffer(nullptr), myLockCount(0)
{
    myFlags &= ~SurfaceFlag_SoftwareDrawn;
    myFlags |= SurfaceFlag_DeviceMemory | SurfaceFlag_NativeDrawn | SurfaceFlag_NativeBindable;
}

DirectDrawSurface::~DirectDrawSurface() { DirectDrawSurface::release(); }

bool DirectDrawSurface::create(const SurfaceAttribute* attributes)
{
    release();
    TeskFormat formats[3] = {0, 0, 0};
    bool refused = false;
    for (const SurfaceAttribute* a = attributes; a != nullptr && a->key != 0 && !refused; ++a) {
        // Switches are read from the low byte alone: 0x100 counts as off and 0x101 as on.
        const bool lowByte = (a->value & 0xFF) != 0;
        switch (a->key) {
        case SurfaceAttr_Width:
        case SurfaceAttr_Height: refused = true; break;  // the size is the display's
        case SurfaceAttr_Primary:
            if (lowByte)
                myFlags |= SurfaceFlag_Primary;
            break;
        case SurfaceAttr_BackBuffer:
            if (lowByte)
                myFlags |= SurfaceFlag_BackBuffer;
            break;
        case SurfaceAttr_MipLevels: refused = lowByte; break;
        case SurfaceAttr_ColorFormat:
            formats[0] = static_cast<TeskFormat>(a->value);
            myFlags |= SurfaceFlag_ColorPlane;
            break;
        case SurfaceAttr_DepthFormat:
            formats[1] = static_cast<TeskFormat>(a->value);
            myFlags |= SurfaceFlag_DepthPlane;
            break;
        case SurfaceAttr_StencilFormat:
            formats[2] = static_cast<TeskFormat>(a->value);
            myFlags |= SurfaceFlag_StencilPlane;
            break;
        default: break;
        }
    }
    IDirectDraw* directDraw = displayDirectDraw();
    if (refused || (myFlags & SurfaceFlag_ColorPlane) == 0 || (myFlags & SurfaceFlag_Primary) == 0 ||
        directDraw == nullptr) {
        release();
        return false;
    }

    DDCAPS driverCaps;
    DDCAPS emulationCaps;
    std::memset(&driverCaps, 0, sizeof(driverCaps));
    std::memset(&emulationCaps, 0, sizeof(emulationCaps));
    driverCaps.dwSize = sizeof(driverCaps);
    emulationCaps.dwSize = sizeof(emulationCaps);
    bool ok = directDraw->GetCaps(&driverCaps, &emulationCaps) == DD_OK;

    DDSURFACEDESC primaryDesc;
    if (ok) {
        clearDesc(primaryDesc, DDSD_CAPS);
        primaryDesc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        ok = directDraw->CreateSurface(&primaryDesc, &myPrimary, nullptr) == DD_OK && myPrimary != nullptr;
    }
    if (ok) {
        clearDesc(primaryDesc, kDescCapsSizeFormat);
        ok = myPrimary->GetSurfaceDesc(&primaryDesc) == DD_OK;
    }
    if (ok) {
        DDSURFACEDESC backDesc;
        clearDesc(backDesc, kDescCapsSizeFormat);
        backDesc.ddsCaps.dwCaps = DDSCAPS_SYSTEMMEMORY;
        backDesc.dwHeight = primaryDesc.dwHeight;
        backDesc.dwWidth = primaryDesc.dwWidth;
        std::memcpy(&backDesc.ddpfPixelFormat, &primaryDesc.ddpfPixelFormat, sizeof(DDPIXELFORMAT));
        ok = directDraw->CreateSurface(&backDesc, &myBackBuffer, nullptr) == DD_OK && myBackBuffer != nullptr;
    }
    // A trial lock: a back buffer that cannot be locked is found out now, so create() fails
    // instead of the first drawing.
    if (ok) {
        DDSURFACEDESC lockDesc;
        clearDesc(lockDesc, DDSD_CAPS);
        ok = myBackBuffer->Lock(nullptr, &lockDesc, kLockWholeForWriting, nullptr) == DD_OK;
        if (ok) {
            myBackBuffer->Unlock(nullptr);
        }
    }
    const TeskFormat format = ok ? pixelFormatFromDirectDraw(primaryDesc.ddpfPixelFormat) : 0;
    // A requested colour format of 0 takes the display's own. Any other must equal it: asking for
    // R5G6B5 on an X8R8G8B8 screen fails.
    if (ok && formats[0] != 0 && formats[0] != format) {
        ok = false;
    }
    uint32_t width = 0;
    uint32_t height = 0;
    if (ok) {
        myFlags |= SurfaceFlag_LayoutDevice | SurfaceFlag_LayoutFormB;
        formats[0] = format;
        // size() asks the back buffer here, since no lock is held yet. The colour plane gets its
        // dimensions now and its memory only in lock().
        ok = size(&width, &height) && createPlanes(formats, static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                                                   nullptr, nullptr, PitchMode_Given, 1, kPlaceholderData, false);
    }
    if (!ok) {
        release();
        return false;
    }
    myFlags |= SurfaceFlag_Created;
    myLockCount = 0;
    return true;
}

// The order matters: locks are undone while the back buffer still exists, and the planes go before
// the surfaces. With a lock count of 3 the loop calls unlock() three times, and only the last
// reaches DirectDraw. Both pointers end up null, so no surface is released twice.
void DirectDrawSurface::release()
{
    detachFromDisplay();
    // Every outstanding lock: DirectDraw's own lock must not outlive the back buffer.
    while (isLocked() && myLockCount > 0) {
        unlock(0);
    }
    myFlags &= ~SurfaceFlag_Locked;
    myLockCount = 0;
    releasePlanes();
    if (myBackBuffer != nullptr) {
        myBackBuffer->Release();
        myBackBuffer = nullptr;
    }
    if (myPrimary != nullptr) {
        myPrimary->Release();
        myPrimary = nullptr;
    }
    myPalette = nullptr;
    myFlags &= SurfaceFlag_KindMask;
}

void DirectDrawSurface::makeCurrent()
{
    if (myPrimary != nullptr && myBackBuffer != nullptr) {
        attachToDisplay();
    }
}

void DirectDrawSurface::bindPlaceholder()
{
    PixelBuffer* p = myPlanes[0];
    if (p != nullptr) {
        p->create(p->pixelFormat(), p->width(), p->height(), false, nullptr, nullptr, PitchMode_Given, 1,
                  kPlaceholderData);
    }
}

// Only the first of nested locks calls DirectDraw; later ones reuse the memory already bound to
// the plane. If DirectDraw refuses, the caller gets a null address and pitch 0, the count stays as
// it was, and no unlock() is owed.
void DirectDrawSurface::lock(void** outData, int32_t* outPitch, uint32_t lockFlags, const Rect16* rect)
{
    (void)lockFlags;
    bool lockedHere = false;
    if (!isLocked()) {
        PixelBuffer* p = myPlanes[0];
        DDSURFACEDESC desc;
        clearDesc(desc, DDSD_CAPS);
        if (myPrimary == nullptr || p == nullptr || myBackBuffer == nullptr ||
            myBackBuffer->Lock(nullptr, &desc, kLockWholeForWriting, nullptr) != DD_OK) {
            if (outData != nullptr)
                *outData = nullptr;
            *outPitch = 0;
            return;
        }
        lockedHere = true;
        p->create(p->pixelFormat(), p->width(), p->height(), false, nullptr, nullptr, PitchMode_Given,
                  static_cast<int16_t>(desc.lPitch), desc.lpSurface);
        myFlags |= SurfaceFlag_Locked;
    }
    if (!planeAddress(0, outData, outPitch, rect)) {
        // Only a lock taken by this call is undone; in a nested call the outer holder still needs
        // the memory.
        if (lockedHere) {
            myBackBuffer->Unlock(nullptr);
            bindPlaceholder();
            myFlags &= ~SurfaceFlag_Locked;
        }
        return;
    }
    // Counted only once the caller has an address, so each successful lock() needs one unlock().
    // After two locks the count is 2: the first unlock() leaves 1 and returns, the second reaches
    // 0 and ends DirectDraw's lock.
    ++myLockCount;
}

void DirectDrawSurface::unlock(uint32_t unlockFlags)
{
    (void)unlockFlags;
    if (!isLocked()) {
        return;
    }
    if (--myLockCount > 0) {
        return;
    }
    myLockCount = 0;
    if (myBackBuffer != nullptr) {
        myBackBuffer->Unlock(nullptr);
    }
    bindPlaceholder();
    myFlags &= ~SurfaceFlag_Locked;
}

bool DirectDrawSurface::size(uint32_t* outWidth, uint32_t* outHeight) const
{
    // While locked the plane answers, without a call to DirectDraw. Otherwise the back buffer's
    // description is read, and if that cannot be had both outputs are set to 0.
    if (isLocked() && myPlanes[0] != nullptr) {
        *outWidth = myPlanes[0]->width();
        *outHeight = myPlanes[0]->height();
        return true;
    }
    if (myPrimary != nullptr && myBackBuffer != nullptr) {
        DDSURFACEDESC desc;
        clearDesc(desc, DDSD_HEIGHT | DDSD_WIDTH);
        if (myBackBuffer->GetSurfaceDesc(&desc) == DD_OK) {
            *outWidth = desc.dwWidth;
            *outHeight = desc.dwHeight;
            return true;
        }
    }
    *outWidth = 0;
    *outHeight = 0;
    return false;
}
