/*
 * Hands out 16-byte aligned blocks from regions that lie wholly below 4 GB, so that their
 * addresses fit 32-bit fields. alloc takes the first free block that is large enough, splits off
 * the rest, and adds a region when none fits; free merges a block with its free neighbours and
 * puts the result at the head of the list. Sizes in the headers lead to both neighbours, so a
 * split or merge must also correct the header that follows. addRegion, takeFree and the list
 * helpers expect the caller to hold the lock.
 */
#include "renderer/LowArena.h"

#include "renderer/NativeRoutine.h"

#include "core/base/Memory.h"

#include <cassert>
#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_ARENA_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QV_ARENA_ASAN 1
#endif

#if defined(QV_ARENA_ASAN)
#include <sanitizer/asan_interface.h>
#define ARENA_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define ARENA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define ARENA_POISON(p, n) ((void)(p), (void)(n))
#define ARENA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// A region: its header, then blocks back to back, then a sentinel header that is always in use.
// A block is a 32-byte header followed by its payload; sizes count the header and are multiples
// of 16, so payloads stay 16-byte aligned. prevSize 0 marks the first block of a region. Free
// blocks form one doubly linked list through their headers. Headers are poisoned except while
// the arena reads or writes them.
struct LowArena::Region {  // fits in RegionHeaderSize
    Region* next;
    size_t size;
};

namespace {

constexpr size_t RegionHeaderSize = 64;
constexpr uint32_t HeaderSize = 32;
// A header plus 32 payload bytes, for requests and split-off rests alike: alloc(1) computes 16 +
// 32 = 48 and is raised to 64.
constexpr uint32_t MinBlock = 64;
constexpr size_t PageSize = 4096;
constexpr uint32_t State_Free = 0x46524545;  // "FREE"
constexpr uint32_t State_Used = 0x55534544;  // "USED"

struct BlockHeader {
    uint32_t size;
    uint32_t prevSize;
    uint32_t state;
    uint32_t requested;
    char* nextFree;
    char* prevFree;
};

// Four 32-bit words and two 8-byte pointers give 32, so this holds only with 64-bit pointers.
static_assert(sizeof(BlockHeader) == HeaderSize, "block header is 32 bytes");

// Returns a copy; a change takes effect only once writeHeader puts it back.
BlockHeader readHeader(const char* at)
{
    BlockHeader h;
    ARENA_UNPOISON(at, HeaderSize);
    std::memcpy(&h, at, HeaderSize);
    ARENA_POISON(at, HeaderSize);
    return h;
}

void writeHeader(char* at, const BlockHeader& h)
{
    ARENA_UNPOISON(at, HeaderSize);
    std::memcpy(at, &h, HeaderSize);
    ARENA_POISON(at, HeaderSize);
}

size_t roundUp(size_t value, size_t step) { return (value + step - 1) / step * step; }

}  // namespace

LowArena::LowArena()
    : myProvider{nullptr, nullptr, nullptr}, myRegionSize(0), myRegions(nullptr), myFreeList(nullptr), myBytesInUse(0),
      myLiveBlocks(0), myRegionCount(0)
{
    myLock.clear();
}

LowArena::~LowArena() { shutdown(); }

bool LowArena::init(const LowRegionProvider& provider, size_t regionSize)
{
    if (provider.reserve == nullptr || provider.release == nullptr || regionSize == 0) {
        return false;
    }
    // Must come before the assignment: the old regions have to go back through the provider that
    // reserved them.
    shutdown();
    myProvider = provider;
    myRegionSize = roundUp(regionSize, PageSize);
    return true;
}

// Ends every outstanding block, freed or not. Provider and region size stay, so a later alloc
// reserves anew.
void LowArena::shutdown()
{
    lock();
    Region* region = myRegions;
    while (region != nullptr) {
        Region* next = region->next;
        const size_t size = region->size;
        ARENA_UNPOISON(region, size);
        myProvider.release(myProvider.userData, region, size);
        region = next;
    }
    myRegions = nullptr;
    myFreeList = nullptr;
    myBytesInUse = 0;
    myLiveBlocks = 0;
    myRegionCount = 0;
    unlock();
}

// Spins and is not recursive: a method that holds the lock must not call one that takes it.
void LowArena::lock() const
{
    while (myLock.test_and_set(std::memory_order_acquire)) {}
}

