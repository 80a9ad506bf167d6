// Shared fixture of the display and DirectDraw tests: a headless substitute with a small screen
// and padded system-memory rows (so no code may assume packed rows), the low arena as the
// platform installs it, a test root with its service map and event table, and helpers to read
// the screen and to write and read pixels of a locked surface.
#pragma once

#include "platform/ceapi/ceDDraw.h"
#include "platform/ceapi/ceSystem.h"
#include "surface/PixelFormat.h"
#include "platform/wince/PlatformArena.h"
#include "tests/support/TestRoot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

class Surface;
class WinCEDisplay;

namespace displaytest {

// A new display service, initialised (null when that fails), and its deletion; kept out of line
// so that tests of the surface side need not see the renderer's device headers.
WinCEDisplay* startWinCEDisplay();
void deleteWinCEDisplay(WinCEDisplay* display);

// What a test of the surface side reads of the display service.
struct DisplayState {
    bool myInitialised;
    bool myListener;
    bool myDirectDraw;
    bool myNativeDevice;
    Surface* myDisplaySurface;
    Surface* myServiceTarget;  // the surface behind the service's render target
    Surface* myDeviceTarget;   // the surface behind the DirectDraw device's render target
    TeskFormat myPixelFormat;
};
WinCEDisplay* newWinCEDisplay();
int32_t initDisplay(WinCEDisplay* display);
void shutdownDisplay(WinCEDisplay* display);
void presentDisplay(WinCEDisplay* display);
DisplayState displayState(WinCEDisplay* display);

constexpr int32_t kScreenWidth = 40;
constexpr int32_t kScreenHeight = 30;
constexpr int32_t kPitchPadding = 14;

// A surface-pattern pixel that differs between neighbours and rows.
inline uint16_t patternPixel(int32_t x, int32_t y)
{
    return static_cast<uint16_t>((x * 0x0841 + y * 0x2113 + 0x1234) & 0xFFFF);
}

inline uint16_t loadPixel(const void* row, int32_t x)
{
    uint16_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(row) + static_cast<size_t>(x) * 2, 2);
    return v;
}

inline void storePixel(void* row, int32_t x, uint16_t v)
{
    std::memcpy(static_cast<uint8_t*>(row) + static_cast<size_t>(x) * 2, &v, 2);
}

class DisplayFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ceShutdown();
        CeConfig config;
        config.myScreenWidth = kScreenWidth;
        config.myScreenHeight = kScreenHeight;
        config.myBackPitchPadding = kPitchPadding;
        ASSERT_TRUE(ceInitialize(config));
        ASSERT_TRUE(startPlatformLowArena());
        myRoot.reset(new TestRoot());
    }

    void TearDown() override
    {
        myRoot.reset();
        stopPlatformLowArena();
        ceShutdown();
    }

    // The screen as the substitute shows it, rows packed.
    std::vector<uint16_t> screen()
    {
        std::vector<uint16_t> pixels;
        int32_t w = 0;
        int32_t h = 0;
        EXPECT_TRUE(ceHeadlessScreen(pixels, w, h));
        EXPECT_EQ(w, kScreenWidth);
        EXPECT_EQ(h, kScreenHeight);
        return pixels;
    }

    std::unique_ptr<TestRoot> myRoot;
};

// The fixture with a display service started on it.
class StartedDisplayFixture : public DisplayFixture {
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        myDisplay = startWinCEDisplay();
        ASSERT_NE(myDisplay, nullptr);
    }

    void TearDown() override
    {
        deleteWinCEDisplay(myDisplay);
        DisplayFixture::TearDown();
    }

    WinCEDisplay* myDisplay = nullptr;
};

}  // namespace displaytest
