// Handle table, last error, fault injection and start-up of the substitute.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/ceapi/ceInternal.h"

namespace ceapi {
namespace {

// The slot number plus one must fit the 14-bit field that handleValue() and decodeHandle() use, so
// this may not grow past 16383.
constexpr uint32_t kHandleSlots = 4096;

struct HandleSlot {
    KernelObject* myObject = nullptr;
    // Goes up at each close, so an old handle no longer matches once its slot is reused. Only the
    // low 14 bits reach the handle, so they repeat after 16384 closes of one slot.
    uint32_t myGeneration = 0;
};

// Built on the first call, so static initialisers in other units can already lock it.
std::mutex& handleMutex()
{
    static std::mutex mutex;
    return mutex;
}
HandleSlot gSlots[kHandleSlots];

// Bits 0 and 1 stay zero, bits 2 to 15 hold index + 1 and bits 16 to 29 the generation. Slot 0 at
// generation 1 gives (16384 | 1) << 2 = 0x10004. The + 1 keeps slot 0 at generation 0 from
// yielding a null handle.
uintptr_t handleValue(uint32_t index, uint32_t generation)
{
    return (static_cast<uintptr_t>(generation & 0x3FFF) << 14 | (index + 1)) << 2;
}

// The caller must hold handleMutex() and may use index only when this returns true. Rebuilding the
// value from the slot's present generation refuses stale handles as well as stray high bits.
bool decodeHandle(HANDLE handle, uint32_t& index)
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    if ((value & 3) != 0 || value == 0 || value > 0xFFFFFFF0u)
        return false;
    const uint32_t low = static_cast<uint32_t>(value >> 2) & 0x3FFF;
    if (low == 0 || low > kHandleSlots)
        return false;
    index = low - 1;
    return handleValue(index, gSlots[index].myGeneration) == value && gSlots[index].myObject;
}

struct FaultState {
    DWORD myError = 0;
    // Calls still to fail: zero means none, and a negative count never runs out.
    int32_t myCount = 0;
};
std::mutex gFaultMutex;
FaultState gFaults[CeCall_Count];
// Lets faultHit() skip the mutex while no fault has been set. It stays true after a count is used
// up, until ceClearFaults().
std::atomic<bool> gAnyFault(false);

std::mutex gInitMutex;
std::atomic<bool> gInitialized(false);
CeConfig gConfig;
// The backend of gConfig, readable from any thread without the configuration lock.
std::atomic<int32_t> gBackend(CeBackend_Headless);

constexpr int kMaxHooks = 16;
void (*gHooks[kMaxHooks])() = {};
int gHookCount = 0;

// The whole text must be a number within low to high, so "" and "12a" fail. On failure out keeps
// its value.
bool readInt(const char* text, int32_t low, int32_t high, int32_t& out)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < low || value > high)
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

}  // namespace

ShutdownHook::ShutdownHook(void (*function)())
{
    if (gHookCount < kMaxHooks)
        gHooks[gHookCount++] = function;
}

// Takes over the caller's reference. When the table is full that reference is released here, so
// the caller must not use the object after a null return.
HANDLE addHandle(KernelObject* object)
{
    std::lock_guard<std::mutex> lock(handleMutex());
    for (uint32_t i = 0; i < kHandleSlots; ++i) {
        if (gSlots[i].myObject == nullptr) {
            gSlots[i].myObject = object;
            return reinterpret_cast<HANDLE>(handleValue(i, gSlots[i].myGeneration));
        }
    }
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    object->release();
    return nullptr;
}

KernelObject* lookupHandle(HANDLE handle)
{
    std::lock_guard<std::mutex> lock(handleMutex());
    uint32_t index = 0;
    if (!decodeHandle(handle, index)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Retained under the lock, so a closeHandle() on another thread cannot drop the last reference
    // first. The caller has to release it.
    gSlots[index].myObject->retain();
    return gSlots[index].myObject;
}

bool faultHit(CeCall call)
{
    if (!gAnyFault.load(std::memory_order_acquire))
        return false;
    std::lock_guard<std::mutex> lock(gFaultMutex);
    FaultState& fault = gFaults[call];
    if (fault.myCount == 0)
        return false;
    // With a count of 2, two calls fail and the third goes through.
    if (fault.myCount > 0)
        --fault.myCount;
    SetLastError(fault.myError);
    return true;
}

void ensureInitialized()
{
    if (gInitialized.load(std::memory_order_acquire))
        return;
    CeConfig config;
    // One bad variable discards the whole environment and leaves the defaults.
    if (!ceConfigFromEnvironment(CeConfig(), config))
        config = CeConfig();
    std::lock_guard<std::mutex> lock(gInitMutex);
    // Another thread may have finished the set-up while this one waited for the lock.
    if (gInitialized.load(std::memory_order_relaxed))
        return;
    gConfig = config;
    gBackend.store(config.myBackend, std::memory_order_release);
    // Set before sdlStart(), so a nested call to ensureInitialized() returns at its first check
    // instead of locking gInitMutex twice.
    gInitialized.store(true, std::memory_order_release);
    if (config.myBackend == CeBackend_Sdl && !sdlStart()) {
        std::fprintf(stderr, "ceapi: SDL cannot start, running headless\n");
        gConfig.myBackend = CeBackend_Headless;
        gBackend.store(CeBackend_Headless, std::memory_order_release);
    }
}

void setScreenSize(int32_t width, int32_t height)
{
    // Must come first, or a later lazy set-up would overwrite the new size.
    ensureInitialized();
    {
        std::lock_guard<std::mutex> lock(gInitMutex);
        gConfig.myScreenWidth = width;
        gConfig.myScreenHeight = height;
    }
    // Called after the lock is released, so the hook may use functions that take gInitMutex.
    if (gScreenSizeHook != nullptr)
        gScreenSizeHook(width, height);
}

bool isHeadless()
{
    ensureInitialized();
    return gBackend.load(std::memory_order_acquire) == CeBackend_Headless;
}

}  // namespace ceapi

