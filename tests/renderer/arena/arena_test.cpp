/*
 * Checks LowArena, which cuts blocks out of regions obtained from a LowRegionProvider and must
 * keep them below 4 GB. Most tests take real low regions from lowTestRegions, whose live count
 * shows whether they come back; others plug in providers that return high memory or nothing. Fill
 * patterns reveal overlapping blocks, and the arena's own counters are compared with what the test
 * holds. Under AddressSanitizer a further test looks at the poisoning around blocks.
 */
#include "renderer/LowArena.h"
#include "renderer/NativeRoutine.h"
#include "tests/renderer/arena/arena_region.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARENA_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// Clang announces the sanitizer through __has_feature and GCC through this macro; if both apply,
// repeating an identical definition is legal.
#define ARENA_TEST_ASAN 1
#endif
#if defined(ARENA_TEST_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace {

// A block the test holds: the size as requested and the byte it was filled with, so that a write
// by a neighbour shows up in intact.
struct Live {
    unsigned char* p;
    size_t size;
    unsigned char fill;
};

bool intact(const Live& b)
{
    for (size_t i = 0; i < b.size; ++i) {
        if (b.p[i] != b.fill) {
            return false;
        }
    }
    return true;
}

TEST(LowArena, FilledAcrossRegionsEveryBlockIsLowAlignedAndDistinct)
{
    LowArena arena;
    ASSERT_TRUE(arena.init(lowTestRegions(), 1 << 20));
    // A fixed seed repeats the same sequence of sizes and frees on each run.
    std::mt19937 rng(7);
    std::uniform_int_distribution<size_t> sizes(1, 40000);
    std::vector<Live> blocks;
    while (arena.regionCount() < 4) {
        const size_t size = sizes(rng);
        auto* p = static_cast<unsigned char*>(arena.alloc(size));
        ASSERT_NE(p, nullptr);
        const uintptr_t a = reinterpret_cast<uintptr_t>(p);
        // Tests the last byte, not the end, so a block may finish exactly at 4 GB.
        ASSERT_LE(a + size - 1, uintptr_t(UINT32_MAX));
        ASSERT_GE(a, uintptr_t(NativeHandle_Limit));
        ASSERT_EQ(a % 16, 0u);
        ASSERT_TRUE(arena.contains(p));
        // 37 is odd, so the bytes differ for any two block counts less than 256 apart.
        const auto fill = static_cast<unsigned char>(blocks.size() * 37 + 1);
        std::memset(p, fill, size);
        blocks.push_back({p, size, fill});
        // Free about a third as we go, so holes are reused and merged.
        if (rng() % 3 == 0) {
            const size_t victim = rng() % blocks.size();
            ASSERT_TRUE(intact(blocks[victim]));
            arena.free(blocks[victim].p);
            blocks.erase(blocks.begin() + static_cast<long>(victim));
        }
    }
    size_t total = 0;
    for (const Live& b : blocks) {
        EXPECT_TRUE(intact(b));
        total += b.size;
    }
    // The arena counts requested bytes, without headers or rounding.
    EXPECT_EQ(arena.bytesInUse(), total);
    EXPECT_EQ(arena.liveBlocks(), blocks.size());

    // A random order makes blocks merge with free neighbours on either side.
    std::shuffle(blocks.begin(), blocks.end(), rng);
    for (const Live& b : blocks) {
        arena.free(b.p);
    }
    EXPECT_EQ(arena.liveBlocks(), 0u);
    EXPECT_EQ(arena.bytesInUse(), 0u);

    // Everything merged back: a block of nearly a whole region fits without a new region.
    const uint32_t regions = arena.regionCount();
    // The 256 bytes held back leave room for the arena's own bookkeeping in the region.
    void* big = arena.alloc((1 << 20) - 256);
    EXPECT_NE(big, nullptr);
    EXPECT_EQ(arena.regionCount(), regions);
    arena.free(big);
}

