// Random: the engine's random-number service, the Mersenne Twister MT19937.
//
// Its outputs are exactly those of the published MT19937 for the same 32-bit seed (the same as
// std::mt19937). It is seeded from the wall clock when constructed; a generator that was never
// seeded seeds itself from the wall clock at its first draw. Registered under ServiceId_Random.
#pragma once

#include "core/runtime/Service.h"

#include <cstdint>

class Random : public Service {
public:
    static constexpr int32_t StateSize = 624;

    Random();
    ~Random() override;

    void seed(uint32_t seed);
    uint32_t next();
    // next() mod n, unsigned; 0 for n = 0.
    uint32_t nextBelow(uint32_t n);
    // lo + (next() mod (hi - lo + 1)), unsigned: lo .. hi inclusive for hi >= lo. The full 32-bit
    // range (lo = INT32_MIN, hi = INT32_MAX) gives every value.
    int32_t nextInRange(int32_t lo, int32_t hi);

private:
    void regenerate();

    int32_t myIndex;  // 624: regenerate before the next output; 625: never seeded
    uint32_t myMag01[2];
    uint32_t myState[StateSize];
};
