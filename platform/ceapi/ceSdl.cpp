// The SDL2 backend: one window showing the screen scaled by an integer factor, SDL events turned
// into the handset's input on the message loop's thread. The screen goes straight into the
// window's own surface, converted to its pixel layout in one pass (no renderer: it would copy
// the frame into a texture and convert it again per pixel on the way to the same surface).
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/ceapi/ceDDraw.h"
#include "platform/ceapi/ceHeadless.h"
#include "platform/ceapi/ceInternal.h"
#include "platform/ceapi/ceScreenCopy.h"
#include "platform/ceapi/ceTime.h"
#include "platform/ceapi/ceWindow.h"
#include "platform/ceapi/ceX11Present.h"

namespace {

struct Sdl {
    bool myStarted = false;
    SDL_Window* myWindow = nullptr;
    bool myShown = false;  // a frame (or the first black) is in the window's surface
    // What the window's surface shows: the screen's pixels it last took, on which surface, at
    // which size and layout. While they stay, only the rows that changed are converted and sent.
    const uint8_t* myShownPixels = nullptr;
    SDL_Surface* myShownSurface = nullptr;
    int32_t myShownWidth = 0;
    int32_t myShownHeight = 0;
    int32_t myShownScale = 0;
    uint32_t myShownFormat = 0;
    // A frame converted into the window's surface whose sending waits for the message loop's
    // next wait: the X server's answer then comes while the loop waits anyway, not inside the
    // pump that presented. Whole, or these rectangles.
    bool myPendingWhole = false;
    int32_t myPendingRuns = 0;
    SDL_Rect myPending[16];
    Uint32 myWakeEvent = 0;
    int32_t myScale = 1;  // the window's magnification, chosen to fit the desktop
    int32_t myWidth = 0;  // the screen size the window was fitted for
    int32_t myHeight = 0;
};

Sdl gSdl;
// The window's frames through shared memory of our own, when its X server allows it.
ceapi::X11Present gX;
// SDL_Quit was left out at the last stop because an audio device was still closing.
bool gQuitOwed = false;
std::mutex gWakeMutex;  // guards myStarted for wake from other threads

void sendPending();

// SDL key to the handset's virtual key; 0 for keys the handset does not have.
UINT virtualKey(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<UINT>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<UINT>(key);
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return static_cast<UINT>('1' + (key - SDLK_KP_1));
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return static_cast<UINT>(VK_F1 + (key - SDLK_F1));
    switch (key) {
    case SDLK_KP_0: return '0';
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    default: return 0;
    }
}

void enqueue(ceapi::ActionKind kind, WPARAM wParam, LPARAM lParam)
{
    ceapi::Action action;
    action.myAt = GetTickCount();
    action.myKind = kind;
    action.myWParam = wParam;
    action.myLParam = lParam;
    ceapi::enqueueAction(action, false);
}

void stylus(CeStylus kind, int32_t windowX, int32_t windowY, int32_t button)
{
    const int32_t scale = gSdl.myScale;
    const int32_t x = windowX / scale;
    const int32_t y = windowY / scale;
    enqueue(ceapi::Action_Stylus, static_cast<WPARAM>(kind) | static_cast<WPARAM>(button & 0xFF) << 8,
            static_cast<LPARAM>((static_cast<uint32_t>(y) & 0xFFFF) << 16 | (static_cast<uint32_t>(x) & 0xFFFF)));
}

int32_t buttonIndex(Uint8 button)
{
    if (button == SDL_BUTTON_RIGHT)
        return 1;
    if (button == SDL_BUTTON_MIDDLE)
        return 2;
    return 0;
}

void translate(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_QUIT: enqueue(ceapi::Action_Close, 0, 0); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const UINT vk = virtualKey(e.key.keysym.sym);
        if (vk != 0)
            enqueue(ceapi::Action_Key, vk, e.type == SDL_KEYDOWN ? 1 : 0);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        stylus(e.button.clicks == 2 ? CeStylus_DoubleClick : CeStylus_Down, e.button.x, e.button.y,
               buttonIndex(e.button.button));
        break;
    case SDL_MOUSEBUTTONUP: stylus(CeStylus_Up, e.button.x, e.button.y, buttonIndex(e.button.button)); break;
    case SDL_MOUSEMOTION: stylus(CeStylus_Move, e.motion.x, e.motion.y, 0); break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED: enqueue(ceapi::Action_Activate, 0, 0); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED: enqueue(ceapi::Action_Activate, 1, 0); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // A new size gives the window a new surface: the next frame goes into it whole.
            gSdl.myShownSurface = nullptr;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            // The window's surface (or our last image) still holds the last frame, unless a new
            // size dropped it.
            if (gX.isOpen()) {
                gX.resend();
                break;
            }
            sendPending();
            if (gSdl.myShown)
                SDL_UpdateWindowSurface(gSdl.myWindow);
            break;
        default: break;
        }
        break;
    default: break;
    }
}

