/*
 * Checks a signed binary search, decompression to an exact size, and the replaceable clock. The
 * compressed input is made with zlib's own compress, so inflateExact is judged against an
 * independent producer. The clock source is shared state: its callbacks receive the user pointer
 * given with them, and passing null brings the standard source back before the fake goes out of
 * scope.
 */
#include <gtest/gtest.h>

#include <vector>
#include <zlib.h>

#include "core/base/Clock.h"
#include "core/base/Utility.h"

namespace {

TEST(UtilityTest, BinarySearch)
{
    const int32_t sorted[] = {-7, 1, 3, 5, 7};
    // The search starts past -7, so index 2 counts from the value 1.
    EXPECT_EQ(binarySearch(sorted + 1, 4, 5), 2);
    EXPECT_EQ(binarySearch(sorted + 1, 4, 4), -1);
    EXPECT_EQ(binarySearch(sorted, 5, -7), 0);
    EXPECT_EQ(binarySearch(sorted, 5, 7), 4);
    EXPECT_EQ(binarySearch(sorted, 0, 1), -1);
    EXPECT_EQ(binarySearch(nullptr, 5, 1), -1);
    // Signed order: ids with bit 31 set sort first.
    const int32_t ids[] = {INT32_MIN, -1, 0, INT32_MAX};
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(binarySearch(ids, 4, ids[k]), k);
}

TEST(UtilityTest, InflateExactAgainstZlibCompress)
{
    std::vector<uint8_t> plain(1000);
    for (size_t k = 0; k < plain.size(); ++k)
        plain[k] = static_cast<uint8_t>(k * 7 / 13);
    uLongf packedSize = compressBound(plain.size());
    std::vector<uint8_t> packed(packedSize);
    // compress replaces packedSize with the real length; the vector keeps its larger bound, so
    // packedSize is what must be passed on.
    ASSERT_EQ(compress(packed.data(), &packedSize, plain.data(), plain.size()), Z_OK);

    std::vector<uint8_t> out(plain.size());
    EXPECT_TRUE(inflateExact(packed.data(), static_cast<uint32_t>(packedSize), out.data(), 1000));
    EXPECT_EQ(out, plain);
    std::vector<uint8_t> larger(2000);
    EXPECT_FALSE(inflateExact(packed.data(), static_cast<uint32_t>(packedSize), larger.data(), 2000));   // short
    EXPECT_FALSE(inflateExact(packed.data(), static_cast<uint32_t>(packedSize), out.data(), 999));       // does not fit
    // The last 4 bytes of a zlib stream are its checksum, so this fails although the compressed
    // data itself is whole.
    EXPECT_FALSE(inflateExact(packed.data(), static_cast<uint32_t>(packedSize) - 4, out.data(), 1000));  // cut
    EXPECT_TRUE(inflateExact(packed.data(), 0, out.data(), 1000));
}

struct FakeClock {
    uint32_t ms = 0;
    static uint32_t tick(void* user) { return static_cast<FakeClock*>(user)->ms; }
    static uint32_t seconds(void*) { return 1234567890u; }
};

TEST(ClockTest, SourceIsReplaceable)
{
    FakeClock clock;
    const ClockSource source = {&FakeClock::tick, &FakeClock::seconds, &clock};
    setClockSource(&source);
    clock.ms = 20;
    EXPECT_EQ(systemTickCount(), 20u);
    clock.ms = 45;
    EXPECT_EQ(systemTickCount(), 45u);
    EXPECT_EQ(secondsSince1970(), 1234567890u);
    setClockSource(nullptr);
    // The standard wall clock is past 2020.
    EXPECT_GT(secondsSince1970(), 1577836800u);
}

}  // namespace
