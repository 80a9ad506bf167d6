// DirectDraw as the display uses it: one DirectDraw object for the default driver, the display
// mode (the screen size, R5G6B5 with masks F800/07E0/001F), a primary surface that is the
// screen, system-memory surfaces (16-bit R5G6B5 or 32-bit X8R8G8B8; their rows may be padded,
// QUORVEL_PITCH_PAD, so pitch must be honoured), lock and unlock, colour-fill and copy blits
// (a copy between different sizes stretches by nearest pixel; rectangles must lie inside the
// surfaces, there is no clipper), and reference-counted release.
// A description record's dwSize may be 108 (its size on the device) or sizeof(DDSURFACEDESC);
// a blit-effects record's 28 or sizeof(DDBLTFX). GetCaps fills whatever DDCAPS it is given.
// What is blitted or unlocked onto the primary is shown: in the SDL window, or kept in memory
// under the headless backend, where ceHeadlessScreen and ceHeadlessSavePng read it.
#pragma once

#include <string>
#include <vector>

#include "platform/ceapi/ceWindow.h"

struct GUID;

enum : HRESULT {
    DD_OK = 0,
    DDERR_GENERIC = static_cast<HRESULT>(0x80004005u),
    DDERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001u),
    DDERR_NOINTERFACE = static_cast<HRESULT>(0x80004002u),
    DDERR_INVALIDPARAMS = static_cast<HRESULT>(0x80070057u),
    DDERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu),
    DDERR_INVALIDOBJECT = static_cast<HRESULT>(0x88760082u),
    DDERR_INVALIDPIXELFORMAT = static_cast<HRESULT>(0x88760091u),
    DDERR_INVALIDRECT = static_cast<HRESULT>(0x88760096u),
    DDERR_SURFACEBUSY = static_cast<HRESULT>(0x887601AEu),
    DDERR_NOTLOCKED = static_cast<HRESULT>(0x88760248u),
    DDERR_NOTFLIPPABLE = static_cast<HRESULT>(0x8876014Cu),
};

enum : DWORD {
    DDSCL_NORMAL = 0x00000000,
    DDSCL_FULLSCREEN = 0x00000001,
    DDSD_CAPS = 0x00000001,
    DDSD_HEIGHT = 0x00000002,
    DDSD_WIDTH = 0x00000004,
    DDSD_PITCH = 0x00000008,
    DDSD_LPSURFACE = 0x00000800,
    DDSD_PIXELFORMAT = 0x00001000,
    DDSCAPS_PRIMARYSURFACE = 0x00000040,
    DDSCAPS_SYSTEMMEMORY = 0x00000080,
    DDPF_RGB = 0x00000040,
    DDLOCK_READONLY = 0x00000001,
    DDLOCK_WRITEONLY = 0x00000002,
    DDLOCK_WAITNOTBUSY = 0x00000008,
    DDBLT_COLORFILL = 0x00000400,
    DDBLT_WAITNOTBUSY = 0x01000000,
};

struct DDPIXELFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    DWORD dwRGBBitCount;
    DWORD dwRBitMask;
    DWORD dwGBitMask;
    DWORD dwBBitMask;
    DWORD dwRGBAlphaBitMask;
};

struct DDCOLORKEY {
    DWORD dwColorSpaceLowValue;
    DWORD dwColorSpaceHighValue;
};

struct DDSCAPS {
    DWORD dwCaps;
};

struct DDSURFACEDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    LONG lPitch;
    DWORD dwBackBufferCount;
    DWORD dwRefreshRate;
    DWORD dwAlphaBitDepth;
    DWORD dwReserved;
    LPVOID lpSurface;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
};

struct DDBLTFX {
    DWORD dwSize;
    DWORD dwROP;
    DWORD dwFillColor;
    DDCOLORKEY ddckDestColorkey;
    DDCOLORKEY ddckSrcColorkey;
};

struct DDCAPS {
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwVidMemTotal;
    DWORD dwVidMemFree;
};

class IUnknown {
public:
    virtual HRESULT QueryInterface(const GUID& id, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

class IDirectDrawSurface : public IUnknown {
public:
    // Null rectangles mean the whole surface.
    virtual HRESULT Blt(RECT* destination, IDirectDrawSurface* source, RECT* sourceRect, DWORD flags,
                        DDBLTFX* effects) = 0;
    virtual HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, HANDLE event) = 0;
    virtual HRESULT Unlock(RECT* rect) = 0;
    virtual HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) = 0;
    virtual HRESULT GetPixelFormat(DDPIXELFORMAT* format) = 0;
    virtual HRESULT IsLost() = 0;
    virtual HRESULT Restore() = 0;
    virtual HRESULT Flip(IDirectDrawSurface* target, DWORD flags) = 0;
};

class IDirectDraw : public IUnknown {
public:
    virtual HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface, IUnknown* outer) = 0;
    virtual HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) = 0;
    virtual HRESULT GetDisplayMode(DDSURFACEDESC* desc) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
};

typedef IDirectDraw* LPDIRECTDRAW;
typedef IDirectDrawSurface* LPDIRECTDRAWSURFACE;

// Only the default driver (null) and no outer object.
HRESULT DirectDrawCreate(GUID* driver, IDirectDraw** out, IUnknown* outer);

// The primary surface created last (the screen) as R5G6B5 pixels, rows packed.
bool ceHeadlessScreen(std::vector<uint16_t>& pixels, int32_t& width, int32_t& height);
// The same as an 8-bit RGB PNG file. False when there is no screen or the file cannot be written.
bool ceHeadlessSavePng(const std::string& path);
// How many times something reached the primary surface (blit or unlock).
int32_t ceHeadlessPresentCount();
// The SDL window's surface: bits per pixel and size in pixels; false without a window.
bool ceSdlWindowFormat(int32_t& bitsPerPixel, int32_t& width, int32_t& height);
