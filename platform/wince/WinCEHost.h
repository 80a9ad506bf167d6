// WinCEHost: the host of the game on Windows CE.
//
// run() creates the full-screen pop-up window, the platform services and the game root, and
// calls the root's init. Only when that succeeds does it open the power-notification queue
// "powerMsgQueue", the direct display (full screen) and the keys, post EventId_Start, arm the
// 20 ms timer 1 and run the message loop. After the loop it stops the timer, posts
// EventId_Shutdown and pumps once. The teardown runs in every case: power notifications, then
// their queue, display, keys (each only when obtained), the root's shutdown (also after a failed
// init), then the platform services and last the root are deleted. 0 after a normal loop, 1
// when a start step failed; nothing is shown then.
//
// The window procedure turns window messages into platform events on the host's EventQueue;
// every timer message pumps the queue (each event oldest first to the root's onEvent, then
// clear, then the root's tick) and re-arms the timer, so ticks come 20 ms after each pump ends.
// While the host runs, the engine's clocks are the system tick count and local time.
//
// The game root reaches the host from above: the program sets the factory that makes the root
// and, optionally, the function that shows the host the root's key remap table.
#pragma once

#include "platform/wince/EventQueue.h"
#include "platform/wince/KeyMap.h"
#include "platform/wince/WindowHost.h"

#include "platform/ceapi/ceTypes.h"

#include <cstdint>

class GameRootBase;

class WinCEHost : public WindowHost {
public:
    static constexpr UINT_PTR TimerId = 1;
    static constexpr UINT TimerPeriodMs = 20;

    explicit WinCEHost(HINSTANCE instance);
    ~WinCEHost() override;

    int32_t run() override;
    bool windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    bool hook(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    void postQuit() override;
    bool createMainWindow();
    void startTimer();
    void stopTimer();
    void pumpEvents();
    int32_t mapKey(uint16_t virtualKey) const;
    // Where stylus coordinates could be transformed before they are packed; leaves both as they are.
    void transformPoint(int32_t& x, int32_t& y) const;

    HWND windowHandle() const { return myMainWindow; }
    HANDLE powerQueue() const { return myPowerQueue; }
    int32_t screenWidth() const { return myScreenWidth; }
    int32_t screenHeight() const { return myScreenHeight; }
    bool isActive() const { return myActive; }
    bool isTimerRunning() const { return myTimerRunning; }
    EventQueue& eventQueue() { return myQueue; }

    // A debug log ".\quorvel-log.txt" that nothing in the program opens.
    bool openLog();
    void writeLog(const char* text);
    void closeLog();

private:
    void teardown();

    HANDLE myPowerQueue;
    HANDLE myPowerNotifications;
    HANDLE myLogFile;
    HWND myMainWindow;
    int32_t myScreenWidth;
    int32_t myScreenHeight;
    bool myActive;
    bool myTimerRunning;
    bool myFirstPaintPosted;
    bool myDisplayOpen;
    bool myInputOpen;
    EventQueue myQueue;
};

// Null when memory runs out.
WinCEHost* createWinCEHost(HINSTANCE instance);

// The live host, null when none exists.
WinCEHost* windowHost();

// The game root that run() created, null outside run().
GameRootBase* hostGameRoot();

// The factory run() makes the game root with (the game's createGameRoot); without one, making
// the root fails.
typedef GameRootBase* (*GameRootFactory)();
void setGameRootFactory(GameRootFactory factory);

// Fills the view of the root's "device.conf" remap table and its DISABLE_NUMPAD flag. Without a
// source, or without a root, no key is remapped.
typedef void (*KeyRemapSource)(const GameRootBase* root, KeyRemap& out);
void setKeyRemapSource(KeyRemapSource source);
