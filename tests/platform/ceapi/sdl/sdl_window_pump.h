// A window procedure that only validates its paint and a message pump that runs for a while: what
// the SDL window's tests and its benchmark need of a window (no test framework here).
#pragma once

#include "platform/ceapi/ceWindow.h"

#include <chrono>
#include <thread>

inline LRESULT paintlessWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        ValidateRect(window, nullptr);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Dispatches every message that arrives for that many milliseconds.
inline void pumpMessagesFor(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    MSG m;
    while (std::chrono::steady_clock::now() < end) {
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&m);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
