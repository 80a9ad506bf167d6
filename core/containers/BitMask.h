// Bit masks: a list of flags or of bit indices turned into a 32-bit mask, and small powers.
#pragma once

#include <cstdint>

#include "core/containers/Array.h"

// 1 << bit for bit 0..31, 0 for any other bit.
uint32_t powerOfTwo(int32_t bit);

// OR of bit i for every index i < 32 whose byte is not 0; bytes from index 32 on are ignored.
uint32_t boolsToMask(const uint8_t* bytes, int32_t count);
// initial ORed with bit v for every value v of the list; values outside 0..31 are ignored.
uint32_t indicesToMask(const int32_t* values, int32_t count, uint32_t initial);
// The array forms the game code uses (taken by value, as the game passes them).
uint32_t boolsToMask(ByteArray bytes);
uint32_t indicesToMask(IntArray values, uint32_t initial);
bool hasAllBits(uint32_t value, uint32_t mask);
// 2^n - 1 through intPower (2, n): 0 for n <= 0; wraps on 32 bits from n = 32 on.
int32_t lowBitsMask(int32_t n);
// base multiplied n times into 1 (1 when n <= 0), wrapping on 32 bits.
int32_t intPower(int32_t base, int32_t n);