// The largest integer magnification at which a width x height screen fits the desktop's work
// area (at least 1), and the window's place there, centred and fully on the screen when it fits.
// A configured scale is used when it fits and lowered, with a line on stderr, when it does not.
void fitWindow(int32_t width, int32_t height, int32_t& scale, int32_t& x, int32_t& y)
{
    SDL_Rect area = {0, 0, width, height};
    const int display = gSdl.myWindow != nullptr ? SDL_GetWindowDisplayIndex(gSdl.myWindow) : 0;
    if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &area) != 0 || area.w <= 0 || area.h <= 0) {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0)
            area = SDL_Rect{0, 0, mode.w, mode.h};
    }
    // The window manager's frame, when there is one, takes room too.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (gSdl.myWindow == nullptr || SDL_GetWindowBordersSize(gSdl.myWindow, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    const int32_t roomW = area.w - left - right;
    const int32_t roomH = area.h - top - bottom;
    int32_t fits = std::min(roomW / width, roomH / height);
    fits = std::max<int32_t>(1, std::min<int32_t>(fits, 8));
    const int32_t wanted = ceConfig().myScale;
    if (wanted <= 0) {
        scale = fits;
    } else if (wanted > fits) {
        std::fprintf(stderr, "quorvel: scale %d does not fit the desktop's %dx%d work area; the window uses scale %d\n",
                     static_cast<int>(wanted), area.w, area.h, static_cast<int>(fits));
        scale = fits;
    } else {
        scale = wanted;
    }
    const int32_t outerW = width * scale + left + right;
    const int32_t outerH = height * scale + top + bottom;
    x = area.x + left + std::max<int32_t>(0, (area.w - outerW) / 2);
    y = area.y + top + std::max<int32_t>(0, (area.h - outerH) / 2);
}

// Sends the frame that waits for it, if one does.
void sendPending()
{
    if (!gSdl.myPendingWhole && gSdl.myPendingRuns == 0)
        return;
    if (gSdl.myWindow != nullptr) {
        gSdl.myShown = (gSdl.myPendingWhole
                            ? SDL_UpdateWindowSurface(gSdl.myWindow)
                            : SDL_UpdateWindowSurfaceRects(gSdl.myWindow, gSdl.myPending, gSdl.myPendingRuns)) == 0;
    }
    gSdl.myPendingWhole = false;
    gSdl.myPendingRuns = 0;
}

// Where a present converts to: the window's pixels, their pitch and layout.
struct ScreenTarget {
    uint8_t* myPixels;
    int32_t myPitch;
    ceapi::ScreenLayout myLayout;
};

// Converts the screen rows that `wanted` names into the target in runs, each run one rectangle
// of the window in `rects` (of RunSlots); runs a few rows apart are joined, and past the last slot
// the rest becomes one run. Gives the number of runs.
constexpr int32_t RunSlots = sizeof(Sdl::myPending) / sizeof(Sdl::myPending[0]);
template <typename Wanted>
int32_t convertRuns(const uint8_t* pixels, int32_t pitch, int32_t shownW, int32_t shownH, int32_t scale,
                    const ScreenTarget& target, Wanted wanted, SDL_Rect* rects)
{
    constexpr int32_t JoinGap = 8;
    int32_t runs = 0;
    int32_t runStart = -1, runEnd = -1;
    auto flush = [&]() {
        if (runStart < 0)
            return;
        ceapi::copyScreen(pixels + static_cast<std::ptrdiff_t>(runStart) * pitch, pitch, shownW, runEnd - runStart,
                          scale, target.myPixels + static_cast<std::ptrdiff_t>(runStart) * scale * target.myPitch,
                          target.myPitch, target.myLayout);
        rects[runs++] = SDL_Rect{0, runStart * scale, shownW * scale, (runEnd - runStart) * scale};
        runStart = -1;
    };
    for (int32_t y = 0; y < shownH; ++y) {
        if (!wanted(y))
            continue;
        if (runStart >= 0 && (y - runEnd <= JoinGap || runs == RunSlots - 1)) {
            runEnd = y + 1;
            continue;
        }
        flush();
        runStart = y;
        runEnd = y + 1;
    }
    flush();
    return runs;
}

