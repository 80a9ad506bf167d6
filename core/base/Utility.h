// Utility: binary search of sorted ids and one-call inflation.
#pragma once

#include <cstdint>

// Index of an element equal to key in the ascending (signed) array, or -1; null gives -1.
int32_t binarySearch(const int32_t* sorted, int32_t count, int32_t key);

// True at once when there are no compressed bytes; else zlib's one-call decompression (zlib
// format) into destination, true only when it succeeds and yields exactly expectedLength bytes.
bool inflateExact(const uint8_t* compressed, uint32_t compressedCount, uint8_t* destination, uint32_t expectedLength);
