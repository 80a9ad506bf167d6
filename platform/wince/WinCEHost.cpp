/*
 * Runs the whole life of the game: run() builds the window, services and root, then dispatches
 * messages until quit. Messages enter through windowProc, which queues events; pumpEvents hands
 * them to the root and ticks it. The root, its factory and the key remap source are file-level
 * pointers shared by these functions, so the factory has to be set before run(), or no root is
 * made. Each handle and flag records whether its resource was obtained, which lets the same
 * teardown serve a normal end and a start that failed halfway.
 */
#include "platform/wince/WinCEHost.h"

#include "platform/wince/PlatformArena.h"

#include "core/base/Clock.h"
#include "core/runtime/EventMessage.h"
#include "core/runtime/GameRootBase.h"
#include "core/seams/PowerNotifications.h"
#include "platform/ceapi/ceFile.h"
#include "platform/ceapi/ceGx.h"
#include "platform/ceapi/ceMsgQueue.h"
#include "platform/ceapi/ceTime.h"
#include "platform/wince/WinCEPlatformServices.h"

#include <cstring>
#include <new>

namespace {

const WCHAR kWindowName[] = u"quorvel";
const WCHAR kPowerQueueName[] = u"powerMsgQueue";
const WCHAR kLogName[] = u".\\quorvel-log.txt";

GameRootBase* gGameRoot = nullptr;
GameRootFactory gGameRootFactory = nullptr;
KeyRemapSource gKeyRemapSource = nullptr;

// The tick count wraps to 0 after about 49.7 days, so intervals hold only as unsigned differences.
uint32_t systemTicks(void*) { return GetTickCount(); }

// Local time as seconds since 1970, through the 100 ns count since 1601.
uint32_t localSecondsSince1970(void*)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    FILETIME file;
    if (!SystemTimeToFileTime(&now, &file)) {
        return 0;
    }
    const uint64_t units = (static_cast<uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
    // The check below keeps a clock set before 1970 from wrapping the unsigned subtraction.
    const uint64_t unixEpochUnits = 116444736000000000ull;
    if (units < unixEpochUnits) {
        return 0;
    }
    // Part seconds are cut off: a count of 116444736010000000 leaves 10000000 units, which is 1
    // second.
    return static_cast<uint32_t>((units - unixEpochUnits) / 10000000ull);
}

const ClockSource kSystemClock = {systemTicks, localSecondsSince1970, nullptr};

// One waiting notification of the host's queue, without waiting: a 1024-byte buffer with the
// 32-bit flags word at byte offset 4, little-endian.
bool readHostPowerQueue(uint32_t* outFlags, void* userData)
{
    HANDLE queue = static_cast<WinCEHost*>(userData)->powerQueue();
    if (queue == nullptr) {
        return false;
    }
    // As large as the queue's cbMaxMessage in run(), so a message of the greatest size still fits.
    uint8_t buffer[1024];
    DWORD bytes = 0;
    DWORD flags = 0;
    // The timeout of 0 makes an empty queue fail at once. A message under 8 bytes has no complete
    // flags word and is refused, so unfilled buffer bytes are not read. Bytes 4 to 7 of 00 00 01
    // 00 give 0x00010000.
    if (!ReadMsgQueue(queue, buffer, sizeof(buffer), &bytes, 0, &flags) || bytes < 8) {
        return false;
    }
    *outFlags = static_cast<uint32_t>(buffer[4]) | (static_cast<uint32_t>(buffer[5]) << 8) |
                (static_cast<uint32_t>(buffer[6]) << 16) | (static_cast<uint32_t>(buffer[7]) << 24);
    return true;
}

}  // namespace

// Null, false and INVALID_HANDLE_VALUE stand for "not obtained" and are what teardown and closeLog
// test. The screen size read here holds until windowProc updates it.
WinCEHost::WinCEHost(HINSTANCE instance)
    : WindowHost(instance), myPowerQueue(nullptr), myPowerNotifications(nullptr), myLogFile(INVALID_HANDLE_VALUE),
      myMainWindow(nullptr), myScreenWidth(GetSystemMetrics(SM_CXSCREEN)),
      myScreenHeight(GetSystemMetrics(SM_CYSCREEN)), myActive(true), myTimerRunning(false), myFirstPaintPosted(false),
      myDisplayOpen(false), myInputOpen(false)
{
    setPlatformServices(nullptr);
    gGameRoot = nullptr;
}

