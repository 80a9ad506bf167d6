/*
 * Looks up keys in sorted arrays and unpacks zlib data whose size is known beforehand.
 */
#include "core/base/Utility.h"

#include <zlib.h>

int32_t binarySearch(const int32_t* sorted, int32_t count, int32_t key)
{
    if (!sorted)
        return -1;
    int32_t lo = 0;
    int32_t hi = count - 1;
    while (lo <= hi) {
        // Halving the distance avoids overflow in lo + hi. Among duplicates, whichever is hit
        // first is returned.
        const int32_t mid = lo + (hi - lo) / 2;
        if (sorted[mid] == key)
            return mid;
        if (key < sorted[mid])
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

bool inflateExact(const uint8_t* compressed, uint32_t compressedCount, uint8_t* destination, uint32_t expectedLength)
{
    if (!compressed || compressedCount == 0)
        return true;
    if (!destination)
        return false;
    // Goes in as the room available and comes back as the bytes produced.
    uLongf length = expectedLength;
    const int rc = uncompress(destination, &length, compressed, compressedCount);
    return rc == Z_OK && length == expectedLength;
}
