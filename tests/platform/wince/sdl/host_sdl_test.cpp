// The whole program entry on the SDL backend in a real (virtual) X server: keys and a click sent
// with xdotool reach the stub game root as mapped KeyDown, KeyUp and PointerDown events, and a
// quit from the game ends the run with Shutdown last.
#include "../host_stub_root.h"

#include "core/runtime/EventMessage.h"
#include "platform/ceapi/ceSystem.h"
#include "platform/ceapi/ceWave.h"
#include "platform/wince/WinMain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace {

// A directory name of its own per binary and run, so parallel builds do not share one.
std::string uniqueSuffix()
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return std::to_string(std::hash<std::string>()(self)) + "-" + std::to_string(now);
}

class SdlHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no display";
        }
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "no xdotool";
        }
        myDir = std::filesystem::temp_directory_path() / ("quorvel-sdl-host-" + uniqueSuffix());
        std::filesystem::create_directories(myDir);
        CeConfig config;
        config.myBackend = CeBackend_Sdl;
        config.myScreenWidth = 240;
        config.myScreenHeight = 320;
        config.myScale = 2;
        config.myInstanceDir = myDir.string();
        if (!ceInitialize(config)) {
            GTEST_SKIP() << "SDL cannot open a window here";
        }
        myStarted = true;
        stubRecorder() = &myRecorder;
        setGameRootFactory(StubRoot::create);
    }

    void TearDown() override
    {
        if (myXdotool.joinable()) {
            myXdotool.join();
        }
        if (myStarted) {
            ceShutdown();
        }
        stubRecorder() = nullptr;
        setGameRootFactory(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(myDir, ignored);
    }

    bool myStarted = false;
    std::filesystem::path myDir;
    StubRecorder myRecorder;
    std::thread myXdotool;
};

TEST_F(SdlHostTest, RealKeysAndClicksReachTheGameRootMapped)
{
    std::atomic<int> xdotoolStatus(-1);
    bool launched = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Game code runs only here, on the loop's thread; the helper thread only runs xdotool.
    myRecorder.myOnTick = [&] {
        if (!launched) {
            launched = true;
            myXdotool = std::thread([&xdotoolStatus] {
                xdotoolStatus = std::system(
                    "timeout 20 xdotool search --sync --name '^quorvel$' windowfocus --sync "
                    "key F1 Up 5 t mousemove --window %1 60 100 click 1 >/dev/null 2>&1");
            });
        }
        auto has = [this](uint32_t id, int32_t a, int32_t b) {
            for (const StubCall& call : myRecorder.events()) {
                if (call.myId == id && call.myA == a && (b < 0 || call.myB == b)) {
                    return true;
                }
            }
            return false;
        };
        const bool allSeen = has(EventId_KeyDown, KeyCode_Star, -1) && has(EventId_KeyUp, KeyCode_Star, -1) &&
                             has(EventId_PointerUp, 0, (50 << 16) | 30);
        if (allSeen || std::chrono::steady_clock::now() > deadline) {
            platformServices()->quit(0);
        }
    };

    WCHAR commandLine[] = u"";
    const int code =
        WinMain(reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000)), nullptr, commandLine, SW_SHOW);
    if (myXdotool.joinable()) {
        myXdotool.join();
    }
    ASSERT_EQ(code, 0);
    EXPECT_EQ(xdotoolStatus.load(), 0);

    std::vector<int32_t> downs;
    for (const StubCall& call : myRecorder.eventsWithId(EventId_KeyDown)) {
        downs.push_back(call.myA);
    }
    std::vector<int32_t> ups;
    for (const StubCall& call : myRecorder.eventsWithId(EventId_KeyUp)) {
        ups.push_back(call.myA);
    }
    const std::vector<int32_t> expected = {KeyCode_SoftLeft, KeyCode_Up, KeyCode_Num0 + 5, KeyCode_Star};
    EXPECT_EQ(downs, expected);
    EXPECT_EQ(ups, expected);

    // The window shows the screen at twice its size: (60, 100) is screen pixel (30, 50).
    const std::vector<StubCall> presses = myRecorder.eventsWithId(EventId_PointerDown);
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].myA, 0);
    EXPECT_EQ(presses[0].myB, (50 << 16) | 30);

    ASSERT_FALSE(myRecorder.eventsWithId(EventId_Start).empty());
    const std::vector<StubCall> events = myRecorder.events();
    EXPECT_EQ(events.back().myId, EventId_Shutdown);
    EXPECT_EQ(myRecorder.myCalls.back().myKind, StubCall::Destroyed);
}

// A sound device whose buffers take long to drain (as some sound servers' do) must not hold the
// program up: from the game's quit, the window leaves the screen and the whole run (sound and
// all) ends within a fraction of the drain that closing that device would wait for.
TEST_F(SdlHostTest, QuitEndsTheRunPromptlyWhileASoundPlays)
{
    ceShutdown();
    myStarted = false;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    CeConfig config;
    config.myBackend = CeBackend_Sdl;
    config.myScreenWidth = 240;
    config.myScreenHeight = 320;
    config.myInstanceDir = myDir.string();
    config.myAudioBufferSamples = 8192;  // closing it drains about two seconds
    ASSERT_TRUE(ceInitialize(config));
    myStarted = true;

    std::vector<int16_t> tone(8000 * 5);  // five seconds
    for (size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<int16_t>((i / 10) % 2 ? 3000 : -3000);
    }
    WAVEHDR header = {
        reinterpret_cast<char*>(tone.data()), static_cast<DWORD>(tone.size() * 2), 0, 0, 0, 0, nullptr, 0};
    HWAVEOUT device = nullptr;
    int32_t ticks = 0;
    std::chrono::steady_clock::time_point quitAt;
    myRecorder.myOnTick = [&] {
        ++ticks;
        if (ticks == 1) {
            const WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
            ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
            ASSERT_EQ(waveOutPrepareHeader(device, &header, sizeof(header)), MMSYSERR_NOERROR);
            ASSERT_EQ(waveOutWrite(device, &header, sizeof(header)), MMSYSERR_NOERROR);
        } else if (ticks == 10) {
            quitAt = std::chrono::steady_clock::now();
            platformServices()->quit(0);
        }
    };
    myRecorder.myOnEvent = [&](const StubCall& call) {
        // The game's own shutdown stops its sounds.
        if (call.myId == EventId_Shutdown && device != nullptr) {
            waveOutReset(device);
            waveOutUnprepareHeader(device, &header, sizeof(header));
            waveOutClose(device);
            device = nullptr;
        }
    };
    WCHAR commandLine[] = u"";
    const int code =
        WinMain(reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000)), nullptr, commandLine, SW_SHOW);
    const auto returned = std::chrono::steady_clock::now();
    // The window left the screen with the quit, before the substitute shuts down.
    const bool stillShown = std::system("xdotool search --onlyvisible --name '^quorvel$' >/dev/null 2>&1") == 0;
    const auto stopping = std::chrono::steady_clock::now();
    ceShutdown();
    myStarted = false;
    const auto took = (returned - quitAt) + (std::chrono::steady_clock::now() - stopping);
    EXPECT_FALSE(stillShown);
    unsetenv("SDL_AUDIODRIVER");
    ASSERT_EQ(code, 0);
    ASSERT_GE(ticks, 10);
    // The run itself waits at most 0.1 s for the device; the rest is slack for a loaded machine.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 600);
}

}  // namespace
