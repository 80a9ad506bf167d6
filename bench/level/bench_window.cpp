// The present in the SDL window as the program makes it, and a frame of play there. Runs on a
// display when there is one, else starts itself again under a virtual X server (xvfb-run, a
// 1280 x 1024 screen of 24 bits, or 16 with --depth 16), and says it skipped when neither is
// there. The screen is 480 x 640 at the window's scale (--scale N, default 1, what the program
// takes on that screen).
//
//   - the present: the back surface blitted onto the primary surface, which the substitute shows
//     in the window (the converting copy into one of the two shared images and its put to the X
//     server; with --sdl-surface 1, the copy into SDL's window surface and SDL's update, which
//     waits for the server, at the message loop's next look), against a memcpy of the window's
//     bytes; goal at most 3.0, wall time. Every row of the back surface changes between two
//     presents (one pixel of each), so every row is converted and sent; the same again in the
//     thread's processor time, and in wall time a present of one changed row (the rows'
//     comparison, and with SDL's surface the round trip to the X server);
//   - a frame of play in the window (bench/level/play_frame.h, present included) against a
//     memcpy of the 480 x 640 x 2 screen, both in the thread's processor time (the wait for the
//     X server's answer is not the program's work); goal at most 15;
//   - the host's timer loop for --seconds N (default 10; 60 for the minute of play): a 20 ms
//     window timer, armed again after each pump as the host does, each pump drawing and
//     presenting a frame of play; the ticks a second (goal at least 49), the pump's mean time and
//     the timer's mean lateness (from the time it was due to its message);
//   - --presents N: only N presents of every row changed, for a profiler.
#include "bench/PairedRounds.h"
#include "bench/level/play_frame.h"
#include "platform/ceapi/ceSystem.h"
#include "renderer/LowArena.h"
#include "tests/platform/ceapi/sdl/sdl_window_pump.h"
#include "tests/renderer/arena/arena_region.h"

#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

double threadSeconds()
{
    struct timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Paired rounds as in PairedRounds.h, timed in the thread's processor time.
PairedResult pairedCpuRatio(const std::function<void()>& routine, const std::function<void()>& reference,
                            int rounds = 31, double roundSeconds = 0.02)
{
    return pairedRatio(routine, reference, rounds, roundSeconds, [](const std::function<void()>& body, long calls) {
        const double start = threadSeconds();
        for (long i = 0; i < calls; ++i)
            body();
        return threadSeconds() - start;
    });
}

// One pixel of every row of the surface changed (or of the first row only), so that no row
// equals the row shown.
void touchRows(IDirectDrawSurface* surface, bool everyRow)
{
    DDSURFACEDESC desc = {};
    desc.dwSize = 108;
    if (surface->Lock(nullptr, &desc, DDLOCK_WAITNOTBUSY, nullptr) != DD_OK)
        return;
    for (DWORD y = 0; y < (everyRow ? desc.dwHeight : 1); ++y)
        static_cast<uint8_t*>(desc.lpSurface)[static_cast<size_t>(y) * desc.lPitch] ^= 1;
    surface->Unlock(nullptr);
}

// The host's loop: pump (here a frame of play), then the timer armed again.
void timerLoop(HWND window, PlayFrame& play, double seconds)
{
    using Clock = std::chrono::steady_clock;
    SetTimer(window, 1, 20, nullptr);
    Clock::time_point armed = Clock::now();
    const Clock::time_point begin = armed;
    const Clock::time_point end =
        begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    long ticks = 0;
    double pumpSeconds = 0, lateSeconds = 0, lateMost = 0;
    MSG m;
    while (Clock::now() < end && GetMessageW(&m, nullptr, 0, 0) > 0) {
        if (m.message != WM_TIMER) {
            DispatchMessageW(&m);
            continue;
        }
        const Clock::time_point start = Clock::now();
        const double late = std::chrono::duration<double>(start - armed).count() - 0.020;
        lateSeconds += late;
        lateMost = std::max(lateMost, late);
        play.frame();
        const Clock::time_point done = Clock::now();
        pumpSeconds += std::chrono::duration<double>(done - start).count();
        ++ticks;
        SetTimer(window, 1, 20, nullptr);
        armed = Clock::now();
    }
    KillTimer(window, 1);
    const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    const double rate = static_cast<double>(ticks) / elapsed;
    std::printf(
        "timer loop over %.1f s: %.2f ticks a second (goal >= 49: %s); pump %.1f us, timer late %.1f us "
        "mean, %.1f us at most\n",
        elapsed, rate, rate >= 49.0 ? "met" : "MISSED", 1e6 * pumpSeconds / static_cast<double>(ticks),
        1e6 * lateSeconds / static_cast<double>(ticks), 1e6 * lateMost);
}

}  // namespace

