// Regions below 4 GB for the arena tests, from the platform substitute's VirtualAlloc.
#include "tests/renderer/arena/arena_region.h"

#include "platform/ceapi/ceMemory.h"

#include <atomic>

namespace {

std::atomic<uint32_t> gLive{0};

void* reserveLow(void*, size_t size)
{
    void* p = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (p != nullptr) {
        ++gLive;
    }
    return p;
}

void releaseLow(void*, void* base, size_t)
{
    VirtualFree(base, 0, MEM_RELEASE);
    --gLive;
}

}  // namespace

LowRegionProvider lowTestRegions() { return LowRegionProvider{reserveLow, releaseLow, nullptr}; }

uint32_t lowTestRegionsLive() { return gLive.load(); }