using namespace ceapi;

namespace {
thread_local DWORD tLastError = 0;
}

DWORD GetLastError() { return tLastError; }
void SetLastError(DWORD error) { tLastError = error; }

BOOL CloseHandle(HANDLE handle)
{
    if (faultHit(CeCall_CloseHandle))
        return FALSE;
    return closeHandle(handle) ? TRUE : FALSE;
}

// Closes without the fault check that CloseHandle() makes. The slot is emptied under the lock, but
// onClose() and release() run outside it, so they may use the handle table themselves. The object
// lives on while a lookupHandle() caller holds a reference.
bool ceapi::closeHandle(HANDLE handle)
{
    KernelObject* object = nullptr;
    {
        std::lock_guard<std::mutex> lock(handleMutex());
        uint32_t index = 0;
        if (!decodeHandle(handle, index)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        object = gSlots[index].myObject;
        gSlots[index].myObject = nullptr;
        ++gSlots[index].myGeneration;
    }
    object->onClose();
    object->release();
    return true;
}

// Variables that are set override base. The work is done on a copy, so out is untouched when any
// value is refused.
bool ceConfigFromEnvironment(const CeConfig& base, CeConfig& out)
{
    CeConfig config = base;
    if (const char* backend = std::getenv("QUORVEL_BACKEND")) {
        if (std::strcmp(backend, "headless") == 0) {
            config.myBackend = CeBackend_Headless;
        } else if (std::strcmp(backend, "sdl") == 0) {
            config.myBackend = CeBackend_Sdl;
        } else {
            return false;
        }
    }
    if (const char* screen = std::getenv("QUORVEL_SCREEN")) {
        const char* x = std::strchr(screen, 'x');
        if (x == nullptr)
            return false;
        // "640x480" splits at the first x into 640 and 480; "640x480x2" fails because readInt()
        // refuses the trailing text.
        const std::string width(screen, x);
        if (!readInt(width.c_str(), 16, 4096, config.myScreenWidth) ||
            !readInt(x + 1, 16, 4096, config.myScreenHeight)) {
            return false;
        }
    }
    if (const char* scale = std::getenv("QUORVEL_SCALE")) {
        if (!readInt(scale, 1, 8, config.myScale))
            return false;
    }
    if (const char* shm = std::getenv("QUORVEL_X11_SHM")) {
        int32_t on = 1;
        if (!readInt(shm, 0, 1, on))
            return false;
        config.myX11SharedMemory = on != 0;
    }
    if (const char* pad = std::getenv("QUORVEL_PITCH_PAD")) {
        if (!readInt(pad, 0, 4096, config.myBackPitchPadding))
            return false;
    }
    if (const char* dir = std::getenv("QUORVEL_INSTANCE_DIR"))
        config.myInstanceDir = dir;
    // Checked last, once the backend and directory are settled. An empty XDG_RUNTIME_DIR counts as
    // unset.
    if (config.myBackend == CeBackend_Sdl && config.myInstanceDir.empty()) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        config.myInstanceDir = runtime != nullptr && runtime[0] != 0 ? runtime : "/tmp";
    }
    out = config;
    return true;
}

bool ceInitialize(const CeConfig& config)
{
    // Runs the hooks and clears injected faults, so faults meant for the new session must be
    // injected after ceInitialize().
    ceShutdown();
    {
        std::lock_guard<std::mutex> lock(gInitMutex);
        gConfig = config;
        gBackend.store(config.myBackend, std::memory_order_release);
        gInitialized.store(true, std::memory_order_release);
    }
    if (config.myBackend == CeBackend_Sdl && !sdlStart()) {
        ceShutdown();
        return false;
    }
    return true;
}

void ceShutdown()
{
    // Hooks run in reverse order of registration, while the configuration and SDL are still up.
    for (int i = gHookCount - 1; i >= 0; --i)
        gHooks[i]();
    if (gInitialized.load(std::memory_order_acquire) && gConfig.myBackend == CeBackend_Sdl) {
        sdlStop();
    }
    ceClearFaults();
    std::lock_guard<std::mutex> lock(gInitMutex);
    gConfig = CeConfig();
    gBackend.store(CeBackend_Headless, std::memory_order_release);
    // The next call that needs the configuration reads the environment again, unless
    // ceInitialize() comes first.
    gInitialized.store(false, std::memory_order_release);
}

const CeConfig& ceConfig()
{
    ensureInitialized();
    // Refers to the live configuration, so later changes such as setScreenSize() show through it.
    return gConfig;
}

// Replaces an earlier fault for the same call; a count of 0 disarms it.
void ceInjectFault(CeCall call, DWORD error, int32_t count)
{
    if (call < 0 || call >= CeCall_Count)
        return;
    std::lock_guard<std::mutex> lock(gFaultMutex);
    gFaults[call].myError = error;
    gFaults[call].myCount = count;
    gAnyFault.store(true, std::memory_order_release);
}

void ceClearFaults()
{
    std::lock_guard<std::mutex> lock(gFaultMutex);
    for (FaultState& fault : gFaults)
        fault = FaultState();
    gAnyFault.store(false, std::memory_order_release);
}
