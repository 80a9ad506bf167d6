// Program entry helper: backend flags, then the program's WinMain on this thread.
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ceapi/ceHeadless.h"
#include "platform/ceapi/ceWindow.h"
#include "platform/ceapi/ceInternal.h"

namespace {

// SIGTERM, SIGINT and SIGHUP ask the program to quit as closing its window does: the handler only
// notes the request, which the message loop turns into a close of the window.
std::atomic<bool> gQuitSignal(false);
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler stores a lock-free flag");

void onQuitSignal(int) { gQuitSignal.store(true); }

void installQuitSignals()
{
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

bool parseSize(const char* text, int32_t& width, int32_t& height)
{
    char* end = nullptr;
    const long w = std::strtol(text, &end, 10);
    if (end == text || *end != 'x')
        return false;
    const char* second = end + 1;
    const long h = std::strtol(second, &end, 10);
    if (end == second || *end != '\0' || w < 16 || w > 4096 || h < 16 || h > 4096)
        return false;
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return true;
}

// A time on the 32-bit tick count, in decimal milliseconds: digits only, below 2^32. With `end`,
// the digits may be followed by more text and *end points past them; without, nothing may follow.
bool readTime(const char* text, DWORD* out, char** end = nullptr)
{
    if (*text < '0' || *text > '9')
        return false;
    char* stop = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &stop, 10);
    if (errno == ERANGE || value > 0xFFFFFFFFull || (end == nullptr && *stop != '\0'))
        return false;
    if (end != nullptr)
        *end = stop;
    *out = static_cast<DWORD>(value);
    return true;
}

// Each item "ms:vk:down" or "ms:vk:up"; nothing is scheduled unless every item reads.
bool scheduleKeys(const char* text)
{
    struct Key {
        DWORD at;
        UINT vk;
        bool down;
    };
    std::vector<Key> keys;
    const char* p = text;
    while (*p != '\0') {
        char* end = nullptr;
        DWORD at = 0;
        if (!readTime(p, &at, &end) || *end != ':')
            return false;
        p = end + 1;
        const unsigned long vk = std::strtoul(p, &end, 0);
        if (end == p || *end != ':' || vk > 0xFF)
            return false;
        p = end + 1;
        bool down;
        if (std::strncmp(p, "down", 4) == 0) {
            down = true;
            p += 4;
        } else if (std::strncmp(p, "up", 2) == 0) {
            down = false;
            p += 2;
        } else {
            return false;
        }
        keys.push_back(Key{at, static_cast<UINT>(vk), down});
        if (*p == ',') {
            ++p;
        } else if (*p != '\0') {
            return false;
        }
    }
    for (const Key& key : keys)
        ceHeadlessKey(key.at, key.vk, key.down);
    return true;
}

}  // namespace

bool ceapi::quitSignalled() { return gQuitSignal.exchange(false); }

int ceRunWinMain(int argc, char** argv, WinMainFunction winMain)
{
    CeConfig base;
    base.myBackend = CeBackend_Sdl;
    CeConfig config;
    if (!ceConfigFromEnvironment(base, config)) {
        std::fprintf(stderr, "unreadable QUORVEL_* setting\n");
        return 1;
    }
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--backend=headless") == 0) {
            config.myBackend = CeBackend_Headless;
        } else if (std::strcmp(arg, "--backend=sdl") == 0) {
            config.myBackend = CeBackend_Sdl;
        } else if (std::strncmp(arg, "--screen=", 9) == 0) {
            if (!parseSize(arg + 9, config.myScreenWidth, config.myScreenHeight)) {
                std::fprintf(stderr, "bad --screen, expected WxH\n");
                return 1;
            }
        } else if (std::strncmp(arg, "--scale=", 8) == 0) {
            const int scale = std::atoi(arg + 8);
            if (scale < 1 || scale > 8) {
                std::fprintf(stderr, "bad --scale, expected 1 to 8\n");
                return 1;
            }
            config.myScale = scale;
        } else {
            if (!commandLine.empty())
                commandLine += ' ';
            commandLine += arg;
        }
    }
    if (config.myBackend == CeBackend_Sdl && config.myInstanceDir.empty()) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        config.myInstanceDir = runtime != nullptr && runtime[0] != 0 ? runtime : "/tmp";
    }
    // One program per application directory, in every backend, decided before anything starts.
    const std::string directory = ceapi::applicationDirectory();
    if (ceapi::programLockTake(directory) == ceapi::ProgramLock_HeldElsewhere) {
        std::fprintf(stderr, "quorvel: already running over %s; that one was asked to the front\n", directory.c_str());
        return 0;
    }
    if (!ceInitialize(config)) {
        ceapi::programLockRelease();
        std::fprintf(stderr, "the SDL window cannot be opened (no display?)\n");
        return 1;
    }
    // QUORVEL_HEADLESS_MS: a headless run closes its window after that much test-clock time.
    if (config.myBackend == CeBackend_Headless) {
        if (const char* limit = std::getenv("QUORVEL_HEADLESS_MS")) {
            DWORD at = 0;
            if (!readTime(limit, &at)) {
                std::fprintf(stderr, "bad QUORVEL_HEADLESS_MS, expected milliseconds below 2^32\n");
                ceShutdown();
                ceapi::programLockRelease();
                return 1;
            }
            ceHeadlessClose(at);
        }
        // QUORVEL_HEADLESS_KEYS: scheduled keys "ms:vk:down|up", comma-separated (vk in C notation).
        if (const char* keys = std::getenv("QUORVEL_HEADLESS_KEYS")) {
            if (!scheduleKeys(keys)) {
                std::fprintf(stderr, "bad QUORVEL_HEADLESS_KEYS, expected ms:vk:down|up[,...]\n");
                ceShutdown();
                ceapi::programLockRelease();
                return 1;
            }
        }
    }
    installQuitSignals();
    std::u16string wide;
    ceapi::utf8ToUtf16(commandLine.data(), commandLine.size(), wide);
    wide.push_back(0);
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));
    const int code = winMain(instance, nullptr, &wide[0], SW_SHOW);
    ceShutdown();
    ceapi::programLockRelease();
    return code;
}
