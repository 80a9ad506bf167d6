/*
 * Connects the system's plain callback functions to the host object through one file-level
 * pointer, set and cleared by the host's own lifetime.
 */
#include "platform/wince/WindowHost.h"

namespace {
WindowHost* gLiveHost = nullptr;
}

WindowHost::WindowHost(HINSTANCE instance) : myInstance(instance) { gLiveHost = this; }

WindowHost::~WindowHost()
{
    // A host that a newer one has replaced must not withdraw its successor.
    if (gLiveHost == this) {
        gLiveHost = nullptr;
    }
}

WindowHost* liveWindowHost() { return gLiveHost; }

LRESULT windowProcTrampoline(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowHost* host = gLiveHost;
    if (host != nullptr && host->windowProc(window, message, wParam, lParam)) {
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT hookTrampoline(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowHost* host = gLiveHost;
    if (host != nullptr && host->hook(window, message, wParam, lParam)) {
        return 1;
    }
    return 0;
}
