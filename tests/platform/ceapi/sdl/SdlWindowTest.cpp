// The SDL backend with real X events: keys and clicks sent through the X server by xdotool
// must arrive as the handset's messages.
#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/ceapi/ceapi.h"
#include "platform/ceapi/ceDDraw.h"
#include "platform/ceapi/ceWave.h"
#include "platform/ceapi/ceWindow.h"
#include "tests/platform/ceapi/sdl/sdl_window_fixture.h"
#include "tests/support/WindowShot.h"

namespace {

std::vector<MSG> gSeen;

LRESULT record(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    gSeen.push_back(MSG{window, message, wParam, lParam, 0, {0, 0}});
    if (message == WM_PAINT) {
        ValidateRect(window, nullptr);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class SdlWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display";
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "no xdotool";
        CeConfig config;
        config.myBackend = CeBackend_Sdl;
        config.myScale = 2;
        config.myScreenWidth = 240;
        config.myScreenHeight = 320;
        if (!ceInitialize(config))
            GTEST_SKIP() << "SDL cannot open a window here";
        WNDCLASSW wc = {};
        wc.lpfnWndProc = record;
        wc.lpszClassName = u"quorvel";
        ASSERT_NE(RegisterClassW(&wc), 0);
        myWindow = CreateWindowExW(WS_EX_NODRAG, u"quorvel", u"quorvel", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, 240,
                                   320, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(myWindow, nullptr);
        ShowWindow(myWindow, SW_SHOW);
        pumpFor(300);
        gSeen.clear();
    }
    void TearDown() override { ceShutdown(); }

    void pumpFor(int milliseconds) { pumpMessagesFor(milliseconds); }
    // Pumps until a message of this kind arrives or two seconds pass.
    const MSG* waitFor(UINT message)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (;;) {
            for (const MSG& m : gSeen) {
                if (m.message == message)
                    return &m;
            }
            if (std::chrono::steady_clock::now() >= deadline)
                return nullptr;
            pumpFor(50);
        }
    }
    // Runs xdotool on the window (focused first when asked) while this thread keeps pumping
    // messages; an attempt that stalls (a loaded machine maps or focuses the window late) is cut off
    // after 5 seconds and tried again until 30 seconds have passed. The last attempt's output is
    // kept for the failure message.
    bool xdotool(const std::string& commands, bool focus = true)
    {
        const std::string output =
            "/tmp/ceapi-sdl-xdotool-" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".txt";
        const std::string line = "timeout 5 xdotool search --sync --onlyvisible --name '^quorvel$' " +
                                 std::string(focus ? "windowfocus --sync " : "") + commands + " >" + output + " 2>&1";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool ok = false;
        do {
            std::future<bool> done =
                std::async(std::launch::async, [&line]() { return std::system(line.c_str()) == 0; });
            while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
                pumpFor(10);
            ok = done.get();
        } while (!ok && std::chrono::steady_clock::now() < deadline);
        std::ifstream in(output);
        myXdotoolOutput.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::remove(output.c_str());
        return ok;
    }

    std::string myXdotoolOutput;
    HWND myWindow = nullptr;
};

TEST_F(SdlWindowTest, RealKeysArriveAsVirtualKeys)
{
    const struct {
        const char* xName;
        UINT virtualKey;
    } keys[] = {{"F1", VK_F1}, {"Up", VK_UP}, {"Return", VK_RETURN}, {"5", '5'}, {"t", 'T'}};
    for (const auto& key : keys) {
        SCOPED_TRACE(key.xName);
        gSeen.clear();
        ASSERT_TRUE(xdotool(std::string("key ") + key.xName)) << myXdotoolOutput;
        const MSG* down = waitFor(WM_KEYDOWN);
        ASSERT_NE(down, nullptr);
        EXPECT_EQ(down->wParam, key.virtualKey);
        EXPECT_EQ(down->lParam & (LPARAM(1) << 30), 0);
        const MSG* up = waitFor(WM_KEYUP);
        ASSERT_NE(up, nullptr);
        EXPECT_EQ(up->wParam, key.virtualKey);
    }
}

TEST_F(SdlWindowTest, ClicksArriveInScreenPixels)
{
    // A click needs no focus: the server sends it to the window under the pointer.
    ASSERT_TRUE(xdotool("mousemove --window %1 60 100 click 1", false)) << myXdotoolOutput;
    const MSG* down = waitFor(WM_LBUTTONDOWN);
    ASSERT_NE(down, nullptr);
    // The window shows the screen at twice its size.
    EXPECT_EQ(down->lParam, static_cast<LPARAM>(50 << 16 | 30));
    EXPECT_NE(waitFor(WM_LBUTTONUP), nullptr);
}

TEST_F(SdlWindowTest, LosingAndRegainingFocusDeactivatesAndActivates)
{
    ASSERT_TRUE(xdotool("windowunmap --sync %1")) << myXdotoolOutput;
    const MSG* lost = waitFor(WM_KILLFOCUS);
    ASSERT_NE(lost, nullptr);
    ASSERT_NE(waitFor(WM_ACTIVATE), nullptr);
    EXPECT_EQ(waitFor(WM_ACTIVATE)->wParam, WA_INACTIVE);
    gSeen.clear();
    ASSERT_EQ(std::system("timeout 20 xdotool search --name '^quorvel$' windowmap --sync windowfocus --sync "
                          ">/dev/null 2>&1"),
              0);
    ASSERT_NE(waitFor(WM_SETFOCUS), nullptr);
    EXPECT_EQ(waitFor(WM_ACTIVATE)->wParam, WA_ACTIVE);
}

std::atomic<int> gDone(0);
void onWave(HWAVEOUT, UINT message, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    if (message == WOM_DONE)
        ++gDone;
}

// With or without a sound device, a written buffer finishes in about its own length.
TEST_F(SdlWindowTest, WaveOutPlaysInRealTime)
{
    std::vector<int16_t> tone(400);  // 50 ms
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>((i / 10) % 2 ? 3000 : -3000);
    WAVEHDR header = {reinterpret_cast<char*>(tone.data()), 800, 0, 0, 0, 0, nullptr, 0};
    const WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    HWAVEOUT device = nullptr;
    gDone = 0;
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(onWave), 0, CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutPrepareHeader(device, &header, sizeof(header)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(device, &header, sizeof(header)), MMSYSERR_NOERROR);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (gDone.load() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(gDone.load(), 1);
    EXPECT_EQ(waveOutUnprepareHeader(device, &header, sizeof(header)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

// Where no sound device opens, the first device a program opens says so in one line and plays
// silent (in real time, as above), and ALSA's own error messages stay off the terminal.
TEST_F(SdlWindowTest, WithoutASoundDeviceOneLineSaysSo)
{
    std::vector<int16_t> tone(80);
    WAVEHDR header = {reinterpret_cast<char*>(tone.data()), 160, 0, 0, 0, 0, nullptr, 0};
    const WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    testing::internal::CaptureStderr();
    HWAVEOUT first = nullptr;
    HWAVEOUT second = nullptr;
    const MMRESULT opened = waveOutOpen(&first, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
    const MMRESULT openedAgain = waveOutOpen(&second, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
    waveOutPrepareHeader(first, &header, sizeof(header));
    waveOutWrite(first, &header, sizeof(header));
    pumpFor(100);
    waveOutReset(first);
    waveOutUnprepareHeader(first, &header, sizeof(header));
    waveOutClose(first);
    waveOutClose(second);
    ceShutdown();
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(opened, MMSYSERR_NOERROR);
    ASSERT_EQ(openedAgain, MMSYSERR_NOERROR);
    EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
    const size_t line = said.find("running silent");
    if (line == std::string::npos) {
        EXPECT_EQ(said, "");  // a device opened: nothing to say
    } else {
        EXPECT_EQ(said.find("running silent", line + 1), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
}

// A copy onto the primary surface appears in the window at twice its size: read back from the
// X server by ImageMagick's import.
TEST_F(SdlWindowTest, PrimarySurfaceIsShownScaled)
{
    if (std::system("command -v import >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no import";
    IDirectDraw* draw = nullptr;
    IDirectDrawSurface* primary = nullptr;
    ASSERT_NO_FATAL_FAILURE(createPrimary(myWindow, &draw, &primary));
    DDBLTFX fx = {28, 0, 0x001F, {0, 0}, {0, 0}};
    ASSERT_EQ(primary->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    RECT corner = {0, 0, 10, 10};
    fx.dwFillColor = 0xF800;
    ASSERT_EQ(primary->Blt(&corner, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    // On a loaded machine the window may be mapped and drawn late, and the X server answer slowly:
    // read it back until the picture is there or 60 seconds pass, then check the last picture read.
    std::vector<uint8_t> rgb;
    uint32_t width = 0, height = 0;
    auto at = [&](uint32_t x, uint32_t y) { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; };
    auto shown = [&]() {
        return width == 480 && height == 640 && at(19, 19)[0] == 255 && at(19, 19)[2] == 0 && at(20, 20)[0] == 0 &&
               at(20, 20)[2] == 255 && at(479, 639)[2] == 255;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
        pumpFor(100);
        readWindowPixels("quorvel", rgb, width, height);
    } while (!shown() && std::chrono::steady_clock::now() < deadline);
    ASSERT_EQ(width, 480u);
    ASSERT_EQ(height, 640u);
    EXPECT_EQ(at(19, 19)[0], 255);  // the red corner covers 20 by 20 window pixels
    EXPECT_EQ(at(19, 19)[2], 0);
    EXPECT_EQ(at(20, 20)[0], 0);
    EXPECT_EQ(at(20, 20)[2], 255);
    EXPECT_EQ(at(479, 639)[2], 255);
    primary->Release();
    draw->Release();
}

}  // namespace
