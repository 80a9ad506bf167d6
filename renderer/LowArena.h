// LowArena: the sub-allocator for everything a stored span routine can reach.
//
// The stored routines are 32-bit code and follow 32-bit addresses, so the raster context, its
// tables, texture buffers, routine records, pixel planes and palettes must all lie below 4 GB.
// The arena takes its memory in regions from an injected provider (the platform layer maps them
// below 4 GB) and hands out 16-byte aligned blocks from them; it never returns a region while it
// runs, and it grows by a new region when none has room. Installed as core's block allocator
// (installLowArena), it serves memAllocBytes, the one allocation entry point of pixel and palette
// memory, so its callers do not change.
//
// Guarantees: every block lies inside a region, below 4 GB and at NativeHandle_Limit or above (a
// block address can never be mistaken for a native-routine handle). Under AddressSanitizer, free
// space, block headers and the tail of each block past its requested size are poisoned. A lock
// makes alloc and free safe from the sound-loading thread. Freeing a pointer the arena did not
// hand out, or freeing twice, asserts in a debug build and is ignored otherwise.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

struct LowRegionProvider {
    // Read-write memory of at least size bytes, page-aligned, wholly below 4 GB; null on failure.
    void* (*reserve)(void* userData, size_t size);
    void (*release)(void* userData, void* base, size_t size);
    void* userData;
};

constexpr size_t LowArena_DefaultRegionSize = size_t(32) << 20;
constexpr size_t LowArena_MaxBlock = size_t(1) << 30;

class LowArena {
public:
    LowArena();
    ~LowArena();  // shutdown

    LowArena(const LowArena&) = delete;
    LowArena& operator=(const LowArena&) = delete;

    // Remembers the provider; regions are taken on demand. False when the provider has no
    // functions or regionSize is 0.
    bool init(const LowRegionProvider& provider, size_t regionSize = LowArena_DefaultRegionSize);
    // Gives every region back to the provider; blocks still live become invalid.
    void shutdown();

    // A block of size bytes, 16-byte aligned; null when size is 0 or above LowArena_MaxBlock, when
    // the provider has no more memory, or when a region it gave is not wholly below 4 GB.
    void* alloc(size_t size);
    void free(void* block);

    bool contains(const void* pointer) const;
    size_t bytesInUse() const;  // requested bytes of the live blocks
    uint32_t liveBlocks() const;
    uint32_t regionCount() const;

private:
    struct Region;

    bool addRegion(size_t minimumBlock);
    char* takeFree(size_t blockSize);
    void linkFree(char* block);
    void unlinkFree(char* block);
    void lock() const;
    void unlock() const;

    LowRegionProvider myProvider;
    size_t myRegionSize;
    Region* myRegions;
    char* myFreeList;
    size_t myBytesInUse;
    uint32_t myLiveBlocks;
    uint32_t myRegionCount;
    mutable std::atomic_flag myLock;
};

// The engine's one arena. The platform layer initialises it with its provider and installs it
// at start-up, before any pixel memory is allocated, and shuts it down last.
LowArena& engineLowArena();

// Makes the arena the block allocator behind memAllocBytes / memFreeBlock; null restores the
// default. Change it only while no block of the previous allocator is live.
void installLowArena(LowArena* arena);
