/*
 * Checks which allocations the failure hook counts and how the replaceable block allocator
 * behaves. A MemFailGuard arms a shared hook for its own scope: it lets a given number of counted
 * allocations through, fails the next one and then goes quiet, with fired() telling whether that
 * happened. Nothrow new, memAllocBytes and memAlloc are counted, while throwing new is not. The
 * block allocator is shared state as well, so the test that swaps it puts the default back before
 * its counter goes out of scope.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/base/Memory.h"

namespace {

TEST(MemoryTest, AllocBytesOfZeroIsNull)
{
    EXPECT_EQ(memAllocBytes(0), nullptr);
    memFreeBlock(nullptr);  // harmless
}

TEST(MemoryTest, FailHookMakesExactlyTheNthCountedAllocationFail)
{
    // Table of (successes allowed, allocation kind) : the allocation after them fails, the one
    // after that succeeds again.
    enum Kind { Kind_New, Kind_NewArray, Kind_Bytes, Kind_Alloc };
    for (Kind kind : {Kind_New, Kind_NewArray, Kind_Bytes, Kind_Alloc}) {
        for (int32_t allowed : {0, 1, 3}) {
            std::vector<bool> ok;
            {
                MemFailGuard guard(allowed);
                // Two rounds beyond the allowance are enough to see both the failure and the
                // recovery: with allowed = 1 the results are true, false, true.
                for (int32_t k = 0; k < allowed + 2; ++k) {
                    bool got = false;
                    switch (kind) {
                    case Kind_New: {
                        int* p = new (std::nothrow) int(7);
                        got = p != nullptr;
                        // Deleting a null pointer does nothing, so the failed round needs no
                        // branch of its own.
                        delete p;
                        break;
                    }
                    case Kind_NewArray: {
                        int* p = new (std::nothrow) int[16];
                        got = p != nullptr;
                        delete[] p;
                        break;
                    }
                    case Kind_Bytes: {
                        void* p = memAllocBytes(64);
                        got = p != nullptr;
                        memFreeBlock(p);
                        break;
                    }
                    case Kind_Alloc: {
                        void* p = memAlloc(64);
                        got = p != nullptr;
                        memFree(p);
                        break;
                    }
                    }
                    // The vector may grow here while the guard is armed; it uses throwing new,
                    // which the hook leaves out of its count.
                    ok.push_back(got);
                }
                EXPECT_TRUE(guard.fired());
            }
            for (int32_t k = 0; k < allowed + 2; ++k)
                EXPECT_EQ(ok[k], k != allowed) << "kind " << kind << " allowed " << allowed << " k " << k;
        }
    }
}

TEST(MemoryTest, OverAlignedNothrowNewIsCountedAndAligned)
{
    struct alignas(64) Wide {
        uint8_t bytes[64];
    };
    Wide* w = new (std::nothrow) Wide;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(w) % 64, 0u);
    delete w;
    // Armed only after the single object has been made, so the array request below is the first
    // counted allocation and fails.
    MemFailGuard guard(0);
    EXPECT_EQ(new (std::nothrow) Wide[3], nullptr);
    EXPECT_TRUE(guard.fired());
}

TEST(MemoryTest, GuardEndDisablesTheHook)
{
    {
        MemFailGuard guard(5);
        EXPECT_FALSE(guard.fired());
    }
    // Ten rounds exceed the allowance of 5, so a hook left armed would fail at k = 5.
    for (int k = 0; k < 10; ++k) {
        int* p = new (std::nothrow) int;
        ASSERT_NE(p, nullptr);
        delete p;
    }
}

TEST(MemoryTest, ThrowingNewIsNotCounted)
{
    MemFailGuard guard(0);
    std::vector<int> v(100, 1);  // library code uses the throwing form
    EXPECT_FALSE(guard.fired());
    EXPECT_EQ(memAllocBytes(8), nullptr);
    EXPECT_TRUE(guard.fired());
}

struct CountingAllocator {
    int allocs = 0;
    int frees = 0;
    size_t lastSize = 0;

    static void* alloc(void* user, size_t size)
    {
        auto* self = static_cast<CountingAllocator*>(user);
        ++self->allocs;
        self->lastSize = size;
        return std::malloc(size);
    }
    static void release(void* user, void* block)
    {
        ++static_cast<CountingAllocator*>(user)->frees;
        std::free(block);
    }
};

TEST(MemoryTest, BlockAllocatorIsReplaceableAndRestoredByNull)
{
    CountingAllocator counter;
    setBlockAllocator(&CountingAllocator::alloc, &CountingAllocator::release, &counter);
    void* block = memAllocBytes(300);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(memAllocBytes(0), nullptr);  // never reaches the allocator
    memFreeBlock(block);
    memFreeBlock(nullptr);
    EXPECT_EQ(counter.allocs, 1);
    EXPECT_EQ(counter.lastSize, 300u);
    EXPECT_EQ(counter.frees, 1);

    setBlockAllocator(nullptr, nullptr, nullptr);
    void* plain = memAllocBytes(16);
    ASSERT_NE(plain, nullptr);
    memFreeBlock(plain);
    // The count is still 1, so the 16-byte block did not pass through the counter.
    EXPECT_EQ(counter.allocs, 1);
}

TEST(MemoryTest, FillUsesTheLowByteAndCopyCopies)
{
    uint8_t bytes[8] = {};
    // Filling 6 bytes from index 1 leaves bytes 0 and 7 as zero sentinels against writing outside
    // the range.
    memFill(bytes + 1, 0x1234, 6);
    const uint8_t filled[8] = {0, 0x34, 0x34, 0x34, 0x34, 0x34, 0x34, 0};
    EXPECT_EQ(0, std::memcmp(bytes, filled, 8));
    uint8_t copy[8] = {};
    memCopy(copy, bytes, 8);
    EXPECT_EQ(0, std::memcmp(copy, filled, 8));
    memCopy(nullptr, nullptr, 0);
}

}  // namespace
