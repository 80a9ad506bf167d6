// What the primary surface holds is what the SDL window shows, pixel for pixel at scale 1 and
// scale 2, through our shared images and through SDL's window surface, on an X server of 24 bits
// and of 16 (the suite runs once on each): read back from the server by ImageMagick's import.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ostream>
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

// Fills the surface's pixels with pattern(x + shift, y) in rows [top, bottom), through a lock.
void paint(IDirectDrawSurface* surface, int32_t top, int32_t bottom, int32_t shift)
{
    DDSURFACEDESC locked = {};
    locked.dwSize = 108;
    ASSERT_EQ(surface->Lock(nullptr, &locked, DDLOCK_WAITNOTBUSY, nullptr), DD_OK);
    for (int32_t y = top; y < bottom; ++y) {
        uint8_t* row = static_cast<uint8_t*>(locked.lpSurface) + static_cast<size_t>(y) * locked.lPitch;
        for (int32_t x = 0; x < static_cast<int32_t>(locked.dwWidth); ++x) {
            const uint16_t p = patternAt(x + shift, y);
            std::memcpy(row + 2 * x, &p, 2);
        }
    }
    ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
}

// The window's size and layout for a scale, and whether its frames go through our own shared
// images or SDL's window surface.
struct PresentCase {
    int32_t myScale;
    bool mySharedMemory;
};

void PrintTo(const PresentCase& c, std::ostream* out)
{
    *out << "scale " << c.myScale << (c.mySharedMemory ? ", shared images" : ", SDL's surface");
}

