// The display service on the SDL backend: a frame of known colours drawn at half size, copied
// doubled by the graphics context onto the display surface and presented appears in the window
// (scaled twice by the substitute), read back from the X server with ImageMagick's import.
#include "tests/platform/wince/display_fixture.h"

#include "draw2d/SoftwareGraphicsContext.h"
#include "platform/ceapi/ceTime.h"
#include "platform/ceapi/ceWindow.h"
#include "surface/Surface.h"
#include "tests/platform/ceapi/sdl/sdl_window_fixture.h"
#include "tests/support/WindowShot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace displaytest;

constexpr int32_t kWidth = 48;
constexpr int32_t kHeight = 32;
constexpr int32_t kScale = 2;
constexpr int32_t kFrameWidth = kWidth / 2;
constexpr int32_t kFrameHeight = kHeight / 2;

// Pure colours, so the 16-bit to 24-bit widening cannot blur the comparison.
const uint16_t kColors[5] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000};

uint16_t frameColor(int32_t x, int32_t y) { return kColors[(x / 3 + y) % 5]; }

TEST(DisplaySdlShot, DoubledFrameAppearsInTheWindow)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    if (std::system("command -v import >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no import";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no xdotool";
    CeConfig config;
    config.myBackend = CeBackend_Sdl;
    config.myScale = kScale;
    config.myScreenWidth = kWidth;
    config.myScreenHeight = kHeight;
    config.myBackPitchPadding = 6;
    if (!ceInitialize(config))
        GTEST_SKIP() << "SDL cannot open a window here";
    ASSERT_TRUE(startPlatformLowArena());
    {
        TestRoot root;
        WNDCLASSW wc = {};
        wc.lpfnWndProc = paintlessWindowProc;
        wc.lpszClassName = u"quorvel";
        ASSERT_NE(RegisterClassW(&wc), 0);
        HWND window = CreateWindowExW(0, u"quorvel", u"quorvel", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, kWidth,
                                      kHeight, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOW);
        pumpMessagesFor(200);

        WinCEDisplay* display = newWinCEDisplay();
        ASSERT_NE(display, nullptr);
        ASSERT_EQ(initDisplay(display), 1);
        std::unique_ptr<SoftwareGraphicsContext> gc(new SoftwareGraphicsContext());
        ASSERT_TRUE(gc->init());

        std::unique_ptr<Surface> frame(static_cast<Surface*>(createSurfaceObject(SurfaceBackend_Software, false, 1)));
        ASSERT_NE(frame, nullptr);
        const SurfaceAttribute list[] = {{SurfaceAttr_Width, kFrameWidth}, {SurfaceAttr_Height, kFrameHeight}, {0, 0}};
        ASSERT_TRUE(frame->create(list));
        void* data = nullptr;
        int32_t pitch = 0;
        frame->lock(&data, &pitch, 0, nullptr);
        ASSERT_NE(data, nullptr);
        for (int32_t y = 0; y < kFrameHeight; ++y) {
            for (int32_t x = 0; x < kFrameWidth; ++x) {
                storePixel(static_cast<uint8_t*>(data) + static_cast<intptr_t>(y) * pitch, x, frameColor(x, y));
            }
        }
        frame->unlock(0);

        frame->makeCurrent();
        Surface* screenSurface = displayState(display).myDisplaySurface;
        ASSERT_NE(screenSurface, nullptr);
        screenSurface->makeCurrent();
        gc->blitDoubled(frame.get());
        presentDisplay(display);

        // On a loaded machine the window may be mapped and drawn late: read it back until it has
        // its size and its first and last blocks show, or 60 seconds pass.
        std::vector<uint8_t> rgb;
        uint32_t width = 0, height = 0;
        auto matches = [&](int32_t wx, int32_t wy) {
            const uint16_t c = frameColor(wx / (2 * kScale), wy / (2 * kScale));
            const uint8_t* p = &rgb[(static_cast<size_t>(wy) * width + static_cast<size_t>(wx)) * 3];
            return (p[0] > 127) == ((c & 0xF800) != 0) && (p[1] > 127) == ((c & 0x07E0) != 0) &&
                   (p[2] > 127) == ((c & 0x001F) != 0);
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool shown = false;
        do {
            pumpMessagesFor(100);
            shown = readWindowPixels("quorvel", rgb, width, height) && width == uint32_t(kWidth * kScale) &&
                    height == uint32_t(kHeight * kScale) && matches(0, 0) &&
                    matches(kWidth * kScale - 1, kHeight * kScale - 1);
        } while (!shown && std::chrono::steady_clock::now() < deadline);
        ASSERT_EQ(width, uint32_t(kWidth * kScale));
        ASSERT_EQ(height, uint32_t(kHeight * kScale));

        // Every window pixel shows the frame pixel at a quarter of its position (doubled by the
        // copy, doubled again by the window's scale).
        const int32_t block = 2 * kScale;
        for (int32_t wy = 0; wy < kHeight * kScale; ++wy) {
            for (int32_t wx = 0; wx < kWidth * kScale; ++wx) {
                const uint16_t c = frameColor(wx / block, wy / block);
                const uint8_t* p = &rgb[(static_cast<size_t>(wy) * width + static_cast<size_t>(wx)) * 3];
                const bool r = (c & 0xF800) != 0, g = (c & 0x07E0) != 0, b = (c & 0x001F) != 0;
                ASSERT_EQ(p[0] > 127, r) << wx << "," << wy;
                ASSERT_EQ(p[1] > 127, g) << wx << "," << wy;
                ASSERT_EQ(p[2] > 127, b) << wx << "," << wy;
            }
        }

        gc.reset();
        frame.reset();
        deleteWinCEDisplay(display);
        DestroyWindow(window);
    }
    stopPlatformLowArena();
    ceShutdown();
}

}  // namespace
