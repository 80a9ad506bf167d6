#include "platform/wince/WinCEPlatformServices.h"

#include "platform/ceapi/ceThread.h"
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

ThreadHandle WinCEPlatformServices::createThread(ThreadEntry entry, void* argument)
{
    if (entry == nullptr) {
        return nullptr;
    }
    return CreateThread(nullptr, 0, entry, argument, 0, nullptr);
}

bool WinCEPlatformServices::threadExitCode(ThreadHandle thread, uint32_t* code)
{
    DWORD value = 0;
    if (code == nullptr || GetExitCodeThread(thread, &value) == FALSE) {
        return false;
    }
    *code = value;
    return true;
}

bool WinCEPlatformServices::waitForThread(ThreadHandle thread, uint32_t milliseconds)
{
    return WaitForSingleObject(thread, milliseconds) == WAIT_OBJECT_0;
}

void WinCEPlatformServices::closeThread(ThreadHandle thread)
{
    if (thread != nullptr) {
        CloseHandle(thread);
    }
}

PlatformServices* createPlatformServices()
{
    return new (std::nothrow) WinCEPlatformServices();
}