int main(int argc, char** argv)
{
    int32_t scale = 1;
    int32_t depth = 24;
    double seconds = 10;
    long presents = 0;
    bool sdlSurface = false;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--scale")
            scale = static_cast<int32_t>(std::strtol(argv[++i], nullptr, 10));
        else if (std::string(argv[i]) == "--depth")
            depth = static_cast<int32_t>(std::strtol(argv[++i], nullptr, 10));
        else if (std::string(argv[i]) == "--seconds")
            seconds = std::strtod(argv[++i], nullptr);
        else if (std::string(argv[i]) == "--sdl-surface")
            sdlSurface = std::strtol(argv[++i], nullptr, 10) != 0;
        else if (std::string(argv[i]) == "--presents")
            presents = std::strtol(argv[++i], nullptr, 10);
    }
    if (std::getenv("DISPLAY") == nullptr) {
        if (std::getenv("QV_BENCH_UNDER_XVFB") == nullptr && std::system("command -v xvfb-run >/dev/null 2>&1") == 0) {
            setenv("QV_BENCH_UNDER_XVFB", "1", 1);
            const std::string server = "-screen 0 1280x1024x" + std::to_string(depth);
            std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                                       const_cast<char*>(server.c_str())};
            for (int i = 0; i < argc; ++i)
                args.push_back(argv[i]);
            args.push_back(nullptr);
            execvp("xvfb-run", args.data());
        }
        std::printf("bench_window: skipped, no display and no virtual X server\n");
        return 0;
    }
    CeConfig config;
    config.myBackend = CeBackend_Sdl;
    config.myScreenWidth = 2 * ScreenWidth;
    config.myScreenHeight = 2 * ScreenHeight;
    config.myScale = scale;
    config.myX11SharedMemory = !sdlSurface;
    if (!ceInitialize(config)) {
        std::printf("bench_window: skipped, SDL cannot open a window on this display\n");
        return 0;
    }
    WNDCLASSW wc = {};
    wc.lpfnWndProc = paintlessWindowProc;
    wc.lpszClassName = u"quorvel";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, u"quorvel", u"quorvel", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT,
                                  config.myScreenWidth, config.myScreenHeight, nullptr, nullptr, nullptr, nullptr);
    if (window == nullptr) {
        std::printf("bench_window: skipped, no window\n");
        ceShutdown();
        return 0;
    }
    ShowWindow(window, SW_SHOW);
    pumpMessagesFor(300);
    engineLowArena().init(lowTestRegions(), 32 << 20);
    installLowArena(&engineLowArena());
    int code = 0;
    {
        PlayFrame play;
        int32_t bits = 0, width = 0, height = 0;
        if (!play.open() || !ceSdlWindowFormat(bits, width, height)) {
            std::fprintf(stderr, "the level or the window did not open\n");
            code = 1;
        } else {
            std::printf("window %dx%d, %d bits a pixel, scale %d\n", width, height, bits, scale);
            const size_t windowBytes = static_cast<size_t>(width) * static_cast<size_t>(height) * (bits > 16 ? 4 : 2);
            std::vector<uint8_t> src(windowBytes, 1), dst(windowBytes);
            std::vector<uint8_t> screenSrc(2 * ScreenWidth * 2 * ScreenHeight * 2, 1), screenDst(screenSrc.size());
            printRatioHeader();
            play.frame();
            // The window is sent the frame at the message loop's next look, included here.
            auto present = [&play] {
                touchRows(play.myPresent.myBack, true);
                play.myPresent.present();
                MSG m;
                PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
            };
            auto windowMemcpy = [&] {
                std::memcpy(dst.data(), src.data(), dst.size());
                benchmark::ClobberMemory();
            };
            for (long i = 0; i < presents; ++i)
                present();  // presents alone, for a profiler
            if (presents == 0) {
                printRatio("present in the window", "memcpy of the window's bytes",
                           pairedRatio(present, windowMemcpy, 31, 0.01), "<= 3.0", 3.0);
                printRatio("present in the window, cpu", "memcpy of the window's bytes, cpu",
                           pairedCpuRatio(present, windowMemcpy));
                // The floor under every present: one row sent, and the round trip to the X server.
                printRatio("present of one changed row", "memcpy of the window's bytes",
                           pairedRatio(
                               [&play] {
                                   touchRows(play.myPresent.myBack, false);
                                   play.myPresent.present();
                                   MSG m;
                                   PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
                               },
                               windowMemcpy, 31, 0.01));
                // A frame of play as a pump makes it: the window is sent the frame at the loop's next look.
                printRatio("frame of play in the window, cpu", "memcpy of 480x640x2, cpu",
                           pairedCpuRatio([&play] { play.frame(); },
                                          [&] {
                                              std::memcpy(screenDst.data(), screenSrc.data(), screenDst.size());
                                              benchmark::ClobberMemory();
                                          }),
                           "<= 15", 15.0);
                timerLoop(window, play, seconds);
            }
        }
    }
    installLowArena(nullptr);
    engineLowArena().shutdown();
    ceShutdown();
    return code;
}