WinCEHost::~WinCEHost() { closeLog(); }

WinCEHost* createWinCEHost(HINSTANCE instance) { return new (std::nothrow) WinCEHost(instance); }

// Null also when the live host is of another WindowHost type.
WinCEHost* windowHost() { return dynamic_cast<WinCEHost*>(liveWindowHost()); }

GameRootBase* hostGameRoot() { return gGameRoot; }

void setGameRootFactory(GameRootFactory factory) { gGameRootFactory = factory; }

void setKeyRemapSource(KeyRemapSource source) { gKeyRemapSource = source; }

// The source is asked again for each key. Without one the default KeyRemap goes to mapVirtualKey;
// a result of 0 makes windowProc post nothing.
int32_t WinCEHost::mapKey(uint16_t virtualKey) const
{
    KeyRemap remap;
    if (gGameRoot != nullptr && gKeyRemapSource != nullptr) {
        gKeyRemapSource(gGameRoot, remap);
    }
    return mapVirtualKey(virtualKey, remap);
}

bool WinCEHost::hook(HWND, UINT, WPARAM, LPARAM) { return false; }

void WinCEHost::postQuit() { PostQuitMessage(0); }

// The window class must already be registered under this name. Messages reach windowProc while
// CreateWindowExW is still running, when myMainWindow is still null.
bool WinCEHost::createMainWindow()
{
    myMainWindow = CreateWindowExW(WS_EX_NODRAG, kWindowName, kWindowName, WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT,
                                   myScreenWidth, myScreenHeight, nullptr, nullptr, myInstance, nullptr);
    if (myMainWindow == nullptr) {
        return false;
    }
    ShowWindow(myMainWindow, SW_SHOW);
    SetForegroundWindow(myMainWindow);
    return true;
}

// Setting the same id on the same window replaces the timer, so a repeated call restarts the
// period and does not add a second timer.
void WinCEHost::startTimer()
{
    SetTimer(myMainWindow, TimerId, TimerPeriodMs, nullptr);
    myTimerRunning = true;
}

// KillTimer leaves timer messages that are already queued; the cleared flag makes windowProc
// ignore them.
void WinCEHost::stopTimer()
{
    KillTimer(myMainWindow, TimerId);
    myTimerRunning = false;
}

void WinCEHost::pumpEvents()
{
    GameRootBase* root = gGameRoot;
    if (root == nullptr) {
        // Nobody to deliver to yet: the events wait for the first pump that has a root.
        return;
    }
    QueuedEvent event;
    // The count is read again before every delivery: events posted meanwhile are delivered too.
    for (int32_t i = 0; i < myQueue.count(); ++i) {
        myQueue.at(i, event);
        root->onEvent(event.myId, event.myA, event.myB);
    }
    // Clearing before the tick keeps what the tick itself posts for the next pump.
    myQueue.clear();
    root->tick();
    // Lets the next WM_PAINT queue a repaint again.
    myFirstPaintPosted = false;
}

