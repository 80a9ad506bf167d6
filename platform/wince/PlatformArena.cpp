/*
 * Connects the engine's low arena to VirtualAlloc through two callbacks, and installs it only once
 * its initialisation has succeeded.
 */
#include "platform/wince/PlatformArena.h"

#include "platform/ceapi/ceMemory.h"
#include "renderer/LowArena.h"

namespace {

void* reserveRegion(void* userData, size_t size)
{
    (void)userData;
    return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void releaseRegion(void* userData, void* base, size_t size)
{
    (void)userData;
    (void)size;
    // MEM_RELEASE demands a size of 0 and frees the whole reservation, so base must be the address
    // VirtualAlloc returned.
    VirtualFree(base, 0, MEM_RELEASE);
}

}  // namespace

bool startPlatformLowArena()
{
    if (!engineLowArena().init(LowRegionProvider{reserveRegion, releaseRegion, nullptr})) {
        return false;
    }
    installLowArena(&engineLowArena());
    return true;
}

void stopPlatformLowArena()
{
    installLowArena(nullptr);
    engineLowArena().shutdown();
}
