// DirectDraw over plain memory: surfaces are pixel arrays; the newest primary is the screen.
#include <png.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/ceapi/ceDDraw.h"
#include "platform/ceapi/ceInternal.h"

namespace {

// The size follows from a 4-byte pointer: 36 bytes before lpSurface, 4 for it, 32 for four colour
// keys, 32 for the pixel format and 4 for the caps make 108. Where pointers take 8 bytes sizeof
// differs, so descSizeOk accepts either value.
constexpr DWORD kDeviceDescSize = 108;
constexpr DWORD kDeviceBltFxSize = 28;

// The reference counting every object here shares: it starts at one and the object deletes itself
// when the last reference goes; no object answers for another interface.
template <class Interface>
class CountedObject : public Interface {
public:
    HRESULT QueryInterface(const GUID&, void** out) override
    {
        // The out pointer is cleared even though the call fails, so a caller that looks at it
        // without checking the result finds null.
        if (out != nullptr)
            *out = nullptr;
        return DDERR_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++myRefs); }
    ULONG Release() override
    {
        // The new count is kept in a local because the member is gone once the object has deleted
        // itself. Taking it from the atomic decrement also means that just one caller sees zero
        // and deletes.
        const int32_t left = --myRefs;
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left < 0 ? 0 : left);
    }

private:
    std::atomic<int32_t> myRefs{1};
};

class Surface;

// Guards the list of primaries, the lock flags and the pixel work done inside Blt, Unlock and
// ceHeadlessScreen. It is recursive, so a thread that already holds it may enter another method
// that takes it.
std::recursive_mutex gMutex;
// The pointers own nothing: CreateSurface adds a primary once it is fully set up and the Surface
// destructor takes it out, so an entry must never outlive its surface.
std::vector<Surface*> gPrimaries;  // live primaries, newest last
std::atomic<int32_t> gPresents(0);

// Checks the caller's record before anything is read from or written to it; null fails here too,
// so callers need no separate test.
bool descSizeOk(const DDSURFACEDESC* desc)
{
    return desc != nullptr && (desc->dwSize == kDeviceDescSize || desc->dwSize == sizeof(DDSURFACEDESC));
}

DDPIXELFORMAT format565() { return DDPIXELFORMAT{sizeof(DDPIXELFORMAT), DDPF_RGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0}; }

DDPIXELFORMAT format8888()
{
    return DDPIXELFORMAT{sizeof(DDPIXELFORMAT), DDPF_RGB, 0, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0};
}

// Compares depth and colour masks only. Size, flags, FourCC and alpha mask are ignored, so a
// caller's record that differs just in those still matches.
bool sameFormat(const DDPIXELFORMAT& a, const DDPIXELFORMAT& b)
{
    return a.dwRGBBitCount == b.dwRGBBitCount && a.dwRBitMask == b.dwRBitMask && a.dwGBitMask == b.dwGBitMask &&
           a.dwBBitMask == b.dwBBitMask;
}

// Fills the parts of a description record both sizes share (everything this substitute fills
// lies within the first 108 bytes on the device's layout and within the struct here).
void fillDesc(DDSURFACEDESC* desc, DWORD width, DWORD height, LONG pitch, const DDPIXELFORMAT& format, DWORD caps)
{
    // The caller's dwSize is saved across the clearing, so the record comes back with the size it
    // was passed in with.
    const DWORD size = desc->dwSize;
    std::memset(desc, 0, sizeof(DDSURFACEDESC));
    desc->dwSize = size;
    desc->dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = width;
    desc->dwHeight = height;
    desc->lPitch = pitch;
    desc->ddpfPixelFormat = format;
    desc->ddsCaps.dwCaps = caps;
}