int32_t WinCEHost::run()
{
    setClockSource(&kSystemClock);
    // Pixel planes, palettes and span records must lie below 4 GB for the span routines: the
    // low arena goes in before the first of them is allocated and comes out after the last.
    bool lowArena = startPlatformLowArena();
    // Stays 1 unless the message loop is reached; every failed step falls through to the common
    // teardown.
    int32_t result = 1;

    if (createMainWindow()) {
        PlatformServices* services = createPlatformServices();
        setPlatformServices(services);
        gGameRoot = gGameRootFactory != nullptr ? gGameRootFactory() : nullptr;

        // Without services the root's init is not called; init reports success as 0.
        if (services != nullptr && gGameRoot != nullptr && gGameRoot->init() == 0) {
            MSGQUEUEOPTIONS options = {};
            options.dwSize = sizeof(MSGQUEUEOPTIONS);
            options.dwFlags = 0;
            options.dwMaxMessages = 0;
            options.cbMaxMessage = 1024;
            options.bReadAccess = TRUE;
            myPowerQueue = CreateMsgQueue(kPowerQueueName, &options);
            myPowerNotifications = RequestPowerNotifications(myPowerQueue, PBT_TRANSITION);
            if (myPowerQueue != nullptr) {
                setPowerNotificationReader(readHostPowerQueue, this);
            }

            // The keys are opened only after the display, so myInputOpen alone tells that both
            // succeeded.
            myDisplayOpen = GXOpenDisplay(myMainWindow, GX_FULLSCREEN) != 0;
            myInputOpen = myDisplayOpen && GXOpenInput() != 0;
            if (myInputOpen) {
                // Queued before the timer is armed, so it arrives ahead of the first timed tick.
                // Events from showing the window may stand before it.
                myQueue.post(EventId_Start, 0, 0);
                startTimer();
                MSG message;
                // GetMessageW gives 0 on the quit message (and -1 on a bad call, which ends the
                // loop too rather than spinning).
                while (GetMessageW(&message, nullptr, 0, 0) > 0) {
                    TranslateMessage(&message);
                    DispatchMessageW(&message);
                }
                // The program ends here for the user: the window goes before the shutdown work.
                ShowWindow(myMainWindow, SW_HIDE);
                stopTimer();
                // No timer message will be dispatched any more, so the shutdown event is pumped by
                // hand.
                myQueue.post(EventId_Shutdown, 0, 0);
                pumpEvents();
                result = 0;
            }
        }
    }

    teardown();
    if (lowArena)
        stopPlatformLowArena();
    // The clocks stay in place through teardown, so the root's shutdown can still read them.
    setClockSource(nullptr);
    return result;
}

// Each handle and flag is reset once released, so nothing is released twice.
void WinCEHost::teardown()
{
    // The game stops reading first; notifications stop before their queue closes, so the system
    // never writes into a closed one.
    setPowerNotificationReader(nullptr, nullptr);
    if (myPowerNotifications != nullptr) {
        StopPowerNotifications(myPowerNotifications);
        myPowerNotifications = nullptr;
    }
    if (myPowerQueue != nullptr) {
        CloseMsgQueue(myPowerQueue);
        myPowerQueue = nullptr;
    }
    if (myDisplayOpen) {
        GXCloseDisplay();
        myDisplayOpen = false;
    }
    if (myInputOpen) {
        GXCloseInput();
        myInputOpen = false;
    }
    // The root shuts down while the platform services are still set.
    if (gGameRoot != nullptr) {
        gGameRoot->shutdown();
    }
    PlatformServices* services = platformServices();
    // Both shared pointers are cleared before their objects are deleted, so code running in a
    // destructor finds null and not a half-destroyed object.
    setPlatformServices(nullptr);
    delete services;
    GameRootBase* root = gGameRoot;
    gGameRoot = nullptr;
    delete root;
}

bool WinCEHost::openLog()
{
    // Closing first keeps a second open from leaking the earlier handle; CREATE_ALWAYS then
    // empties the file.
    closeLog();
    myLogFile =
        CreateFileW(kLogName, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return myLogFile != INVALID_HANDLE_VALUE;
}

void WinCEHost::writeLog(const char* text)
{
    if (myLogFile == INVALID_HANDLE_VALUE || text == nullptr) {
        return;
    }
    DWORD written = 0;
    WriteFile(myLogFile, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
    WriteFile(myLogFile, "\n", 1, &written, nullptr);
}

// Harmless to repeat, since the handle is reset after closing.
void WinCEHost::closeLog()
{
    if (myLogFile == INVALID_HANDLE_VALUE) {
        return;
    }
    FlushFileBuffers(myLogFile);
    CloseHandle(myLogFile);
    myLogFile = INVALID_HANDLE_VALUE;
}