void LowArena::unlock() const { myLock.clear(std::memory_order_release); }

bool LowArena::addRegion(size_t minimumBlock)
{
    if (myProvider.reserve == nullptr) {
        return false;
    }
    size_t size = myRegionSize;
    // A block of 100000 bytes needs 100096 with both headers, which rounds up to 25 pages, 102400
    // bytes.
    const size_t needed = roundUp(minimumBlock + RegionHeaderSize + HeaderSize, PageSize);
    if (needed > size) {
        size = needed;
    }
    char* base = static_cast<char*>(myProvider.reserve(myProvider.userData, size));
    if (base == nullptr) {
        return false;
    }
    const uint64_t start = reinterpret_cast<uintptr_t>(base);
    // The start must not fall below NativeHandle_Limit, and the last byte must still fit 32 bits:
    // 65536 bytes at 0xFFFF0000 end at 0xFFFFFFFF and pass. A refused region goes straight back to
    // the provider.
    if (start < NativeHandle_Limit || start + size - 1 > UINT32_MAX || start % 16 != 0) {
        myProvider.release(myProvider.userData, base, size);
        return false;
    }

    Region* region = reinterpret_cast<Region*>(base);
    region->next = myRegions;
    region->size = size;
    myRegions = region;
    ++myRegionCount;

    char* first = base + RegionHeaderSize;
    const uint32_t blockSize = static_cast<uint32_t>(size - RegionHeaderSize - HeaderSize);
    char* sentinel = first + blockSize;
    ARENA_POISON(first, blockSize + HeaderSize);
    // The sentinel gives the last block a following header to read and update, and its used state
    // stops merging at the region's end.
    writeHeader(sentinel, BlockHeader{0, blockSize, State_Used, 0, nullptr, nullptr});
    writeHeader(first, BlockHeader{blockSize, 0, State_Free, 0, nullptr, nullptr});
    linkFree(first);
    return true;
}

void LowArena::linkFree(char* block)
{
    BlockHeader h = readHeader(block);
    h.state = State_Free;
    h.prevFree = nullptr;
    h.nextFree = myFreeList;
    writeHeader(block, h);
    if (myFreeList != nullptr) {
        BlockHeader head = readHeader(myFreeList);
        head.prevFree = block;
        writeHeader(myFreeList, head);
    }
    myFreeList = block;
}

// Leaves the block's own header as it was, so the caller must rewrite or absorb it.
void LowArena::unlinkFree(char* block)
{
    const BlockHeader h = readHeader(block);
    if (h.prevFree != nullptr) {
        BlockHeader prev = readHeader(h.prevFree);
        prev.nextFree = h.nextFree;
        writeHeader(h.prevFree, prev);
    } else {
        myFreeList = h.nextFree;
    }
    if (h.nextFree != nullptr) {
        BlockHeader next = readHeader(h.nextFree);
        next.prevFree = h.prevFree;
        writeHeader(h.nextFree, next);
    }
}

char* LowArena::takeFree(size_t blockSize)
{
    for (char* block = myFreeList; block != nullptr; block = readHeader(block).nextFree) {
        BlockHeader h = readHeader(block);
        if (h.size < blockSize) {
            continue;
        }
        unlinkFree(block);
        const uint32_t rest = h.size - static_cast<uint32_t>(blockSize);
        // alloc(100) needs 112 + 32 = 144 bytes: a free block of 65440 leaves a tail of 65296,
        // while one of 192 leaves 48, too little for a block, and is handed out whole.
        if (rest >= MinBlock) {
            char* tail = block + blockSize;
            writeHeader(tail, BlockHeader{rest, static_cast<uint32_t>(blockSize), State_Free, 0, nullptr, nullptr});
            char* after = tail + rest;
            // The follower now borders on the tail. It is never free itself, because free leaves
            // no two free blocks side by side, so the tail needs no merge.
            BlockHeader afterHeader = readHeader(after);
            afterHeader.prevSize = rest;
            writeHeader(after, afterHeader);
            linkFree(tail);
            h.size = static_cast<uint32_t>(blockSize);
        }
        h.state = State_Used;
        h.nextFree = nullptr;
        h.prevFree = nullptr;
        writeHeader(block, h);
        return block;
    }
    return nullptr;
}