// A pixel array with a size, pitch and format that stay fixed after init. Drawing goes through
// Blt, or through Lock, direct writes and Unlock; both ways end in presentIfScreen, which does
// something only for the newest primary. The surface owns its pixel and changed-row arrays.
class Surface : public CountedObject<IDirectDrawSurface> {
public:
    Surface() = default;
    ~Surface() override
    {
        std::lock_guard<std::recursive_mutex> lock(gMutex);
        // When the newest primary goes, the one created before it becomes the last entry and so
        // the screen again. For a surface that was never listed, such as a system-memory one or
        // one whose init failed, the loop finds nothing.
        for (size_t i = 0; i < gPrimaries.size(); ++i) {
            if (gPrimaries[i] == this) {
                gPrimaries.erase(gPrimaries.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
        delete[] myPixels;
        delete[] myChangedRows;
    }

    // Must succeed before any other use. On false the object may hold a partly built state, which
    // the destructor frees, so the caller just deletes it.
    bool init(DWORD width, DWORD height, const DDPIXELFORMAT& format, DWORD caps, int32_t padding)
    {
        myWidth = width;
        myHeight = height;
        myFormat = format;
        myCaps = caps;
        myBytesPerPixel = format.dwRGBBitCount / 8;
        // Rows are rounded up to 4 bytes before the padding is added: 3 pixels of 2 bytes are 6,
        // rounded to 8, and a padding of 6 gives a pitch of 14. 64-bit arithmetic keeps large
        // sizes from wrapping before the limit below is tested.
        const uint64_t packed = (static_cast<uint64_t>(width) * myBytesPerPixel + 3) / 4 * 4;
        myPitch = static_cast<LONG>(packed + static_cast<uint64_t>(padding));
        const uint64_t bytes = static_cast<uint64_t>(myPitch) * height;
        // The limit is 268435456 bytes. An 8192 by 8192 surface at 4 bytes a pixel without padding
        // is exactly that and passes; any positive padding takes it over.
        if (bytes == 0 || bytes > (256u << 20))
            return false;
        myPixels = new (std::nothrow) uint8_t[bytes]();
        if (myPixels == nullptr)
            return false;
        // Only a primary tracks changed rows; elsewhere the pointer stays null, which markChanged
        // and copy use as their test. The rows start as changed so that the first present covers
        // the whole picture.
        if ((caps & DDSCAPS_PRIMARYSURFACE) != 0) {
            myChangedRows = new (std::nothrow) uint8_t[height];
            if (myChangedRows == nullptr)
                return false;
            std::memset(myChangedRows, 1, height);
        }
        return true;
    }

    HRESULT Blt(RECT* destination, IDirectDrawSurface* source, RECT* sourceRect, DWORD flags, DDBLTFX* effects) override
    {
        if (ceapi::faultHit(CeCall_Blt))
            return DDERR_GENERIC;
        // Held until the return, so the pixels, the row marks and the present are one step to
        // other threads that take the same lock.
        std::lock_guard<std::recursive_mutex> lock(gMutex);
        RECT to;
        if (!resolve(destination, to))
            return DDERR_INVALIDRECT;
        if (myLocked)
            return DDERR_SURFACEBUSY;
        // With a colour fill the source and its rectangle are ignored and may be null; the effects
        // record is needed instead. Without the flag it is the other way round.
        if (flags & DDBLT_COLORFILL) {
            if (effects == nullptr || (effects->dwSize != kDeviceBltFxSize && effects->dwSize != sizeof(DDBLTFX))) {
                return DDERR_INVALIDPARAMS;
            }
            fill(to, effects->dwFillColor);
            markChanged(to.top, to.bottom);
        } else {
            // The cast gives null both for a null source and for an object that is not a Surface,
            // so one test covers both before private members are reached.
            Surface* from = dynamic_cast<Surface*>(source);
            if (from == nullptr)
                return DDERR_INVALIDPARAMS;
            RECT fromRect;
            if (!from->resolve(sourceRect, fromRect))
                return DDERR_INVALIDRECT;
            if (from->myLocked)
                return DDERR_SURFACEBUSY;
            // Pixels are copied as raw bytes without conversion, so both formats must match; copy
            // relies on this when it uses one pixel size for both sides.
            if (!sameFormat(myFormat, from->myFormat))
                return DDERR_INVALIDPIXELFORMAT;
            copy(to, *from, fromRect);
        }
        // Reached after an empty rectangle as well, so a blit that changes no pixel still counts
        // as a present when this is the screen.
        presentIfScreen();
        return DD_OK;
    }

    HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, HANDLE event) override
    {
        (void)flags;
        (void)event;
        if (!descSizeOk(desc))
            return DDERR_INVALIDPARAMS;
        // An injected fault is reported before the surface is marked as locked, so the caller must
        // not answer it with Unlock.
        if (ceapi::faultHit(CeCall_Lock))
            return DDERR_GENERIC;
        std::lock_guard<std::recursive_mutex> lock(gMutex);
        RECT area;
        if (!resolve(rect, area))
            return DDERR_INVALIDRECT;
        if (myLocked)
            return DDERR_SURFACEBUSY;
        // The mutex is released on return, while the caller goes on writing through lpSurface.
        // From then on this flag is what makes Blt and a second Lock answer busy, even for
        // rectangles that do not touch.
        myLocked = true;
        // Width and height are those of the locked area, but the pitch is the whole surface's,
        // since a step of one row down is the same for any area.
        fillDesc(desc, static_cast<DWORD>(area.right - area.left), static_cast<DWORD>(area.bottom - area.top), myPitch,
                 myFormat, myCaps);
        desc->dwFlags |= DDSD_LPSURFACE;
        // Points at the area's top left pixel. With a pitch of 640 and 2 bytes a pixel, left 10
        // and top 3 give an offset of 3 * 640 + 20 = 1940.
        desc->lpSurface = myPixels + static_cast<size_t>(area.top) * static_cast<size_t>(myPitch) +
                          static_cast<size_t>(area.left) * myBytesPerPixel;
        return DD_OK;
    }

    HRESULT Unlock(RECT* rect) override
    {
        (void)rect;
        // A fault here leaves the surface locked, so Unlock has to be called again before Blt or
        // Lock can succeed.
        if (ceapi::faultHit(CeCall_Unlock))
            return DDERR_GENERIC;
        std::lock_guard<std::recursive_mutex> lock(gMutex);
        if (!myLocked)
            return DDERR_NOTLOCKED;
        myLocked = false;
        // Neither the area given to Lock nor its flags were kept, so any row may have been written
        // and the whole height is marked.
        markChanged(0, static_cast<LONG>(myHeight));
        presentIfScreen();
        return DD_OK;
    }

    HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) override
    {
        if (!descSizeOk(desc))
            return DDERR_INVALIDPARAMS;
        if (ceapi::faultHit(CeCall_GetSurfaceDesc))
            return DDERR_GENERIC;
        // Reads only fields that stay as init left them, so the mutex is not needed.
        fillDesc(desc, myWidth, myHeight, myPitch, myFormat, myCaps);
        return DD_OK;
    }

    HRESULT GetPixelFormat(DDPIXELFORMAT* format) override
    {
        if (format == nullptr)
            return DDERR_INVALIDPARAMS;
        *format = myFormat;
        return DD_OK;
    }
    HRESULT IsLost() override { return DD_OK; }
    HRESULT Restore() override { return DD_OK; }
    HRESULT Flip(IDirectDrawSurface*, DWORD) override { return DDERR_NOTFLIPPABLE; }

    bool isPrimary() const { return (myCaps & DDSCAPS_PRIMARYSURFACE) != 0; }

    // Packed R5G6B5 copy of the pixels.
    void readScreen(std::vector<uint16_t>& out) const
    {
        out.resize(static_cast<size_t>(myWidth) * myHeight);
        for (DWORD y = 0; y < myHeight; ++y) {
            // Copied row by row because the pitch may exceed the packed width: a 3-pixel row takes
            // 6 bytes in the output but 8 here.
            std::memcpy(&out[static_cast<size_t>(y) * myWidth], myPixels + static_cast<size_t>(y) * myPitch,
                        static_cast<size_t>(myWidth) * 2);
        }
    }

    DWORD myWidth = 0;
    DWORD myHeight = 0;
    LONG myPitch = 0;

private:
    // A null rectangle is the whole surface; any other must be ordered and lie inside it.
    bool resolve(const RECT* rect, RECT& out) const
    {
        if (rect == nullptr) {
            out = RECT{0, 0, static_cast<LONG>(myWidth), static_cast<LONG>(myHeight)};
            return true;
        }
        // Empty rectangles pass, even at the far edge, such as left and right both equal to the
        // width. Fill and copy must therefore cope with zero width or height.
        if (rect->left < 0 || rect->top < 0 || rect->left > rect->right || rect->top > rect->bottom ||
            rect->right > static_cast<LONG>(myWidth) || rect->bottom > static_cast<LONG>(myHeight)) {
            return false;
        }
        out = *rect;
        return true;
    }

    uint8_t* row(LONG y) { return myPixels + static_cast<size_t>(y) * static_cast<size_t>(myPitch); }
    const uint8_t* row(LONG y) const { return myPixels + static_cast<size_t>(y) * static_cast<size_t>(myPitch); }

    void fill(const RECT& r, DWORD colour)
    {
        const size_t count = static_cast<size_t>(r.right - r.left);
        for (LONG y = r.top; y < r.bottom; ++y) {
            uint8_t* p = row(y) + static_cast<size_t>(r.left) * myBytesPerPixel;
            if (myBytesPerPixel == 2) {
                // Only the low 16 bits of the fill colour count on a 16-bit surface.
                const uint16_t v = static_cast<uint16_t>(colour);
                // Rows of 16-bit pixels need not be 2-aligned in a padded pitch: fill the first
                // row pixel by pixel, then copy it.
                if (y == r.top) {
                    for (size_t x = 0; x < count; ++x)
                        std::memcpy(p + 2 * x, &v, 2);
                } else {
                    std::memcpy(p, row(r.top) + static_cast<size_t>(r.left) * 2, 2 * count);
                }
            } else {
                if (y == r.top) {
                    for (size_t x = 0; x < count; ++x)
                        std::memcpy(p + 4 * x, &colour, 4);
                } else {
                    std::memcpy(p, row(r.top) + static_cast<size_t>(r.left) * 4, 4 * count);
                }
            }
        }
    }

    void copy(const RECT& to, const Surface& from, const RECT& fromRect)
    {
        const LONG w = to.right - to.left;
        const LONG h = to.bottom - to.top;
        const LONG sw = fromRect.right - fromRect.left;
        const LONG sh = fromRect.bottom - fromRect.top;
        // Leaves early for an empty side. The scaling below divides by w and h, and the block copy
        // uses h - 1, so neither may be zero.
        if (w == 0 || h == 0 || sw == 0 || sh == 0)
            return;
        const size_t bpp = myBytesPerPixel;
        const size_t bytes = static_cast<size_t>(w) * bpp;
        const bool self = &from == this;
        // A surface copied onto itself goes bottom-up when its rows move down, so that no source
        // row is overwritten before it is read; memmove covers rows that overlap in place.
        const bool forward = !self || to.top <= fromRect.top;
        // The shortcut needs full-width, unscaled rows from another surface. It compares before
        // writing and adds marks without clearing any, so rows changed earlier and not yet
        // presented stay marked.
        if (myChangedRows != nullptr && !ceapi::isHeadless() && w == sw && h == sh && !self && to.left == 0 &&
            fromRect.left == 0 && static_cast<DWORD>(w) == myWidth) {
            // Whole rows onto the screen in a window: a row equal to the one there is left, so
            // that the window is sent only the rows that changed.
            for (LONG i = 0; i < h; ++i) {
                uint8_t* target = row(to.top + i);
                const uint8_t* source = from.row(fromRect.top + i);
                if (std::memcmp(target, source, bytes) != 0) {
                    std::memcpy(target, source, bytes);
                    myChangedRows[to.top + i] = 1;
                }
            }
            return;
        }
        markChanged(to.top, to.bottom);
        // Equal pitch puts the rows of both surfaces at the same spacing, so padding between rows
        // is copied along with them. The length ends at the last row's final pixel, not at its
        // padding.
        if (w == sw && h == sh && !self && myPitch == from.myPitch && to.left == 0 && fromRect.left == 0 &&
            static_cast<DWORD>(w) == myWidth && static_cast<DWORD>(sw) == from.myWidth) {
            // Whole rows of two surfaces with one pitch: one block.
            std::memcpy(row(to.top), from.row(fromRect.top),
                        static_cast<size_t>(h - 1) * static_cast<size_t>(myPitch) + bytes);
            return;
        }
        // Equal widths need no work on single pixels, so this branch also serves vertical scaling,
        // besides partial-width, differing-pitch and self copies.
        if (w == sw) {
            for (LONG i = 0; i < h; ++i) {
                const LONG y = forward ? i : h - 1 - i;
                // Nearest row, rounded down: 2 source rows onto 4 give 0, 0, 1, 1, and 5 onto 3
                // give 0, 1, 3. As y stays below h, the result stays below sh. With equal heights
                // it is simply y.
                const LONG sy = fromRect.top + static_cast<LONG>(static_cast<int64_t>(y) * sh / h);
                const uint8_t* source = from.row(sy) + static_cast<size_t>(fromRect.left) * bpp;
                uint8_t* target = row(to.top + y) + static_cast<size_t>(to.left) * bpp;
                if (self)
                    std::memmove(target, source, bytes);
                else
                    std::memcpy(target, source, bytes);
            }
            return;
        }
        // Scaled rows go through a temporary so a surface may be copied onto itself.
        std::vector<uint8_t> line(bytes);
        for (LONG i = 0; i < h; ++i) {
            const LONG y = forward ? i : h - 1 - i;
            const LONG sy = fromRect.top + static_cast<LONG>(static_cast<int64_t>(y) * sh / h);
            const uint8_t* source = from.row(sy);
            for (LONG x = 0; x < w; ++x) {
                // The same rounding as for rows, applied across: 4 source pixels onto 2 pick
                // columns 0 and 2. The product is formed in 64 bits so that it cannot overflow.
                const LONG sx = fromRect.left + static_cast<LONG>(static_cast<int64_t>(x) * sw / w);
                std::memcpy(&line[static_cast<size_t>(x) * bpp], source + static_cast<size_t>(sx) * bpp, bpp);
            }
            std::memcpy(row(to.top + y) + static_cast<size_t>(to.left) * bpp, line.data(), line.size());
        }
    }

    void markChanged(LONG top, LONG bottom)
    {
        if (myChangedRows != nullptr && bottom > top)
            std::memset(myChangedRows + top, 1, static_cast<size_t>(bottom - top));
    }

    // The caller must hold gMutex, as the list is read here. An older primary returns without a
    // present, and its row marks stay set until it is the screen again and something is drawn on
    // it.
    void presentIfScreen()
    {
        if (!isPrimary() || gPrimaries.empty() || gPrimaries.back() != this)
            return;
        ++gPresents;
        if (!ceapi::isHeadless()) {
            ceapi::sdlPresent(myPixels, static_cast<int32_t>(myWidth), static_cast<int32_t>(myHeight), myPitch,
                              myChangedRows);
            // Cleared only after the window has been handed the marks, so the next present starts
            // with none.
            std::memset(myChangedRows, 0, myHeight);
        }
    }

    DDPIXELFORMAT myFormat = {};
    DWORD myCaps = 0;
    DWORD myBytesPerPixel = 2;
    uint8_t* myPixels = nullptr;
    // A primary's rows changed since its last present (every row at first).
    uint8_t* myChangedRows = nullptr;
    bool myLocked = false;
};

// Keeps no state of its own: sizes come from the configuration, and the surfaces it creates hold
// no pointer back, so they may outlive it.
class DirectDraw : public CountedObject<IDirectDraw> {
public:
    HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** out, IUnknown* outer) override
    {
        // Cleared before any check, so the failure returns below leave the caller with null.
        if (out != nullptr)
            *out = nullptr;
        if (!descSizeOk(desc) || out == nullptr || outer != nullptr || !(desc->dwFlags & DDSD_CAPS)) {
            return DDERR_INVALIDPARAMS;
        }
        if (ceapi::faultHit(CeCall_CreateSurface))
            return DDERR_OUTOFMEMORY;
        const CeConfig& config = ceConfig();
        const DWORD caps = desc->ddsCaps.dwCaps;
        Surface* surface = new (std::nothrow) Surface();
        if (surface == nullptr)
            return DDERR_OUTOFMEMORY;
        bool ok;
        if (caps & DDSCAPS_PRIMARYSURFACE) {
            // The primary is the screen: its size and format are the display's.
            if (desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT)) {
                // Deleted directly rather than released, because no reference has been handed out
                // yet.
                delete surface;
                return DDERR_INVALIDPARAMS;
            }
            ok = surface->init(static_cast<DWORD>(config.myScreenWidth), static_cast<DWORD>(config.myScreenHeight),
                               format565(), caps, 0);
        } else {
            if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT) || desc->dwWidth == 0 ||
                desc->dwHeight == 0 || desc->dwWidth > 8192 || desc->dwHeight > 8192) {
                delete surface;
                return DDERR_INVALIDPARAMS;
            }
            DDPIXELFORMAT format = format565();
            if (desc->dwFlags & DDSD_PIXELFORMAT) {
                // The surface takes its own copy of the matching format rather than the caller's
                // record, so fields sameFormat does not compare cannot slip in. Without
                // DDSD_PIXELFORMAT it is 16-bit.
                if (sameFormat(desc->ddpfPixelFormat, format565())) {
                    format = format565();
                } else if (sameFormat(desc->ddpfPixelFormat, format8888())) {
                    format = format8888();
                } else {
                    delete surface;
                    return DDERR_INVALIDPIXELFORMAT;
                }
            }
            // System-memory rows get the configured padding while the primary gets none, so the
            // two pitches can differ and copy then works row by row.
            ok = surface->init(desc->dwWidth, desc->dwHeight, format, caps | DDSCAPS_SYSTEMMEMORY,
                               config.myBackPitchPadding);
        }
        if (!ok) {
            delete surface;
            return DDERR_OUTOFMEMORY;
        }
        // Listed last, after init has succeeded, so presentIfScreen and ceHeadlessScreen never
        // find a primary without pixels. From here on it is the screen, ahead of older primaries.
        if (surface->isPrimary()) {
            std::lock_guard<std::recursive_mutex> lock(gMutex);
            gPrimaries.push_back(surface);
        }
        *out = surface;
        return DD_OK;
    }

    HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) override
    {
        if (driverCaps == nullptr && emulationCaps == nullptr)
            return DDERR_INVALIDPARAMS;
        if (ceapi::faultHit(CeCall_GetCaps))
            return DDERR_GENERIC;
        for (DDCAPS* caps : {driverCaps, emulationCaps}) {
            // Any size is taken: the record is this substitute's own type, and nothing in it is used.
            if (caps == nullptr)
                continue;
            std::memset(caps, 0, sizeof(DDCAPS));
            caps->dwSize = sizeof(DDCAPS);
        }
        return DD_OK;
    }

    HRESULT GetDisplayMode(DDSURFACEDESC* desc) override
    {
        if (!descSizeOk(desc))
            return DDERR_INVALIDPARAMS;
        if (ceapi::faultHit(CeCall_GetDisplayMode))
            return DDERR_GENERIC;
        const CeConfig& config = ceConfig();
        fillDesc(desc, static_cast<DWORD>(config.myScreenWidth), static_cast<DWORD>(config.myScreenHeight),
                 config.myScreenWidth * 2, format565(), 0);
        // fillDesc sets the caps flag for surfaces; a display mode has no caps, so it is taken out
        // again. The refresh rate must be written after that call, which zeroes the record.
        desc->dwFlags &= ~DDSD_CAPS;
        desc->dwRefreshRate = 60;
        return DD_OK;
    }

    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override
    {
        (void)flags;
        if (ceapi::faultHit(CeCall_SetCooperativeLevel))
            return DDERR_GENERIC;
        // A null window is accepted; any other handle must name an existing window. The level
        // asked for has no effect.
        if (window != nullptr && !IsWindow(window))
            return DDERR_INVALIDPARAMS;
        return DD_OK;
    }

