#include "platform/wince/WinCEPlatformServices.h"

#include "platform/wince/WinCEHost.h"

#include <new>

WinCEPlatformServices::WinCEPlatformServices()
{
    mySoundAllowed = true;
    myVibrationAllowed = true;
}

WinCEPlatformServices::~WinCEPlatformServices() = default;

void WinCEPlatformServices::quit(int32_t)
{
    WinCEHost* host = windowHost();
    if (host != nullptr) {
        host->postQuit();
    }
}

PlatformServices* createPlatformServices() { return new (std::nothrow) WinCEPlatformServices(); }