class SdlPresentTest : public ::testing::TestWithParam<PresentCase> {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display";
        if (std::system("command -v xdotool >/dev/null 2>&1 && command -v import >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "no xdotool or import";
        CeConfig config;
        config.myBackend = CeBackend_Sdl;
        config.myScale = GetParam().myScale;
        config.myX11SharedMemory = GetParam().mySharedMemory;
        config.myScreenWidth = Width;
        config.myScreenHeight = Height;
        if (!ceInitialize(config))
            GTEST_SKIP() << "SDL cannot open a window here";
        WNDCLASSW wc = {};
        wc.lpfnWndProc = paintlessWindowProc;
        wc.lpszClassName = u"quorvel";
        ASSERT_NE(RegisterClassW(&wc), 0);
        myWindow = CreateWindowExW(0, u"quorvel", u"quorvel", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, Width, Height,
                                   nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(myWindow, nullptr);
        ShowWindow(myWindow, SW_SHOW);
        pumpMessagesFor(200);
        int32_t windowW = 0, windowH = 0;
        ASSERT_TRUE(ceSdlWindowFormat(myBits, windowW, windowH));
        EXPECT_EQ(windowW, Width * GetParam().myScale);
        EXPECT_EQ(windowH, Height * GetParam().myScale);
        ASSERT_NO_FATAL_FAILURE(createPrimary(myWindow, &myDraw, &myPrimary));
    }
    void TearDown() override
    {
        if (myBack != nullptr)
            myBack->Release();
        if (myPrimary != nullptr)
            myPrimary->Release();
        if (myDraw != nullptr)
            myDraw->Release();
        ceShutdown();
    }

    void makeBack()
    {
        DDSURFACEDESC back = {};
        back.dwSize = 108;
        back.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
        back.ddsCaps.dwCaps = DDSCAPS_SYSTEMMEMORY;
        back.dwWidth = Width;
        back.dwHeight = Height;
        DDSURFACEDESC primary = {};
        primary.dwSize = 108;
        ASSERT_EQ(myPrimary->GetSurfaceDesc(&primary), DD_OK);
        back.ddpfPixelFormat = primary.ddpfPixelFormat;
        ASSERT_EQ(myDraw->CreateSurface(&back, &myBack, nullptr), DD_OK);
    }

    // Waits (bounded) until the window shows shiftOf(y)'s pattern row by row, every pixel a
    // scale x scale block; fails with the first wrong pixel.
    template <typename ShiftOf>
    void expectWindowShows(ShiftOf shiftOf)
    {
        const int32_t scale = GetParam().myScale;
        std::vector<uint8_t> rgb;
        uint32_t width = 0, height = 0;
        int32_t wrong = 0;
        std::string first;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(QV_PRESENT_WAIT);
        do {
            pumpMessagesFor(100);
            if (!readWindowPixels("quorvel", rgb, width, height) || width != static_cast<uint32_t>(Width * scale) ||
                height != static_cast<uint32_t>(Height * scale))
                continue;
            wrong = 0;
            first.clear();
            for (uint32_t y = 0; y < height; ++y) {
                for (uint32_t x = 0; x < width; ++x) {
                    const int32_t sy = static_cast<int32_t>(y) / scale;
                    const uint16_t p = patternAt(static_cast<int32_t>(x) / scale + shiftOf(sy), sy);
                    const uint8_t* shown = &rgb[(static_cast<size_t>(y) * width + x) * 3];
                    if (!near(p >> 11, 5, shown[0]) || !near((p >> 5) & 0x3F, 6, shown[1]) ||
                        !near(p & 0x1F, 5, shown[2])) {
                        if (wrong++ == 0)
                            first = std::to_string(x) + "," + std::to_string(y) + " (" + std::to_string(p) +
                                    " shown as " + std::to_string(shown[0]) + " " + std::to_string(shown[1]) + " " +
                                    std::to_string(shown[2]) + ")";
                    }
                }
            }
        } while (wrong != 0 && std::chrono::steady_clock::now() < deadline);
        ASSERT_EQ(width, static_cast<uint32_t>(Width * scale));
        ASSERT_EQ(height, static_cast<uint32_t>(Height * scale));
        EXPECT_EQ(wrong, 0) << "first wrong window pixel at " << first << ", window " << myBits << " bits";
    }

    static constexpr int32_t Width = 120;
    static constexpr int32_t Height = 100;
    HWND myWindow = nullptr;
    int32_t myBits = 0;
    IDirectDraw* myDraw = nullptr;
    IDirectDrawSurface* myPrimary = nullptr;
    IDirectDrawSurface* myBack = nullptr;
};

TEST_P(SdlPresentTest, TheWindowShowsThePrimaryPixelForPixel)
{
    ASSERT_NO_FATAL_FAILURE(paint(myPrimary, 0, Height, 0));  // shown at the unlock
    expectWindowShows([](int32_t) { return 0; });
}

// Frames that change a few rows each, blitted from a back surface as the game does: only those
// rows are sent, and the window ends with every change of every frame; after the window is
// hidden and shown again it still shows the last frame, with no new present.
TEST_P(SdlPresentTest, RowsChangedFrameByFrameAllReachTheWindowAndStayAfterAnExpose)
{
    ASSERT_NO_FATAL_FAILURE(makeBack());
    ASSERT_NO_FATAL_FAILURE(paint(myBack, 0, Height, 0));
    ASSERT_EQ(myPrimary->Blt(nullptr, myBack, nullptr, DDBLT_WAITNOTBUSY, nullptr), DD_OK);
    // Each frame shifts one band's pattern; bands overlap, and one frame changes nothing.
    const int32_t bands[][2] = {{10, 20}, {15, 40}, {0, 0}, {60, 61}, {90, 100}, {12, 14}};
    int32_t shift[Height] = {};
    for (const auto& band : bands) {
        ASSERT_NO_FATAL_FAILURE(paint(myBack, band[0], band[1], band[0] + 7));
        for (int32_t y = band[0]; y < band[1]; ++y)
            shift[y] = band[0] + 7;
        ASSERT_EQ(myPrimary->Blt(nullptr, myBack, nullptr, DDBLT_WAITNOTBUSY, nullptr), DD_OK);
        pumpMessagesFor(20);
    }
    expectWindowShows([&](int32_t y) { return shift[y]; });
    ShowWindow(myWindow, SW_HIDE);
    pumpMessagesFor(200);
    ShowWindow(myWindow, SW_SHOW);
    expectWindowShows([&](int32_t y) { return shift[y]; });
}

INSTANTIATE_TEST_SUITE_P(Windows, SdlPresentTest,
                         ::testing::Values(PresentCase{1, true}, PresentCase{2, true}, PresentCase{1, false},
                                           PresentCase{2, false}),
                         [](const ::testing::TestParamInfo<PresentCase>& info) {
                             return "Scale" + std::to_string(info.param.myScale) +
                                    (info.param.mySharedMemory ? "SharedImages" : "SdlSurface");
                         });

}  // namespace
