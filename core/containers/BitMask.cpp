/*
 * Packs flag bytes or bit indices into 32-bit masks and computes integer powers that wrap.
 */
#include "core/containers/BitMask.h"

// Shifting a 32-bit value by a negative count or by 32 and more is undefined in C++, so the range
// test guards the shift.
uint32_t powerOfTwo(int32_t bit) { return (bit >= 0 && bit < 32) ? (1u << bit) : 0u; }

uint32_t boolsToMask(const uint8_t* bytes, int32_t count)
{
    uint32_t mask = 0;
    if (!bytes)
        return mask;
    for (int32_t i = 0; i < count && i < 32; ++i)
        if (bytes[i] != 0)
            mask |= powerOfTwo(i);
    return mask;
}

uint32_t indicesToMask(const int32_t* values, int32_t count, uint32_t initial)
{
    uint32_t mask = initial;
    if (values)
        for (int32_t i = 0; i < count; ++i)
            mask |= powerOfTwo(values[i]);
    return mask;
}

uint32_t boolsToMask(ByteArray bytes) { return boolsToMask(bytes.data(), bytes.size()); }

uint32_t indicesToMask(IntArray values, uint32_t initial)
{
    return indicesToMask(values.data(), values.size(), initial);
}

bool hasAllBits(uint32_t value, uint32_t mask) { return (value & mask) == mask; }

int32_t intPower(int32_t base, int32_t n)
{
    uint32_t result = 1;
    for (int32_t k = 0; k < n; ++k)
        result *= static_cast<uint32_t>(base);
    return static_cast<int32_t>(result);
}

// For n = 5 this is 32 - 1 = 31; for n = 32 the power wraps to 0 and the subtraction sets all 32
// bits, giving -1.
int32_t lowBitsMask(int32_t n) { return static_cast<int32_t>(static_cast<uint32_t>(intPower(2, n)) - 1u); }
