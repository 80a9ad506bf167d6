// Random numbers against the standard library's MT19937, and the range operations.
#include "core/math/Random.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestRoot.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>

namespace {

TEST(Random, DrawsExactlyTheStandardMt19937Outputs)
{
    TestRoot root;
    Random random;
    // 2000 draws cross three regenerations of the state.
    for (uint32_t seed : {0u, 1u, 5489u, 19650218u, 0x7FFFFFFFu, 0xFFFFFFFFu, 123456789u}) {
        // The same object is seeded again after 2000 draws, so nothing of the previous state or
        // position may survive a seed call.
        random.seed(seed);
        std::mt19937 reference(seed);
        for (int32_t i = 0; i < 2000; ++i) {
            ASSERT_EQ(random.next(), reference()) << "seed " << seed << " draw " << i;
        }
    }
}

TEST(Random, KnownValuesForTheDefaultSeed)
{
    TestRoot root;
    Random random;
    random.seed(5489);
    EXPECT_EQ(random.next(), 3499211612u);
    // One draw came before the loop and 9998 happen in it, which makes the next one number 10000.
    for (int32_t i = 1; i < 9999; ++i) {
        random.next();
    }
    EXPECT_EQ(random.next(), 4123659995u);  // the 10000th output, as the C++ standard states it
}

TEST(Random, IsSeededFromTheWallClockAndRegistered)
{
    // The clock has to exist before the Random below, whose constructor takes its seed from it.
    TestClock clock(0, 1700000000u);
    TestRoot root;
    Random* random = new Random();
    EXPECT_EQ(findService(ServiceId_Random), random);
    std::mt19937 reference(1700000000u);
    // 700 draws go past the 624 words of the generator's state, so the first regeneration is
    // compared too.
    for (int32_t i = 0; i < 700; ++i) {
        ASSERT_EQ(random->next(), reference());
    }
}

TEST(Random, RangeOperationsFollowTheRawDraws)
{
    TestRoot root;
    Random random;
    random.seed(42);
    std::mt19937 reference(42);
    struct Case {
        int32_t lo;
        int32_t hi;
    };
    const Case cases[] = {{0, 1}, {5, 5}, {-3, 3}, {INT_MIN, -1}, {0, INT_MAX}, {-1000, 1000}};
    for (const Case& c : cases) {
        // Unsigned arithmetic lets the span exceed INT_MAX: for INT_MIN to -1 it is 0xFFFFFFFF -
        // 0x80000000 + 1 = 2^31.
        const uint32_t span = static_cast<uint32_t>(c.hi) - static_cast<uint32_t>(c.lo) + 1u;
        std::set<int32_t> seen;
        for (int32_t i = 0; i < 200; ++i) {
            const int32_t v = random.nextInRange(c.lo, c.hi);
            // Exactly one reference draw is paired with each call, even for the range 5 to 5,
            // where the result is already fixed. A call that drew twice or not at all would put
            // every later comparison out of step.
            const uint32_t raw = reference();
            ASSERT_EQ(v, static_cast<int32_t>(static_cast<uint32_t>(c.lo) + raw % span));
            ASSERT_GE(v, c.lo);
            ASSERT_LE(v, c.hi);
            seen.insert(v);
        }
        // With only two possible values, 200 draws must show both, which proves that the upper
        // bound is included.
        if (c.lo == 0 && c.hi == 1) {
            EXPECT_EQ(seen, (std::set<int32_t>{0, 1}));
        }
        if (c.lo == 5) {
            EXPECT_EQ(seen, (std::set<int32_t>{5}));
        }
    }
    for (uint32_t n : {1u, 2u, 7u, 1000u, 0xFFFFFFFFu}) {
        ASSERT_EQ(random.nextBelow(n), reference() % n);
    }
}

// The whole 32-bit range has a span of 2^32, which does not fit: every draw is in range.
TEST(Random, FullRangeAndZeroBoundDoNotDivideByZero)
{
    TestRoot root;
    Random random;
    random.seed(7);
    std::mt19937 reference(7);
    for (int32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(random.nextInRange(INT_MIN, INT_MAX),
                  static_cast<int32_t>(static_cast<uint32_t>(INT_MIN) + reference()));
    }
    EXPECT_EQ(random.nextBelow(0), 0u);
    reference();
    EXPECT_EQ(random.next(), reference());  // nextBelow(0) still used up one draw
}

}  // namespace
