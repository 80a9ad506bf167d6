// Palette loading: fills a palette resource's Palette from its archive data.
//
// The stored entries are four bytes each, blue, green, red and a fourth byte, read unchanged as
// little-endian A8R8G8B8 words; loaded palettes are opaque (every alpha byte becomes 0xFF). The
// resource layer calls this through its palette hook.
#pragma once

#include <cstdint>

class DataInput;
class Palette;

constexpr uint32_t DataType_Palette32 = 0x40547DA2u;

// Clears the palette, then for DataType_Palette32 reads all the stream's available bytes as
// entries (count = bytes / 4, format A8R8G8B8). False, with the palette empty, for another data
// type, a stream error or when the entries cannot be allocated.
bool loadPalette(Palette& palette, DataInput& stream, uint32_t dataType);