// Whether the window shows these screen pixels at this size, scale and window format (then only
// their changed rows need converting).
bool sameShown(const uint8_t* pixels, int32_t shownW, int32_t shownH, int32_t scale, uint32_t format)
{
    return pixels == gSdl.myShownPixels && shownW == gSdl.myShownWidth && shownH == gSdl.myShownHeight &&
           scale == gSdl.myShownScale && format == gSdl.myShownFormat;
}

void rememberShown(const uint8_t* pixels, int32_t shownW, int32_t shownH, int32_t scale, uint32_t format)
{
    gSdl.myShownPixels = pixels;
    gSdl.myShownWidth = shownW;
    gSdl.myShownHeight = shownH;
    gSdl.myShownScale = scale;
    gSdl.myShownFormat = format;
}

// The present through our own shared images: the screen's changed rows, and the rows the image
// missed while the other one was sent, converted and sent at once. False when the server gives
// no images.
bool presentThroughX(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, const uint8_t* changedRows)
{
    int windowW = 0, windowH = 0;
    SDL_GetWindowSize(gSdl.myWindow, &windowW, &windowH);
    const int32_t scale = gSdl.myScale;
    const int32_t shownW = std::min(width, windowW / scale);
    const int32_t shownH = std::min(height, windowH / scale);
    // Another screen in the same window starts from black images, so no old row stays beside it.
    const uint32_t format = gX.layout() == ceapi::ScreenLayout_R5G6B5     ? SDL_PIXELFORMAT_RGB565
                            : gX.layout() == ceapi::ScreenLayout_X8R8G8B8 ? SDL_PIXELFORMAT_RGB888
                                                                          : SDL_PIXELFORMAT_BGR888;
    if (!sameShown(pixels, shownW, shownH, scale, format))
        gX.clear();
    ceapi::X11Present::Frame frame;
    if (!gX.begin(windowW, windowH, frame))
        return false;
    if (changedRows == nullptr)
        gX.invalidate();
    const ScreenTarget screen = {frame.myPixels, frame.myPitch, gX.layout()};
    SDL_Rect rects[RunSlots];
    const int32_t runs = convertRuns(
        pixels, pitch, shownW, shownH, scale, screen,
        [&](int32_t y) { return frame.myRows[y * scale] != 0 || (changedRows != nullptr && changedRows[y] != 0); },
        rects);
    // The rows that changed are now old in the other image.
    for (int32_t y = 0; changedRows != nullptr && y < shownH; ++y) {
        if (changedRows[y] != 0)
            std::memset(frame.myOtherRows + y * scale, 1, static_cast<size_t>(scale));
    }
    gX.send(rects, runs);
    rememberShown(pixels, shownW, shownH, scale, format);
    gSdl.myShown = true;
    return true;
}

// The new window black, through our images; false when the server gives none.
bool blackThroughX()
{
    int windowW = 0, windowH = 0;
    SDL_GetWindowSize(gSdl.myWindow, &windowW, &windowH);
    ceapi::X11Present::Frame frame;
    if (!gX.begin(windowW, windowH, frame))
        return false;
    const SDL_Rect all = {0, 0, windowW, windowH};
    gX.send(&all, 1);
    gSdl.myShown = true;
    return true;
}

}  // namespace

