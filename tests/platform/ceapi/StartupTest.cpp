#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ceapi/ceHeadless.h"
#include "platform/ceapi/ceWindow.h"
#include "tests/platform/ceapi/CeTestEnv.h"

namespace {

// One row of the settings table. A null string means the variable is absent, and the expected
// fields after readable are compared only when readable is true.
struct EnvCase {
    const char* backend;
    const char* screen;
    const char* scale;
    bool readable;
    CeBackend expectedBackend;
    int32_t width;
    int32_t height;
    int32_t expectedScale;
};

class StartupTest : public CeTest {
protected:
    // Without this cleanup a screen size or time limit set by one test would still be in force for
    // tests that run later in the same process.
    void TearDown() override
    {
        for (const char* name : {"QUORVEL_BACKEND", "QUORVEL_SCREEN", "QUORVEL_SCALE", "QUORVEL_INSTANCE_DIR",
                                 "QUORVEL_HEADLESS_MS", "QUORVEL_HEADLESS_KEYS", "QUORVEL_X11_SHM"}) {
            unsetenv(name);
        }
        CeTest::TearDown();
    }
    // Null removes the variable instead of skipping it, so a row that wants the default is not
    // affected by what the previous row set.
    static void set(const char* name, const char* value)
    {
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
};

TEST_F(StartupTest, EnvironmentSettings)
{
    // The first row pins the defaults: headless, 480 by 640, scale 0. The refused rows spoil a
    // single setting and leave the other two unset, so the refusal can come only from that one. A
    // scale of "0" is refused when written out, although 0 is what an unset scale gives.
    const EnvCase cases[] = {
        {nullptr, nullptr, nullptr, true, CeBackend_Headless, 480, 640, 0},
        {"sdl", "800x480", "2", true, CeBackend_Sdl, 800, 480, 2},
        {"headless", "640x480", nullptr, true, CeBackend_Headless, 640, 480, 0},
        {"gdi", nullptr, nullptr, false, CeBackend_Headless, 0, 0, 0},
        {nullptr, "640", nullptr, false, CeBackend_Headless, 0, 0, 0},
        {nullptr, "640x48000", nullptr, false, CeBackend_Headless, 0, 0, 0},
        {nullptr, "x480", nullptr, false, CeBackend_Headless, 0, 0, 0},
        {nullptr, nullptr, "0", false, CeBackend_Headless, 0, 0, 0},
        {nullptr, nullptr, "3x", false, CeBackend_Headless, 0, 0, 0},
    };
    for (const EnvCase& c : cases) {
        SCOPED_TRACE(std::string(c.backend ? c.backend : "-") + " " + (c.screen ? c.screen : "-"));
        set("QUORVEL_BACKEND", c.backend);
        set("QUORVEL_SCREEN", c.screen);
        set("QUORVEL_SCALE", c.scale);
        CeConfig out;
        // No readable row expects 99, so finding it afterwards shows that a refused environment
        // left the output alone.
        out.myScale = 99;
        EXPECT_EQ(ceConfigFromEnvironment(CeConfig(), out), c.readable);
        if (!c.readable) {
            EXPECT_EQ(out.myScale, 99);  // untouched
            continue;
        }
        EXPECT_EQ(out.myBackend, c.expectedBackend);
        EXPECT_EQ(out.myScreenWidth, c.width);
        EXPECT_EQ(out.myScreenHeight, c.height);
        EXPECT_EQ(out.myScale, c.expectedScale);
        // Choosing SDL gives the single-instance check a directory.
        EXPECT_EQ(out.myInstanceDir.empty(), c.expectedBackend != CeBackend_Sdl);
    }
}

TEST_F(StartupTest, SharedImagesSetting)
{
    // An unset variable gives the same result as "1". The shared column of the two refused rows is
    // not compared.
    const struct {
        const char* value;
        bool readable;
        bool shared;
    } cases[] = {
        {nullptr, true, true}, {"1", true, true}, {"0", true, false}, {"2", false, false}, {"no", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "-");
        set("QUORVEL_X11_SHM", c.value);
        CeConfig out;
        out.myScale = 99;
        ASSERT_EQ(ceConfigFromEnvironment(CeConfig(), out), c.readable);
        if (c.readable)
            EXPECT_EQ(out.myX11SharedMemory, c.shared);
        else
            EXPECT_EQ(out.myScale, 99);  // untouched
    }
}

// fakeWinMain has no parameter for test data, so it leaves what it saw here for the test to check
// once ceRunWinMain has returned.
std::u16string gCommandLine;
int32_t gWidth = 0;

int fakeWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int show)
{
    EXPECT_NE(instance, nullptr);
    EXPECT_EQ(previous, nullptr);
    EXPECT_EQ(show, static_cast<int>(SW_SHOW));
    gCommandLine = commandLine;
    gWidth = GetSystemMetrics(SM_CXSCREEN);
    // A headless run ends by the time limit: the window closes, the loop ends.
    WNDCLASSW wc = {};
    // The lambda captures nothing, which is what lets it convert to a plain window procedure
    // pointer. The 4 posted here travels in WM_QUIT's wParam, becomes the return value below and
    // ends up as the exit code the test expects.
    wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_DESTROY)
            PostQuitMessage(4);
        return DefWindowProcW(w, m, wp, lp);
    };
    wc.lpszClassName = u"quorvel";
    RegisterClassW(&wc);
    HWND window =
        CreateWindowExW(0, u"quorvel", u"quorvel", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance, nullptr);
    ShowWindow(window, SW_SHOW);
    SetTimer(window, 1, 20, nullptr);
    MSG m;
    int ticks = 0;
    while (GetMessageW(&m, nullptr, 0, 0)) {
        if (m.message == WM_TIMER)
            ++ticks;
        DispatchMessageW(&m);
    }
    // The 100 is the limit the test put in QUORVEL_HEADLESS_MS. The timer's fifth period would end
    // at the same moment, but only four ticks are counted.
    EXPECT_EQ(GetTickCount(), 100u);
    EXPECT_EQ(ticks, 4);  // at 20, 40, 60 and 80; the close comes at 100
    return static_cast<int>(m.wParam);
}

