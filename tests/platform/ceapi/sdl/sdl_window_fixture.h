// What the tests of the SDL backend's window share: the window procedure and pump of
// sdl_window_pump.h, and the DirectDraw primary surface of a window.
#pragma once

#include "platform/ceapi/ceDDraw.h"
#include "tests/platform/ceapi/sdl/sdl_window_pump.h"

#include <gtest/gtest.h>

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