namespace ceapi {

bool sdlStart()
{
    if (gSdl.myStarted)
        return true;
    // An audio device of the last run may still be closing: SDL starts again only after it.
    audioClosed(-1);
    if (gQuitOwed) {
        SDL_Quit();
        gQuitOwed = false;
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window surface goes to X directly, without a GL context behind it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return false;
    gSdl.myWakeEvent = SDL_RegisterEvents(1);
    std::lock_guard<std::mutex> lock(gWakeMutex);
    gSdl.myStarted = true;
    return true;
}

void sdlStop()
{
    {
        std::lock_guard<std::mutex> lock(gWakeMutex);
        if (!gSdl.myStarted)
            return;
        gSdl.myStarted = false;
    }
    // Our connection draws into SDL's window: it goes first.
    gX.close();
    if (gSdl.myWindow != nullptr)
        SDL_DestroyWindow(gSdl.myWindow);
    // All of SDL (its D-Bus connection is only freed here), unless an audio device is still
    // closing: then the process may end first, and a later start quits SDL before it begins.
    if (audioClosed(0)) {
        SDL_Quit();
    } else {
        gQuitOwed = true;
    }
    gSdl = Sdl();
}

void sdlRaiseWindow()
{
    if (!gSdl.myStarted || gSdl.myWindow == nullptr)
        return;
    SDL_RestoreWindow(gSdl.myWindow);
    SDL_RaiseWindow(gSdl.myWindow);
}

void sdlHideWindow()
{
    if (gSdl.myStarted && gSdl.myWindow != nullptr)
        SDL_HideWindow(gSdl.myWindow);
}

bool sdlShowWindow(int32_t width, int32_t height, const std::u16string* title)
{
    if (!gSdl.myStarted)
        return false;
    if (gSdl.myWindow == nullptr) {
        std::string name = "quorvel";
        if (title != nullptr && !title->empty())
            utf16ToUtf8(title->data(), title->size(), name);
        // Made hidden at the screen's size first, so that the frame's size can be known.
        gSdl.myWindow = SDL_CreateWindow(name.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                         SDL_WINDOW_HIDDEN);
        if (gSdl.myWindow == nullptr)
            return false;
        int32_t x = 0, y = 0;
        fitWindow(width, height, gSdl.myScale, x, y);
        SDL_SetWindowSize(gSdl.myWindow, width * gSdl.myScale, height * gSdl.myScale);
        SDL_SetWindowPosition(gSdl.myWindow, x, y);
        // Frames in system memory: no GPU, and no GL driver (with its leaks and missing
        // libraries on servers) in the program. Our own shared images where the X server takes
        // them, else the window's own surface; black first.
        if (!ceConfig().myX11SharedMemory || !gX.open(gSdl.myWindow) || !blackThroughX()) {
            gX.close();
            SDL_Surface* surface = SDL_GetWindowSurface(gSdl.myWindow);
            if (surface != nullptr) {
                SDL_FillRect(surface, nullptr, 0);
                gSdl.myShown = SDL_UpdateWindowSurface(gSdl.myWindow) == 0;
            }
        }
    } else if (width != gSdl.myWidth || height != gSdl.myHeight) {
        // A new screen size (rotation) is fitted again.
        int32_t x = 0, y = 0;
        fitWindow(width, height, gSdl.myScale, x, y);
        SDL_SetWindowSize(gSdl.myWindow, width * gSdl.myScale, height * gSdl.myScale);
        SDL_SetWindowPosition(gSdl.myWindow, x, y);
        gSdl.myShownSurface = nullptr;
    }
    gSdl.myWidth = width;
    gSdl.myHeight = height;
    SDL_ShowWindow(gSdl.myWindow);
    SDL_RaiseWindow(gSdl.myWindow);
    return true;
}

void sdlWait(int32_t timeoutMs)
{
    if (!gSdl.myStarted)
        return;
    sendPending();
    SDL_Event e;
    int got = timeoutMs == 0  ? SDL_PollEvent(&e)
              : timeoutMs < 0 ? SDL_WaitEvent(&e)
                              : SDL_WaitEventTimeout(&e, timeoutMs);
    while (got) {
        if (e.type != gSdl.myWakeEvent)
            translate(e);
        got = SDL_PollEvent(&e);
    }
}

void sdlWake()
{
    std::lock_guard<std::mutex> lock(gWakeMutex);
    if (!gSdl.myStarted)
        return;
    SDL_Event e;
    std::memset(&e, 0, sizeof(e));
    e.type = gSdl.myWakeEvent;
    SDL_PushEvent(&e);
}

void sdlPresent(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, const uint8_t* changedRows)
{
    // What the window showed is known only after a frame went into it below.
    const SDL_Surface* shownOn = gSdl.myShownSurface;
    gSdl.myShownSurface = nullptr;
    if (!gSdl.myStarted || gSdl.myWindow == nullptr || width <= 0 || height <= 0)
        return;
    if (gX.isOpen()) {
        if (presentThroughX(pixels, width, height, pitch, changedRows))
            return;
        // The server refused the images: SDL's window surface from here on.
        gX.close();
    }
    // Two presents without a wait between them: the first is sent before its pixels change.
    sendPending();
    SDL_Surface* target = SDL_GetWindowSurface(gSdl.myWindow);
    if (target == nullptr)
        return;
    const int32_t scale = gSdl.myScale;
    // The window normally is the scaled screen; one the window manager made another size shows
    // the screen from its top left corner, the rest black.
    const int32_t shownW = std::min(width, target->w / scale);
    const int32_t shownH = std::min(height, target->h / scale);
    ceapi::ScreenLayout layout = ceapi::ScreenLayout_R5G6B5;
    switch (target->format->format) {
    case SDL_PIXELFORMAT_RGB565: break;
    case SDL_PIXELFORMAT_RGB888:
    case SDL_PIXELFORMAT_ARGB8888: layout = ceapi::ScreenLayout_X8R8G8B8; break;
    case SDL_PIXELFORMAT_BGR888:
    case SDL_PIXELFORMAT_ABGR8888: layout = ceapi::ScreenLayout_X8B8G8R8; break;
    default: {
        // Any other layout through SDL's own conversion, whole.
        SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(pixels), shownW, shownH, 16, pitch,
                                                               SDL_PIXELFORMAT_RGB565);
        if (from != nullptr) {
            SDL_FillRect(target, nullptr, 0);
            SDL_Rect to = {0, 0, shownW * scale, shownH * scale};
            SDL_BlitScaled(from, nullptr, target, &to);
            SDL_FreeSurface(from);
            gSdl.myShown = SDL_UpdateWindowSurface(gSdl.myWindow) == 0;
        }
        return;
    }
    }
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)
        return;
    const bool whole = changedRows == nullptr || !gSdl.myShown || target != shownOn ||
                       !sameShown(pixels, shownW, shownH, scale, target->format->format);
    if (whole) {
        const SDL_Rect right = {shownW * scale, 0, target->w - shownW * scale, target->h};
        const SDL_Rect below = {0, shownH * scale, shownW * scale, target->h - shownH * scale};
        if (right.w > 0)
            SDL_FillRect(target, &right, 0);
        if (below.h > 0)
            SDL_FillRect(target, &below, 0);
    }
    const ScreenTarget screen = {static_cast<uint8_t*>(target->pixels), target->pitch, layout};
    const int32_t runs = convertRuns(
        pixels, pitch, shownW, shownH, scale, screen, [&](int32_t y) { return whole || changedRows[y] != 0; },
        gSdl.myPending);
    if (SDL_MUSTLOCK(target))
        SDL_UnlockSurface(target);
    gSdl.myPendingWhole = whole;
    gSdl.myPendingRuns = whole ? 0 : runs;
    rememberShown(pixels, shownW, shownH, scale, target->format->format);
    gSdl.myShownSurface = target;
}

void sdlMessageBox(const std::string& caption, const std::string& text, bool error)
{
    SDL_ShowSimpleMessageBox(error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION, caption.c_str(), text.c_str(),
                             gSdl.myWindow);
}

}  // namespace ceapi

bool ceSdlWindowFormat(int32_t& bitsPerPixel, int32_t& width, int32_t& height)
{
    if (!gSdl.myStarted || gSdl.myWindow == nullptr)
        return false;
    if (gX.isOpen()) {
        bitsPerPixel = gX.bitsPerPixel();
        SDL_GetWindowSize(gSdl.myWindow, &width, &height);
        return true;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(gSdl.myWindow);
    if (surface == nullptr)
        return false;
    bitsPerPixel = surface->format->BitsPerPixel;
    width = surface->w;
    height = surface->h;
    return true;
}
