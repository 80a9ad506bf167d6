// The host's window procedure: window messages to platform events, the tick, activation,
// focus and the screen size. Every event goes onto the host's queue and reaches the game at the
// next pump.
#include "platform/wince/WinCEHost.h"

#include "core/runtime/EventMessage.h"
#include "platform/ceapi/ceGx.h"

namespace {

// Bit 30 of a key message tells whether the key was already down before it.
constexpr LPARAM kPreviousKeyState = LPARAM(1) << 30;

}  // namespace

void WinCEHost::transformPoint(int32_t&, int32_t&) const {}

// Returning true ends the message with result 0 in the trampoline; false lets the system's default
// handling run as well, even when events were posted.
bool WinCEHost::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The position of a stylus message: x in the low 16 bits, y in the high 16 bits.
    auto packedPosition = [this, lParam]() {
        // The 16-bit cast keeps the sign, so 0xFFFB becomes -5 for a point left of the origin.
        int32_t x = static_cast<int16_t>(static_cast<uint32_t>(lParam) & 0xFFFFu);
        int32_t y = static_cast<int16_t>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFFu);
        transformPoint(x, y);
        // Masking keeps a negative x out of the upper half: x = 5, y = 10 gives 0x000A0005, and x
        // = -5 gives 0x000AFFFB.
        const uint32_t packed = ((static_cast<uint32_t>(y) & 0xFFFFu) << 16) | (static_cast<uint32_t>(x) & 0xFFFFu);
        return static_cast<int32_t>(packed);
    };

    switch (message) {
    case WM_DESTROY: postQuit(); return true;

    case WM_ACTIVATE: {
        // Only the low word is the activation state; the high word tells whether the window is
        // minimized.
        const uint32_t state = static_cast<uint32_t>(wParam) & 0xFFFFu;
        if (state == WA_ACTIVE || state == WA_CLICKACTIVE) {
            if (myActive) {
                myQueue.post(EventId_Repaint, 0, 0);
            } else {
                myQueue.post(EventId_Resume, 0, 0);
                startTimer();
            }
            myActive = true;
        } else if (state == WA_INACTIVE) {
            if (myActive) {
                // With the timer stopped no later pump would deliver the pause, so it is pumped
                // here at once, which also ticks the root one last time.
                stopTimer();
                myQueue.post(EventId_Pause, 0, 0);
                pumpEvents();
            }
            myActive = false;
        }
        return false;
    }

    case WM_SETFOCUS: GXResume(); return false;

    // Direct display access is suspended while the focus is elsewhere and resumed when it returns.
    case WM_KILLFOCUS: GXSuspend(); return false;

    case WM_PAINT:
        if (!myFirstPaintPosted) {
            myQueue.post(EventId_Repaint, 0, 0);
            myFirstPaintPosted = true;
        }
        // Without this the window would stay marked for painting and WM_PAINT would keep coming.
        ValidateRect(window, nullptr);
        return true;

    case WM_SETTINGCHANGE:
        if (wParam == SETTINGCHANGE_RESET) {
            // The size is updated before the events are queued, and the repaint is posted last so
            // that it follows the reset and the size change.
            myScreenWidth = GetSystemMetrics(SM_CXSCREEN);
            myScreenHeight = GetSystemMetrics(SM_CYSCREEN);
            myQueue.post(EventId_DisplayReset, 0, 0);
            myQueue.post(EventId_ScreenSizeChanged, 0, 0);
            myQueue.post(EventId_Repaint, 0, 0);
        }
        return false;

    case WM_WINDOWPOSCHANGED: {
        RECT rect = {};
        if (GetWindowRect(window, &rect)) {
            myScreenWidth = rect.right - rect.left;
            myScreenHeight = rect.bottom - rect.top;
        }
        InvalidateRect(window, nullptr, FALSE);
        // Skipping the default handling also means that no WM_SIZE or WM_MOVE follows.
        return true;
    }

    case WM_KEYDOWN:
        // Auto-repeat messages have the bit set and are dropped, so holding a key posts one
        // key-down.
        if ((lParam & kPreviousKeyState) == 0) {
            const int32_t code = mapKey(static_cast<uint16_t>(wParam & 0xFFFFu));
            if (code != 0) {
                myQueue.post(EventId_KeyDown, code, 0);
            }
        }
        return true;

    case WM_KEYUP:
        if ((lParam & kPreviousKeyState) != 0) {
            const int32_t code = mapKey(static_cast<uint16_t>(wParam & 0xFFFFu));
            if (code != 0) {
                myQueue.post(EventId_KeyUp, code, 0);
            }
        }
        return true;

    case WM_TIMER:
        // A timer message left over from before stopTimer is ignored, so a paused game gets no
        // tick.
        if (myTimerRunning) {
            pumpEvents();
            startTimer();
        }
        return true;

    case WM_HSCROLL:
    case WM_VSCROLL: InvalidateRect(window, nullptr, FALSE); return true;

    case WM_MOUSEMOVE: {
        // A mask of the buttons held, unlike the button messages below, which post an index.
        int32_t buttons = 0;
        if ((wParam & MK_LBUTTON) != 0) {
            buttons |= 1;
        }
        if ((wParam & MK_RBUTTON) != 0) {
            buttons |= 2;
        }
        if ((wParam & MK_MBUTTON) != 0) {
            buttons |= 4;
        }
        myQueue.post(EventId_PointerMove, buttons, packedPosition());
        return false;
    }

    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
        // Three messages per button, in the order down, up, double click.
        static const uint32_t kEvents[3] = {EventId_PointerDown, EventId_PointerUp, EventId_PointerDoubleClick};
        // The nine codes are consecutive, by button left, right, middle. WM_RBUTTONUP has offset
        // 4: 4 % 3 = 1 selects the up event and 4 / 3 = 1 the right button.
        const uint32_t offset = message - WM_LBUTTONDOWN;
        myQueue.post(kEvents[offset % 3], static_cast<int32_t>(offset / 3), packedPosition());
        return false;
    }

    default: return false;
    }
}
