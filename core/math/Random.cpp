/*
 * Produces random words in blocks: regenerate() renews the whole state, and next() hands out one
 * tempered word at a time until the block is used up. The range functions reduce that word, so
 * each call costs exactly one draw.
 */
#include "core/math/Random.h"

#include "core/base/Clock.h"

namespace {
// Lies above StateSize so that the one comparison in next() catches both cases.
constexpr int32_t NeverSeeded = Random::StateSize + 1;
constexpr int32_t ShiftDistance = 397;
constexpr uint32_t UpperMask = 0x80000000u;
constexpr uint32_t LowerMask = 0x7FFFFFFFu;
}  // namespace

Random::Random() : Service(ServiceId_Random), myIndex(NeverSeeded), myMag01{0, 0x9908B0DFu}, myState{}
{
    seed(secondsSince1970());
}

Random::~Random() = default;

void Random::seed(uint32_t seed)
{
    myState[0] = seed;
    for (int32_t i = 1; i < StateSize; ++i) {
        const uint32_t previous = myState[i - 1];
        myState[i] = 1812433253u * (previous ^ (previous >> 30)) + static_cast<uint32_t>(i);
    }
    myIndex = StateSize;
}

void Random::regenerate()
{
    // Ascending order matters: from k = 227 on, the word 397 places ahead wraps round to one
    // already renewed in this pass.
    for (int32_t k = 0; k < StateSize; ++k) {
        const uint32_t y = (myState[k] & UpperMask) | (myState[(k + 1) % StateSize] & LowerMask);
        myState[k] = myState[(k + ShiftDistance) % StateSize] ^ (y >> 1) ^ myMag01[y & 1u];
    }
    myIndex = 0;
}

uint32_t Random::next()
{
    if (myIndex >= StateSize) {
        if (myIndex == NeverSeeded) {
            seed(secondsSince1970());
        }
        regenerate();
    }
    uint32_t y = myState[myIndex++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

uint32_t Random::nextBelow(uint32_t n)
{
    const uint32_t value = next();
    return n != 0 ? value % n : 0;
}

int32_t Random::nextInRange(int32_t lo, int32_t hi)
{
    // Unsigned arithmetic avoids signed overflow: -2 to 3 gives a span of 6.
    const uint32_t span = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1u;
    const uint32_t value = next();
    // A span of 0 is the whole 32-bit range: every value is in it.
    const uint32_t offset = span != 0 ? value % span : value;
    return static_cast<int32_t>(static_cast<uint32_t>(lo) + offset);
}
