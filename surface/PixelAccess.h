// PixelAccess: loads and stores of 16- and 32-bit pixel words at any address.
//
// Pixel memory is reached through byte pointers whose alignment the caller does not promise, so
// every word goes through memcpy (one load or store on the host, no misaligned or type-punned
// access). Words are little-endian, as the pixel formats define them.
#pragma once

#include <cstdint>
#include <cstring>

inline uint16_t loadU16(const void* p)
{
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline uint32_t loadU32(const void* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void storeU16(void* p, uint16_t v) { std::memcpy(p, &v, sizeof v); }
inline void storeU32(void* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

// Pointer plus a signed byte offset, for rows that run toward lower addresses.
inline uint8_t* byteOffset(void* p, intptr_t bytes) { return static_cast<uint8_t*>(p) + bytes; }
inline const uint8_t* byteOffset(const void* p, intptr_t bytes) { return static_cast<const uint8_t*>(p) + bytes; }
