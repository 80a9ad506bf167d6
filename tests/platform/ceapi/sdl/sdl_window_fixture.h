// What the tests of the SDL backend's window share: a window procedure that only validates its
// paint, a message pump that runs for a while, and the DirectDraw primary surface of a window.
#pragma once

#include "platform/ceapi/ceDDraw.h"
#include "platform/ceapi/ceWindow.h"

#include <gtest/gtest.h>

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

// DirectDraw on the window and its primary surface (use with ASSERT_NO_FATAL_FAILURE).
inline void createPrimary(HWND window, IDirectDraw** draw, IDirectDrawSurface** primary)
{
    ASSERT_EQ(DirectDrawCreate(nullptr, draw, nullptr), DD_OK);
    ASSERT_EQ((*draw)->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
    DDSURFACEDESC desc = {};
    desc.dwSize = 108;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    ASSERT_EQ((*draw)->CreateSurface(&desc, primary, nullptr), DD_OK);
}
