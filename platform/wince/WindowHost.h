// WindowHost: the abstract host that owns the process's one window.
//
// The constructor publishes the new host as the single live host and the destructor withdraws
// it; windowProcTrampoline (the class's window procedure) hands every message to that host and
// falls back to the system's default procedure for what it did not handle, or when no host
// lives. hookTrampoline is the same for the second hook; nothing installs it.
#pragma once

#include "platform/ceapi/ceWindow.h"

#include <cstdint>

class WindowHost {
public:
    explicit WindowHost(HINSTANCE instance);
    virtual ~WindowHost();

    // Runs the program; the process exit code.
    virtual int32_t run() = 0;
    // True when the message was handled.
    virtual bool windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual bool hook(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Ends the message loop: the platform services' quit.
    virtual void postQuit() = 0;

    HINSTANCE instance() const { return myInstance; }

    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

protected:
    HINSTANCE myInstance;
};

// The single live host, null when none exists.
WindowHost* liveWindowHost();

// 0 when the host handled the message, else the default window procedure's result.
LRESULT windowProcTrampoline(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// 1 when the host's hook handled the message, 0 when not or without a host.
LRESULT hookTrampoline(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
