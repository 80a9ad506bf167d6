// Memory below 4 GB: mmap with MAP_32BIT, then with address hints below 4 GB when the kernel's
// low window is used up; every result is checked to end below 4 GB.
#include <sys/mman.h>

#include <map>
#include <mutex>

#include "platform/ceapi/ceInternal.h"
#include "platform/ceapi/ceMemory.h"

namespace {

// Hands out zero-filled, page-rounded anonymous mappings that end at or below 4 GB, and gives them
// back whole. An allocation searches for a low range and records its start and mapped length; a
// release, which carries just the address, looks the length up there. One mutex covers the search
// and the record on both paths.
constexpr uint64_t kLimit = 0x100000000ull;

std::mutex gMutex;
std::map<uintptr_t, size_t>* gRegions = nullptr;  // start -> mapped length

bool below4G(void* p, size_t length)
{
    // The end is exclusive and may equal the limit: a page at 0xFFFFF000 ends at exactly 4 GB and
    // passes.
    return reinterpret_cast<uintptr_t>(p) + static_cast<uint64_t>(length) <= kLimit;
}

void* mapLow(size_t length)
{
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (p != MAP_FAILED) {
        if (below4G(p, length))
            return p;
        munmap(p, length);
    }
    // Hints from 2 GB upwards in 64 MB steps; MAP_FIXED_NOREPLACE never replaces a mapping.
    for (uint64_t hint = 0x80000000ull; hint + length <= kLimit; hint += 0x4000000ull) {
        // A kernel that does not know the flag takes the address as a mere hint and may map
        // elsewhere, hence the check below. A 1 GB request has 17 hints to try, the last at
        // 0xC0000000.
        p = mmap(reinterpret_cast<void*>(hint), length, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (p == MAP_FAILED)
            continue;
        if (below4G(p, length))
            return p;
        munmap(p, length);
    }
    return nullptr;
}

}  // namespace

LPVOID VirtualAlloc(LPVOID address, size_t size, DWORD allocationType, DWORD protect)
{
    if (address != nullptr || size == 0 || (allocationType & MEM_COMMIT) == 0 ||
        (allocationType & ~(MEM_COMMIT | MEM_RESERVE)) != 0 ||
        (protect != PAGE_READWRITE && protect != PAGE_EXECUTE_READWRITE) || size >= kLimit) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (ceapi::faultHit(CeCall_VirtualAlloc))
        return nullptr;
    const size_t page = 4096;
    // 5000 bytes become 8192. The size check above keeps the sum from wrapping.
    const size_t length = (size + page - 1) / page * page;
    std::lock_guard<std::mutex> lock(gMutex);
    if (gRegions == nullptr) {
        gRegions = new (std::nothrow) std::map<uintptr_t, size_t>();
        if (gRegions == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    void* p = mapLow(length);
    if (p == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    (*gRegions)[reinterpret_cast<uintptr_t>(p)] = length;
    return p;
}

BOOL VirtualFree(LPVOID address, size_t size, DWORD freeType)
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (address == nullptr || size != 0 || freeType != MEM_RELEASE || gRegions == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // An address inside an allocation is not found: the key is its start.
    auto it = gRegions->find(reinterpret_cast<uintptr_t>(address));
    if (it == gRegions->end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Unmapping and erasing share one lock, or an allocation reusing the address in between would
    // lose its new record.
    munmap(address, it->second);
    gRegions->erase(it);
    return TRUE;
}
