// Regions below 4 GB for the arena tests, until the platform substitute's low-memory call is
// available to link against.
#include "tests/renderer/arena/arena_region.h"

#include <sys/mman.h>

#include <atomic>

namespace {

std::atomic<uint32_t> gLive{0};

void* reserveLow(void*, size_t size)
{
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (p == MAP_FAILED) {
        return nullptr;
    }
    ++gLive;
    return p;
}

void releaseLow(void*, void* base, size_t size)
{
    munmap(base, size);
    --gLive;
}

}  // namespace

LowRegionProvider lowTestRegions()
{
    return LowRegionProvider{reserveLow, releaseLow, nullptr};
}

uint32_t lowTestRegionsLive()
{
    return gLive.load();
}