private:
};

// Resets the count alone. The list of primaries is left, since surfaces leave it by themselves
// when destroyed.
void resetDirectDraw() { gPresents.store(0); }
ceapi::ShutdownHook gHook(resetDirectDraw);

// The vector must hold three bytes for each pixel of the width given to png_set_IHDR, because
// png_write_row takes no length.
void writeRow(png_structp png, const std::vector<uint8_t>& rgb) { png_write_row(png, rgb.data()); }

}  // namespace

HRESULT DirectDrawCreate(GUID* driver, IDirectDraw** out, IUnknown* outer)
{
    if (out == nullptr)
        return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (driver != nullptr || outer != nullptr)
        return DDERR_INVALIDPARAMS;
    if (ceapi::faultHit(CeCall_DirectDrawCreate))
        return DDERR_GENERIC;
    // Each successful call makes a separate object whose single reference belongs to the caller.
    DirectDraw* object = new (std::nothrow) DirectDraw();
    if (object == nullptr)
        return DDERR_OUTOFMEMORY;
    *out = object;
    return DD_OK;
}

bool ceHeadlessScreen(std::vector<uint16_t>& pixels, int32_t& width, int32_t& height)
{
    // Held while the pixels are copied, so the picture cannot catch a blit halfway. Without a
    // primary the outputs are left untouched.
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    if (gPrimaries.empty())
        return false;
    const Surface* screen = gPrimaries.back();
    screen->readScreen(pixels);
    width = static_cast<int32_t>(screen->myWidth);
    height = static_cast<int32_t>(screen->myHeight);
    return true;
}

