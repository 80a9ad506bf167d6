// Private to the substitute: the kernel-object handle table, fault checks, the clock shared by the
// call families and path conversion. Not for use outside platform/ceapi.
#pragma once

#include <atomic>
#include <string>

#include "platform/ceapi/ceSystem.h"
#include "platform/ceapi/ceTypes.h"

namespace ceapi {

// A kernel object behind a handle. Reference counted so a handle closed on one thread leaves
// the object alive for a call still using it on another.
class KernelObject {
public:
    KernelObject() : myRefs(1) {}
    virtual ~KernelObject() = default;
    void retain() { myRefs.fetch_add(1, std::memory_order_relaxed); }
    // A reference only while the object is still alive (for lookups through weak lists, whose
    // entries may be on their way to destruction).
    bool tryRetain()
    {
        int32_t refs = myRefs.load(std::memory_order_relaxed);
        while (refs > 0) {
            if (myRefs.compare_exchange_weak(refs, refs + 1, std::memory_order_acq_rel))
                return true;
        }
        return false;
    }
    void release()
    {
        if (myRefs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    // Called once when the last handle to it is closed (before the final release).
    virtual void onClose() {}

private:
    std::atomic<int32_t> myRefs;
};

// Takes over the caller's reference. Null when the table is full (ERROR_TOO_MANY_OPEN_FILES).
HANDLE addHandle(KernelObject* object);
// CloseHandle without fault injection, for the substitute's own use.
bool closeHandle(HANDLE handle);
// A new reference to the object, or null (ERROR_INVALID_HANDLE set) for a dead value.
KernelObject* lookupHandle(HANDLE handle);
template <class T>
T* lookupHandleAs(HANDLE handle)
{
    KernelObject* object = lookupHandle(handle);
    if (object == nullptr)
        return nullptr;
    T* typed = dynamic_cast<T*>(object);
    if (typed == nullptr) {
        object->release();
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return typed;
}
// Holds one reference for a scope.
template <class T>
class Ref {
public:
    explicit Ref(T* object) : myObject(object) {}
    ~Ref()
    {
        if (myObject != nullptr)
            myObject->release();
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T* operator->() const { return myObject; }
    T* get() const { return myObject; }
    explicit operator bool() const { return myObject != nullptr; }

private:
    T* myObject;
};

// True when an injected fault makes this call fail; the last error is then set.
bool faultHit(CeCall call);
// Makes sure a configuration is in force (from the environment on first use).
void ensureInitialized();
bool isHeadless();

// Headless clock in milliseconds; gClockHook hears of every advance (the audio mix follows).
extern void (*gClockHook)(uint32_t milliseconds);
uint32_t headlessTicks();
// The machine's monotonic clock in microseconds, and a sleep until a time on it.
int64_t monotonicMicroseconds();
void sleepUntilMicroseconds(int64_t at);
int64_t headlessWallMilliseconds();

// 16-bit path to a Linux path: UTF-8, "\" turned into "/". False for a null, empty or
// ill-formed path.
bool toHostPath(const WCHAR* path, std::string& out);
bool utf16ToUtf8(const WCHAR* text, size_t length, std::string& out);
void utf8ToUtf16(const char* text, size_t length, std::u16string& out);

// A call family registers a reset function (from a static initialiser) that ceShutdown runs,
// latest registered first, so each family drops its state between tests.
struct ShutdownHook {
    explicit ShutdownHook(void (*function)());
};

// Input and system events waiting for the message loop, in time order. Message kinds become
// queued input messages; the others are carried out by the loop on its own thread.
enum ActionKind : int32_t {
    Action_Message,     // window (null: foreground), message, wParam, lParam
    Action_Key,         // wParam: virtual key, lParam: 1 down, 0 up
    Action_Stylus,      // wParam: CeStylus kind | button << 8, lParam: y << 16 | x in screen pixels
    Action_Activate,    // wParam: 1 the program becomes active, 0 it loses the foreground
    Action_Close,       // the user closes the program's window
    Action_ScreenSize,  // wParam: width, lParam: height
    Action_Power,       // wParam: notification flags
    Action_Call,        // call(user)
};

struct Action {
    uint32_t myAt = 0;
    ActionKind myKind = Action_Message;
    HWND myWindow = nullptr;
    UINT myMessage = 0;
    WPARAM myWParam = 0;
    LPARAM myLParam = 0;
    void (*myCall)(void*) = nullptr;
    void* myUser = nullptr;
};

// `wake`: also wake an SDL wait (not needed from the SDL event pump itself).
void enqueueAction(const Action& action, bool wake = true);

// The SDL backend (ceSdl.cpp). All of it runs on the thread of the message loop except wake.
bool sdlStart();
void sdlStop();
bool sdlShowWindow(int32_t width, int32_t height, const std::u16string* title);
// Waits up to `timeoutMs` (-1: without limit) for SDL events and turns them into actions.
void sdlWait(int32_t timeoutMs);
void sdlWake();
// Shows an R5G6B5 frame in the window, scaled by the configured factor. `changedRows` (one flag
// a row) says which rows differ from the frame these pixels showed last; the window is sent only
// those, unless it needs the whole frame (the first, another size or another screen).
void sdlPresent(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, const uint8_t* changedRows);
void sdlMessageBox(const std::string& caption, const std::string& text, bool error);
// Takes the window off the screen; a later show brings it back.
void sdlHideWindow();
// Whether the SDL audio device closed last has finished closing, after waiting up to `waitMs`
// (-1: without limit) for it (ceWave.cpp).
bool audioClosed(int32_t waitMs);

// Screen size changes (metrics; the display follows through the registered hook).
void setScreenSize(int32_t width, int32_t height);
extern void (*gScreenSizeHook)(int32_t width, int32_t height);
// Writes a power notification with these flags into every registered queue.
void powerBroadcast(DWORD flags);

// Single-instance lock files (ceInstance.cpp). Claim returns a descriptor to keep, or -1.
int instanceClaim(const std::u16string& className, const std::u16string& title);
void instanceRelease(int descriptor);
// Another process's window found by its lock file: where the lock lives and the application
// directory its program runs over (empty when the file names none).
struct InstanceHolder {
    std::string myLockPath;
    std::string myDirectory;
};
bool instanceHeldElsewhere(const std::u16string& className, const std::u16string& title,
                           InstanceHolder* holder = nullptr);

// The program's single-instance lock on its application directory (ceInstance.cpp). Held
// elsewhere: the holder was asked to come to the front. Unavailable: the directory cannot be
// opened or locked (the program then runs, and finds no archive there).
enum ProgramLock : int32_t {
    ProgramLock_Taken = 0,
    ProgramLock_HeldElsewhere = 1,
    ProgramLock_Unavailable = 2,
};
ProgramLock programLockTake(const std::string& directory);
void programLockRelease();
// Asks the program running over that directory to the front; false when it could not be asked.
bool programFrontRequest(const std::string& directory);
// Whether a signal asked the program to quit since the last look (ceEntry.cpp); never waits.
bool quitSignalled();
// Whether a second program asked this one to the front since the last look; never waits.
bool programFrontRequested();
// The directory the program runs from: QUORVEL_APP_DIR, else the executable's (ceFile.cpp).
std::string applicationDirectory();
// Brings the window up and in front of the others.
void sdlRaiseWindow();

}  // namespace ceapi
