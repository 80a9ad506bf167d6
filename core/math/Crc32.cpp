/*
 * Computes a checksum a byte at a time, using a 256-entry table made on first use.
 */
#include "core/math/Crc32.h"

Crc32::Crc32() : Service(ServiceId_Crc32), myTable{} {}

Crc32::~Crc32() = default;

void Crc32::buildTable()
{
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i << 24;
        for (int32_t bit = 0; bit < 8; ++bit) {
            c = (c & 0x80000000u) != 0 ? (c << 1) ^ Polynomial : c << 1;
        }
        myTable[i] = c;
    }
}

uint32_t Crc32::compute(const void* bytes, size_t length)
{
    if (!isTableBuilt()) {
        buildTable();
    }
    const uint8_t* at = static_cast<const uint8_t*>(bytes);
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        // The top byte of c joined with the input byte picks the entry, so one lookup replaces
        // eight single-bit steps.
        c = (c << 8) ^ myTable[(c >> 24) ^ at[i]];
    }
    return ~c;
}
