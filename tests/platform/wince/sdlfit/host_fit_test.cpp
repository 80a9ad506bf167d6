// The SDL window on a 1024x768 desktop: the whole window lies on the screen at the largest scale
// that fits, a configured scale that does not fit is lowered with a line on stderr, and a real
// click (xdotool) on the window's bottom-right corner, where the right soft key sits, reaches the
// stub game root as the screen's bottom-right pixel.
#include "../host_stub_root.h"

#include "core/runtime/EventMessage.h"
#include "platform/ceapi/ceSystem.h"
#include "platform/wince/WinMain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>

namespace {

constexpr int32_t kDesktopWidth = 1024;
constexpr int32_t kDesktopHeight = 768;

struct FitCase {
    int32_t myScreenWidth;
    int32_t myScreenHeight;
    int32_t myConfiguredScale;  // 0: none
    int32_t myExpectedScale;
    bool myLowered;
};

struct FitRun {
    int myCode = -1;
    std::map<std::string, int32_t> myGeometry;  // X, Y, WIDTH, HEIGHT of the window
    std::vector<StubCall> myPresses;
    std::string myStderr;
};

// Runs the program entry on the SDL backend; once it ticks, xdotool reads the window's geometry
// and clicks two pixels inside its bottom-right corner. Ends when the press arrived or 60 s pass.
FitRun runCase(const FitCase& c)
{
    FitRun run;
    CeConfig config;
    config.myBackend = CeBackend_Sdl;
    config.myScreenWidth = c.myScreenWidth;
    config.myScreenHeight = c.myScreenHeight;
    config.myScale = c.myConfiguredScale;
    if (!ceInitialize(config)) {
        return run;
    }
    StubRecorder recorder;
    stubRecorder() = &recorder;
    setGameRootFactory(StubRoot::create);
    const std::string shape = "/tmp/quorvel-fit-" + std::to_string(getpid()) + ".txt";
    std::thread helper;
    std::atomic<bool> helperDone(false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    recorder.myOnTick = [&] {
        if (!helper.joinable()) {
            helper = std::thread([&] {
                // On a loaded machine a search can stall on a window mapped while it looks: each
                // attempt is cut off after 5 seconds and tried again for up to 40 seconds.
                const std::string find = "timeout 5 xdotool search --sync --onlyvisible --name '^quorvel$' ";
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(40);
                bool found = false;
                do {
                    found = std::system((find + "getwindowgeometry --shell %1 > " + shape).c_str()) == 0;
                } while (!found && std::chrono::steady_clock::now() < giveUp);
                if (found) {
                    std::ifstream in(shape);
                    std::string line;
                    std::map<std::string, int32_t> geometry;
                    while (std::getline(in, line)) {
                        const size_t equals = line.find('=');
                        if (equals != std::string::npos) {
                            geometry[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
                        }
                    }
                    const std::string x = std::to_string(geometry["WIDTH"] - 2);
                    const std::string y = std::to_string(geometry["HEIGHT"] - 2);
                    std::system((find + "mousemove --window %1 " + x + " " + y + " click 1 >/dev/null 2>&1").c_str());
                    run.myGeometry = geometry;
                }
                helperDone = true;
            });
        }
        if ((helperDone && !recorder.eventsWithId(EventId_PointerUp).empty()) ||
            std::chrono::steady_clock::now() > deadline) {
            platformServices()->quit(0);
        }
    };
    testing::internal::CaptureStderr();
    WCHAR commandLine[] = u"";
    run.myCode = WinMain(reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000)), nullptr, commandLine, SW_SHOW);
    run.myStderr = testing::internal::GetCapturedStderr();
    if (helper.joinable()) {
        helper.join();
    }
    ceShutdown();
    run.myPresses = recorder.eventsWithId(EventId_PointerDown);
    setGameRootFactory(nullptr);
    stubRecorder() = nullptr;
    std::remove(shape.c_str());
    return run;
}

TEST(SdlFitTest, TheWindowFitsTheDesktopAndItsCornerMapsExactly)
{
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no display";
    }
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no xdotool";
    }
    const FitCase cases[] = {
        {480, 640, 0, 1, false},                                                    // twice 640 is more than 768
        {480, 640, 2, 1, true},  {640, 480, 0, 1, false}, {240, 320, 0, 2, false},  // three times 320 is more than 768
        {240, 320, 3, 2, true},  {240, 320, 1, 1, false},                           // a scale that fits is kept
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.myScreenWidth) + "x" + std::to_string(c.myScreenHeight) + " scale " +
                     std::to_string(c.myConfiguredScale));
        const FitRun run = runCase(c);
        ASSERT_EQ(run.myCode, 0);
        std::map<std::string, int32_t> g = run.myGeometry;
        ASSERT_EQ(g.count("WIDTH"), 1u) << "xdotool found no window";
        EXPECT_EQ(g["WIDTH"], c.myScreenWidth * c.myExpectedScale);
        EXPECT_EQ(g["HEIGHT"], c.myScreenHeight * c.myExpectedScale);
        EXPECT_GE(g["X"], 0);
        EXPECT_GE(g["Y"], 0);
        EXPECT_LE(g["X"] + g["WIDTH"], kDesktopWidth);
        EXPECT_LE(g["Y"] + g["HEIGHT"], kDesktopHeight);
        EXPECT_EQ(run.myStderr.find("does not fit") != std::string::npos, c.myLowered) << run.myStderr;
        // Two window pixels inside the corner, divided by the scale: the pixel the press names.
        ASSERT_EQ(run.myPresses.size(), 1u);
        const int32_t x = (c.myScreenWidth * c.myExpectedScale - 2) / c.myExpectedScale;
        const int32_t y = (c.myScreenHeight * c.myExpectedScale - 2) / c.myExpectedScale;
        EXPECT_EQ(run.myPresses[0].myB, (y << 16) | x);
    }
}

}  // namespace
