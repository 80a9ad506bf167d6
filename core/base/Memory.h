// Memory: the engine's allocation entry point and its test hooks.
//
// Every engine allocation goes through memAlloc, directly or through the global operator new:
// core (Memory.cpp) replaces the global operator new / new[] / delete / delete[] in all their
// forms (plain, nothrow, sized, over-aligned) with versions over malloc / free, the nothrow ones
// through memAlloc. Any program that links core and uses new gets them (the linker takes
// Memory.cpp's object to resolve operator new). Engine code allocates objects with
// `new (std::nothrow) T` and checks for null; nothing in the engine uses the throwing form (it
// keeps the standard behaviour for the C++ library and test code, and the failure hook does not
// count it). Because every form ends in malloc / free, the sanitizer builds see matching
// allocation and release and still report leaks.
//
// memAllocBytes / memFreeBlock are the one entry point for pixel and palette memory. They go
// through a replaceable block allocator (setBlockAllocator), so a platform can place that memory
// where it must (for example below 4 GB); the default is malloc / free. memAllocBytes(0) is null.
//
// Failure hook for tests: memSetFailAfter(n) lets n more counted allocations succeed and makes the
// next one fail (once); the counted allocations are memAlloc, memAllocBytes and the nothrow forms
// of operator new / new[]. MemFailGuard scopes it. The counter is atomic, so another thread's
// allocations count too; keep a guarded section to the operation under test. To show that every
// allocation of an operation is handled, fail each in turn until none is left to fail:
//
//     for (int32_t n = 0;; ++n) {
//         MemFailGuard guard(n);
//         const bool ok = operationUnderTest();
//         if (!guard.fired()) { EXPECT_TRUE(ok); break; }
//         EXPECT_FALSE(ok);   // and no leak: the sanitizer build checks that
//     }
#pragma once

#include <cstddef>
#include <cstdint>

// General heap memory (what operator new uses): null when memory runs out or the hook fires.
// A size of 0 gives a unique non-null block, as operator new requires.
void* memAlloc(size_t size);
void memFree(void* block);

// Pixel and palette memory: null when size is 0, when the block allocator fails or the hook fires.
void* memAllocBytes(size_t size);
void memFreeBlock(void* block);

using BlockAllocFn = void* (*)(void* userData, size_t size);
using BlockFreeFn = void (*)(void* userData, void* block);

// Replaces the allocator behind memAllocBytes / memFreeBlock; null functions restore malloc/free.
// Blocks must be freed by the allocator that made them: change it only while no block is live.
void setBlockAllocator(BlockAllocFn allocFn, BlockFreeFn freeFn, void* userData);

void memFill(void* destination, int32_t value, size_t count);  // the low byte of value
void memSet(void* destination, int32_t value, size_t count);
void memCopy(void* destination, const void* source, size_t count);

// Test hook: after `successes` more counted allocations, the next one fails; negative disables.
void memSetFailAfter(int32_t successes);
// Number of allocations the hook has made fail since the program started.
uint32_t memInjectedFailures();

class MemFailGuard {
public:
    explicit MemFailGuard(int32_t successes);
    ~MemFailGuard();
    // True when the hook made an allocation fail while this guard was alive.
    bool fired() const;

    MemFailGuard(const MemFailGuard&) = delete;
    MemFailGuard& operator=(const MemFailGuard&) = delete;

private:
    uint32_t myFailuresAtStart;
};