TEST_F(StartupTest, RunWinMainTakesItsFlagsAndPassesTheRest)
{
    setenv("QUORVEL_HEADLESS_MS", "100", 1);
    // The arguments are arrays because argv holds pointers to non-const char, which string
    // literals do not convert to.
    char program[] = "quorvel";
    char backend[] = "--backend=headless";
    char screen[] = "--screen=800x480";
    char one[] = "-level";
    char two[] = "3";
    char* argv[] = {program, backend, screen, one, two};
    EXPECT_EQ(ceRunWinMain(5, argv, fakeWinMain), 4);
    // Both recognised flags and the program name are gone; the remaining arguments are joined by a
    // space.
    EXPECT_EQ(gCommandLine, u"-level 3");
    // The default width is 480, so 800 shows that the flag took effect before the entry function
    // ran.
    EXPECT_EQ(gWidth, 800);
    char bad[] = "--screen=big";
    char* badArgv[] = {program, backend, bad};
    EXPECT_EQ(ceRunWinMain(3, badArgv, fakeWinMain), 1);
}

// Runs no message loop, so an exit code of 7 means only that the schedule was accepted; no
// scheduled time has to be reached.
int returnAtOnce(HINSTANCE, HINSTANCE, LPWSTR, int) { return 7; }

// The headless schedule's times must fit the 32-bit tick count: one that does not is refused
// (exit 1) rather than wrapped to an earlier time.
TEST_F(StartupTest, HeadlessScheduleTimesMustFitTheTickCount)
{
    struct Case {
        const char* myVariable;
        const char* myValue;
        int myCode;
    };
    // 4294967295 is the largest 32-bit value and passes; one more is refused. 18446744073709551617
    // is 2^64 + 1, which would come out as 1 if 64-bit arithmetic wrapped. In the fifth row a good
    // first entry does not save the list from its bad second one.
    const Case cases[] = {
        {"QUORVEL_HEADLESS_KEYS", "4294967295:0x73:down", 7},
        {"QUORVEL_HEADLESS_KEYS", "4294967296:0x73:down", 1},
        {"QUORVEL_HEADLESS_KEYS", "18446744073709551617:0x73:down", 1},
        {"QUORVEL_HEADLESS_KEYS", "-1:0x73:down", 1},
        {"QUORVEL_HEADLESS_KEYS", "10:0x73:down,99999999999:0x73:up", 1},
        {"QUORVEL_HEADLESS_MS", "4294967295", 7},
        {"QUORVEL_HEADLESS_MS", "4294967296", 1},
        {"QUORVEL_HEADLESS_MS", "100ms", 1},
    };
    char program[] = "quorvel";
    char backend[] = "--backend=headless";
    char* argv[] = {program, backend};
    for (const Case& c : cases) {
        // Both variables are cleared on each pass; otherwise the bad key list of the fifth row
        // would still be set when the sixth row expects 7.
        unsetenv("QUORVEL_HEADLESS_KEYS");
        unsetenv("QUORVEL_HEADLESS_MS");
        setenv(c.myVariable, c.myValue, 1);
        EXPECT_EQ(ceRunWinMain(2, argv, returnAtOnce), c.myCode) << c.myVariable << "=" << c.myValue;
    }
}

}  // namespace
