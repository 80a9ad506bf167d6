/*
 * Sets the permission flags and turns a quit request into the live host's postQuit; with no live
 * host the request does nothing.
 */
#include "platform/wince/WinCEPlatformServices.h"

#include "platform/wince/WindowHost.h"

#include <new>

WinCEPlatformServices::WinCEPlatformServices()
{
    mySoundAllowed = true;
    myVibrationAllowed = true;
}

WinCEPlatformServices::~WinCEPlatformServices() = default;

void WinCEPlatformServices::quit(int32_t)
{
    WindowHost* host = liveWindowHost();
    if (host != nullptr) {
        host->postQuit();
    }
}

PlatformServices* createPlatformServices() { return new (std::nothrow) WinCEPlatformServices(); }