bool ceHeadlessSavePng(const std::string& path)
{
    std::vector<uint16_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    // Works on a copy of the screen, so the slow encoding runs without gMutex. Taking it before
    // opening the file means that a call without a screen leaves an existing file alone.
    if (!ceHeadlessScreen(pixels, width, height))
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Covers both failures: png is null when the first creation failed, and valid without an info
    // record when the second did.
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        return false;
    }
    // libpng reports errors by longjmp; nothing with a destructor is live between here and the end.
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * 3);
    // Returns zero on the direct call. An error in a libpng call below comes back here with a
    // nonzero value, so the cleanup for those calls is in this one place.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint16_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            const uint32_t r = p >> 11;
            const uint32_t g = p >> 5 & 0x3F;
            const uint32_t b = p & 0x1F;
            // Widen by repeating the top bits, so white stays 255 and black 0.
            rgb[static_cast<size_t>(x) * 3] = static_cast<uint8_t>(r << 3 | r >> 2);
            // Green has six bits, hence the other shifts: 63 gives 252 | 3 = 255.
            rgb[static_cast<size_t>(x) * 3 + 1] = static_cast<uint8_t>(g << 2 | g >> 4);
            rgb[static_cast<size_t>(x) * 3 + 2] = static_cast<uint8_t>(b << 3 | b >> 2);
        }
        writeRow(png, rgb);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only at the close, so a full disk can show up here and
    // must count as a failure.
    return std::fclose(file) == 0;
}

// Counts in both backends, though only presents of the newest primary. The atomic lets it be read
// without gMutex.
int32_t ceHeadlessPresentCount() { return gPresents.load(); }