TEST(LowArena, BlockLargerThanARegionGetsOneOfItsOwn)
{
    LowArena arena;
    ASSERT_TRUE(arena.init(lowTestRegions(), 64 << 10));
    auto* p = static_cast<unsigned char*>(arena.alloc(3 << 20));
    ASSERT_NE(p, nullptr);
    // Touching both ends shows that the whole 3 MB is mapped, although the usual region is 64 KB.
    p[0] = 1;
    p[(3 << 20) - 1] = 2;
    EXPECT_EQ(arena.regionCount(), 1u);
    arena.free(p);
}

TEST(LowArena, RefusedSizesAndMissingProvider)
{
    LowArena arena;
    EXPECT_EQ(arena.alloc(16), nullptr);  // no provider yet
    EXPECT_FALSE(arena.init(LowRegionProvider{nullptr, nullptr, nullptr}));
    ASSERT_TRUE(arena.init(lowTestRegions()));
    EXPECT_EQ(arena.alloc(0), nullptr);
    EXPECT_EQ(arena.alloc(LowArena_MaxBlock + 1), nullptr);
    arena.free(nullptr);
    // Regions are reserved on demand: neither init nor a refused size takes one.
    EXPECT_EQ(arena.regionCount(), 0u);
}

// A provider that hands out ordinary heap memory, which on this host lies above 4 GB.
void* reserveHigh(void* released, size_t size)
{
    (void)released;
    return std::aligned_alloc(4096, size);
}
void releaseHigh(void* released, void* base, size_t)
{
    // The provider's context pointer carries the test's counter.
    ++*static_cast<int*>(released);
    std::free(base);
}

TEST(LowArena, RegionNotWhollyBelowFourGigabytesIsRefusedAndGivenBack)
{
    int released = 0;
    void* probe = std::malloc(16);
    const bool heapIsHigh = reinterpret_cast<uintptr_t>(probe) > UINT32_MAX;
    std::free(probe);
    if (!heapIsHigh) {
        GTEST_SKIP() << "the heap lies below 4 GB on this host";
    }
    LowArena arena;
    ASSERT_TRUE(arena.init(LowRegionProvider{reserveHigh, releaseHigh, &released}, 64 << 10));
    EXPECT_EQ(arena.alloc(100), nullptr);
    // The unsuitable region goes back once and at once, not at shutdown.
    EXPECT_EQ(released, 1);
    EXPECT_EQ(arena.regionCount(), 0u);
}

void* reserveNone(void*, size_t) { return nullptr; }
void releaseNone(void*, void*, size_t) {}

TEST(LowArena, ExhaustedProviderGivesNull)
{
    LowArena arena;
    ASSERT_TRUE(arena.init(LowRegionProvider{reserveNone, releaseNone, nullptr}));
    EXPECT_EQ(arena.alloc(64), nullptr);
    EXPECT_EQ(arena.liveBlocks(), 0u);
}

TEST(LowArena, ShutdownGivesEveryRegionBack)
{
    const uint32_t before = lowTestRegionsLive();
    {
        LowArena arena;
        ASSERT_TRUE(arena.init(lowTestRegions(), 64 << 10));
        for (int i = 0; i < 8; ++i) {
            // Two blocks of 40 KB do not fit in 64 KB, so several regions are needed. None is
            // freed here, which leaves their release to the destructor.
            ASSERT_NE(arena.alloc(40 << 10), nullptr);
        }
        EXPECT_GT(lowTestRegionsLive(), before);
    }
    EXPECT_EQ(lowTestRegionsLive(), before);
}

#if defined(ARENA_TEST_ASAN)
TEST(LowArena, FreeSpaceAndBlockTailsArePoisoned)
{
    LowArena arena;
    ASSERT_TRUE(arena.init(lowTestRegions(), 64 << 10));
    auto* p = static_cast<char*>(arena.alloc(20));
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(__asan_address_is_poisoned(p));
    EXPECT_FALSE(__asan_address_is_poisoned(p + 19));
    EXPECT_TRUE(__asan_address_is_poisoned(p + 20));  // the rounding tail
    EXPECT_TRUE(__asan_address_is_poisoned(p - 1));   // the header
    // Keeps a live block in the region while p is freed.
    auto* q = static_cast<char*>(arena.alloc(20));
    arena.free(p);
    EXPECT_TRUE(__asan_address_is_poisoned(p));
    arena.free(q);
}
#endif

}  // namespace
