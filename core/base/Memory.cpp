/*
 * Implements the heap entry points, the replaceable block allocator and the global operator new
 * and delete over the malloc family. Counted allocations first ask hookFires, which may turn one
 * of them into a null result; the throwing forms bypass it. The failure hook is atomic, while the
 * block allocator record is plain global data without locking.
 */
#include "core/base/Memory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Counted allocations left before the injected failure; negative when the hook is off.
std::atomic<int32_t> gFailCountdown{-1};
std::atomic<uint32_t> gInjectedFailures{0};

// Takes one step of the countdown and tells whether this allocation must fail. Starting from 2,
// two calls move it to 1 and then 0 and return false; the third finds 0, stores -1, which turns
// the hook off, and returns true.
bool hookFires()
{
    int32_t left = gFailCountdown.load(std::memory_order_relaxed);
    while (left >= 0) {
        const int32_t next = left == 0 ? -1 : left - 1;
        // A failed exchange reloads left, so the loop recomputes next from the current value. Two
        // threads therefore cannot both take the same step, and only one sees the injected
        // failure.
        if (gFailCountdown.compare_exchange_weak(left, next, std::memory_order_relaxed)) {
            if (left == 0) {
                gInjectedFailures.fetch_add(1, std::memory_order_relaxed);
                return true;
            }
            return false;
        }
    }
    return false;
}

void* defaultBlockAlloc(void*, size_t size) { return std::malloc(size); }
void defaultBlockFree(void*, void* block) { std::free(block); }

struct BlockAllocator {
    BlockAllocFn alloc = defaultBlockAlloc;
    BlockFreeFn free = defaultBlockFree;
    void* userData = nullptr;
};
BlockAllocator gBlockAllocator;

// malloc(0) may return null, which callers would read as out of memory, so at least one byte is
// requested.
void* plainAlloc(size_t size) { return std::malloc(size ? size : 1); }

// aligned_alloc wants a size that is a multiple of the alignment.
void* alignedAlloc(size_t size, std::align_val_t alignment)
{
    const size_t a = static_cast<size_t>(alignment);
    // Rounds up to a multiple of the alignment: size 20 with alignment 16 gives 35, less 35 % 16 =
    // 3, so 32.
    const size_t rounded = (size ? size : 1) + a - 1;
    // The sum wrapped around for a size near the maximum; without this test a tiny block would be
    // returned for a huge request.
    if (rounded < size)
        return nullptr;
    return std::aligned_alloc(a, rounded - rounded % a);
}

void* countedAlignedAlloc(size_t size, std::align_val_t alignment)
{
    if (hookFires())
        return nullptr;
    return alignedAlloc(size, alignment);
}

// Follows the standard operator new protocol: the installed new-handler may release memory, so the
// allocation is retried after each call. The loop ends with a block, with bad_alloc when no
// handler is set, or with whatever the handler throws.
void* throwingAlignedAlloc(size_t size, std::align_val_t alignment)
{
    for (;;) {
        if (void* p = alignedAlloc(size, alignment))
            return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void* throwingAlloc(size_t size)
{
    for (;;) {
        if (void* p = plainAlloc(size))
            return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

}  // namespace

void* memAlloc(size_t size)
{
    if (hookFires())
        return nullptr;
    return plainAlloc(size);
}

void memFree(void* block) { std::free(block); }

void* memAllocBytes(size_t size)
{
    // The size is tested first, so a request for 0 bytes does not use up a step of the failure
    // countdown.
    if (size == 0 || hookFires())
        return nullptr;
    return gBlockAllocator.alloc(gBlockAllocator.userData, size);
}

void memFreeBlock(void* block)
{
    if (block)
        gBlockAllocator.free(gBlockAllocator.userData, block);
}

void setBlockAllocator(BlockAllocFn allocFn, BlockFreeFn freeFn, void* userData)
{
    // The two functions are accepted only as a pair; if either is null both defaults return, so a
    // block never goes to the free function of another allocator.
    if (allocFn && freeFn) {
        gBlockAllocator.alloc = allocFn;
        gBlockAllocator.free = freeFn;
        gBlockAllocator.userData = userData;
    } else {
        gBlockAllocator = BlockAllocator();
    }
}

void memFill(void* destination, int32_t value, size_t count) { memSet(destination, value & 0xFF, count); }

void memSet(void* destination, int32_t value, size_t count)
{
    // With a count of 0 the pointer is not touched and may be null.
    if (count)
        std::memset(destination, value, count);
}

void memCopy(void* destination, const void* source, size_t count)
{
    // memmove allows source and destination to overlap.
    if (count)
        std::memmove(destination, source, count);
}

void memSetFailAfter(int32_t successes) { gFailCountdown.store(successes < 0 ? -1 : successes); }

uint32_t memInjectedFailures() { return gInjectedFailures.load(); }

// The failure total is read before the hook is armed, so fired() compares against the state before
// this guard.
MemFailGuard::MemFailGuard(int32_t successes) : myFailuresAtStart(memInjectedFailures()) { memSetFailAfter(successes); }

// Turns the hook off rather than restoring an earlier countdown, so an inner guard also disarms
// the outer one.
MemFailGuard::~MemFailGuard() { memSetFailAfter(-1); }

bool MemFailGuard::fired() const { return memInjectedFailures() != myFailuresAtStart; }

// Replacements of the global allocation functions. The nothrow forms are the engine's and are
// counted by the hook; the throwing forms serve the C++ library and tests.
void* operator new(size_t size) { return throwingAlloc(size); }
void* operator new[](size_t size) { return throwingAlloc(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return memAlloc(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return memAlloc(size); }
void operator delete(void* block) noexcept { memFree(block); }
void operator delete[](void* block) noexcept { memFree(block); }
void operator delete(void* block, size_t) noexcept { memFree(block); }
void operator delete[](void* block, size_t) noexcept { memFree(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { memFree(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { memFree(block); }

// Over-aligned forms, so that every allocation of a program ends in the same malloc family.
void* operator new(size_t size, std::align_val_t a) { return throwingAlignedAlloc(size, a); }
void* operator new[](size_t size, std::align_val_t a) { return throwingAlignedAlloc(size, a); }
void* operator new(size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return countedAlignedAlloc(size, a);
}
void* operator new[](size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return countedAlignedAlloc(size, a);
}
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