void* LowArena::alloc(size_t size)
{
    if (size == 0 || size > LowArena_MaxBlock) {
        return nullptr;
    }
    size_t blockSize = roundUp(size, 16) + HeaderSize;
    if (blockSize < MinBlock) {
        blockSize = MinBlock;
    }
    lock();
    char* block = takeFree(blockSize);
    // The new region's block is at the list head and large enough, so the second search succeeds
    // at once.
    if (block == nullptr && addRegion(blockSize)) {
        block = takeFree(blockSize);
    }
    if (block == nullptr) {
        unlock();
        return nullptr;
    }
    BlockHeader h = readHeader(block);
    // Kept so that free subtracts the same amount; bytesInUse counts requested bytes, not block
    // sizes.
    h.requested = static_cast<uint32_t>(size);
    writeHeader(block, h);
    myBytesInUse += size;
    ++myLiveBlocks;
    unlock();
    char* payload = block + HeaderSize;
    // Only the requested bytes are opened, so the sanitizer also reports an overrun into the
    // rounding.
    ARENA_UNPOISON(payload, size);
    return payload;
}

void LowArena::free(void* pointer)
{
    if (pointer == nullptr) {
        return;
    }
    // Asked before locking, because contains takes the same lock.
    if (!contains(pointer)) {
        assert(!"block freed into an arena that did not allocate it");
        return;
    }
    lock();
    char* block = static_cast<char*>(pointer) - HeaderSize;
    BlockHeader h = readHeader(block);
    if (h.state != State_Used || h.size == 0) {
        unlock();
        assert(!"arena block freed twice or not a block start");
        return;
    }
    myBytesInUse -= h.requested;
    --myLiveBlocks;
    ARENA_POISON(block + HeaderSize, h.size - HeaderSize);

    uint32_t size = h.size;
    // Free neighbours leave the list before they are absorbed, as their headers stop counting. A
    // block of 144 between free ones of 96 and 64 becomes one of 304, starting at the earlier
    // block.
    const BlockHeader next = readHeader(block + size);
    if (next.state == State_Free) {
        unlinkFree(block + size);
        size += next.size;
    }
    if (h.prevSize != 0) {
        char* prevBlock = block - h.prevSize;
        const BlockHeader prev = readHeader(prevBlock);
        if (prev.state == State_Free) {
            unlinkFree(prevBlock);
            size += prev.size;
            block = prevBlock;
            h.prevSize = prev.prevSize;
        }
    }
    writeHeader(block, BlockHeader{size, h.prevSize, State_Free, 0, nullptr, nullptr});
    // Without this the follower would step back by the old size and land inside the merged block.
    BlockHeader after = readHeader(block + size);
    after.prevSize = size;
    writeHeader(block + size, after);
    linkFree(block);
    unlock();
}

// Tests only whether the address lies in a region's payload range, not whether it starts a live
// block.
bool LowArena::contains(const void* pointer) const
{
    const char* p = static_cast<const char*>(pointer);
    lock();
    bool found = false;
    for (const Region* region = myRegions; region != nullptr; region = region->next) {
        const char* base = reinterpret_cast<const char*>(region);
        if (p >= base + RegionHeaderSize + HeaderSize && p < base + region->size) {
            found = true;
            break;
        }
    }
    unlock();
    return found;
}

size_t LowArena::bytesInUse() const
{
    lock();
    const size_t bytes = myBytesInUse;
    unlock();
    return bytes;
}

uint32_t LowArena::liveBlocks() const
{
    lock();
    const uint32_t count = myLiveBlocks;
    unlock();
    return count;
}

uint32_t LowArena::regionCount() const
{
    lock();
    const uint32_t count = myRegionCount;
    unlock();
    return count;
}

namespace {

void* arenaBlockAlloc(void* arena, size_t size) { return static_cast<LowArena*>(arena)->alloc(size); }

void arenaBlockFree(void* arena, void* block) { static_cast<LowArena*>(arena)->free(block); }

}  // namespace

// Made on first use but without a provider: until init is called, alloc returns null.
LowArena& engineLowArena()
{
    static LowArena arena;
    return arena;
}

// The arena is passed as a plain pointer and must outlive its installation.
void installLowArena(LowArena* arena)
{
    if (arena == nullptr) {
        setBlockAllocator(nullptr, nullptr, nullptr);
    } else {
        setBlockAllocator(arenaBlockAlloc, arenaBlockFree, arena);
    }
}
