// What the primary surface holds is what the SDL window shows, pixel for pixel at scale 1 and
// scale 2, on an X server of 24 bits and of 16 (the suite runs once on each): read back from the
// server by ImageMagick's import.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/ceapi/ceDDraw.h"
#include "platform/ceapi/ceapi.h"
#include "tests/platform/ceapi/sdl/sdl_window_fixture.h"
#include "tests/support/WindowShot.h"

#ifndef QV_PRESENT_WAIT
#define QV_PRESENT_WAIT 60
#endif

namespace {

// Every channel value somewhere: x walks red and blue, y green, both mixed in.
uint16_t patternAt(int32_t x, int32_t y)
{
    return static_cast<uint16_t>((x * 0x0801 + y * 0x0020 + x * y * 3) & 0xFFFF);
}

// A channel as the server's read-back has it, in the channel's own bits: the window holds the top
// bits repeated, and import widens a 16-bit server's channels its own way (black comes back as
// 8), so one step of the channel apart at most.
bool near(uint32_t channelBits, int32_t bits, uint8_t shown)
{
    const int32_t most = (1 << bits) - 1;
    const int32_t back = (shown * most + 127) / 255;
    return back - static_cast<int32_t>(channelBits) <= 1 && static_cast<int32_t>(channelBits) - back <= 1;
}

class SdlPresentTest : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display";
        if (std::system("command -v xdotool >/dev/null 2>&1 && command -v import >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "no xdotool or import";
    }
    void TearDown() override { ceShutdown(); }
};

TEST_P(SdlPresentTest, TheWindowShowsThePrimaryPixelForPixel)
{
    const int32_t scale = GetParam();
    CeConfig config;
    config.myBackend = CeBackend_Sdl;
    config.myScale = scale;
    config.myScreenWidth = 120;
    config.myScreenHeight = 100;
    if (!ceInitialize(config))
        GTEST_SKIP() << "SDL cannot open a window here";
    WNDCLASSW wc = {};
    wc.lpfnWndProc = paintlessWindowProc;
    wc.lpszClassName = u"quorvel";
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND window = CreateWindowExW(0, u"quorvel", u"quorvel", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, 120, 100, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    pumpMessagesFor(200);
    int32_t bits = 0, windowW = 0, windowH = 0;
    ASSERT_TRUE(ceSdlWindowFormat(bits, windowW, windowH));
    EXPECT_EQ(windowW, 120 * scale);
    EXPECT_EQ(windowH, 100 * scale);

    IDirectDraw* draw = nullptr;
    IDirectDrawSurface* primary = nullptr;
    ASSERT_NO_FATAL_FAILURE(createPrimary(window, &draw, &primary));
    DDSURFACEDESC locked = {};
    locked.dwSize = 108;
    ASSERT_EQ(primary->Lock(nullptr, &locked, DDLOCK_WAITNOTBUSY, nullptr), DD_OK);
    for (int32_t y = 0; y < 100; ++y) {
        uint8_t* row = static_cast<uint8_t*>(locked.lpSurface) + static_cast<size_t>(y) * locked.lPitch;
        for (int32_t x = 0; x < 120; ++x) {
            const uint16_t p = patternAt(x, y);
            std::memcpy(row + 2 * x, &p, 2);
        }
    }
    ASSERT_EQ(primary->Unlock(nullptr), DD_OK);  // shown at the unlock

    std::vector<uint8_t> rgb;
    uint32_t width = 0, height = 0;
    int32_t wrong = 0;
    std::string first;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(QV_PRESENT_WAIT);
    do {
        pumpMessagesFor(100);
        if (!readWindowPixels("quorvel", rgb, width, height) || width != 120u * scale || height != 100u * scale)
            continue;
        wrong = 0;
        first.clear();
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                const uint16_t p = patternAt(static_cast<int32_t>(x) / scale, static_cast<int32_t>(y) / scale);
                const uint8_t* shown = &rgb[(static_cast<size_t>(y) * width + x) * 3];
                if (!near(p >> 11, 5, shown[0]) || !near((p >> 5) & 0x3F, 6, shown[1]) ||
                    !near(p & 0x1F, 5, shown[2])) {
                    if (wrong++ == 0)
                        first = std::to_string(x) + "," + std::to_string(y) + " (" + std::to_string(p) + " shown as " +
                                std::to_string(shown[0]) + " " + std::to_string(shown[1]) + " " +
                                std::to_string(shown[2]) + ")";
                }
            }
        }
    } while (wrong != 0 && std::chrono::steady_clock::now() < deadline);
    ASSERT_EQ(width, 120u * scale);
    ASSERT_EQ(height, 100u * scale);
    EXPECT_EQ(wrong, 0) << "first wrong window pixel at " << first << ", window " << bits << " bits";
    primary->Release();
    draw->Release();
}

INSTANTIATE_TEST_SUITE_P(Scales, SdlPresentTest, ::testing::Values(1, 2));

}  // namespace
