// PixelChannels: the channel widening and packing of the pixel formats as inline value functions,
// shared by the per-pixel extractors and the blitters' inner loops (which cannot afford a call
// per channel). Inputs are pixel words; outputs are 8-bit channels or packed words.
#pragma once

#include <cstdint>

inline uint32_t widen5Bits(uint32_t c) { return ((c << 3) | (c >> 2)) & 0xFF; }
// The top three bits of the six land in bits 0-2, overlapping bit 2 of the shifted value.
inline uint32_t widen6Bits(uint32_t c) { return ((c << 2) | (c >> 3)) & 0xFF; }
// X14R6G6B6 repeats the low two bits of each channel.
inline uint32_t widen6LowBits(uint32_t c) { return ((c << 2) | (c & 3)) & 0xFF; }

inline uint32_t redOf565(uint32_t v) { return widen5Bits((v >> 11) & 0x1F); }
inline uint32_t greenOf565(uint32_t v) { return widen6Bits((v >> 5) & 0x3F); }
inline uint32_t blueOf565(uint32_t v) { return widen5Bits(v & 0x1F); }

inline uint32_t redOf1555(uint32_t v) { return widen5Bits((v >> 10) & 0x1F); }
inline uint32_t greenOf1555(uint32_t v) { return widen5Bits((v >> 5) & 0x1F); }
inline uint32_t blueOf1555(uint32_t v) { return widen5Bits(v & 0x1F); }

inline uint32_t alphaOf4444(uint32_t v) { return ((v >> 12) & 0xF) * 17; }
inline uint32_t redOf4444(uint32_t v) { return ((v >> 8) & 0xF) * 17; }
inline uint32_t greenOf4444(uint32_t v) { return ((v >> 4) & 0xF) * 17; }
inline uint32_t blueOf4444(uint32_t v) { return (v & 0xF) * 17; }

inline uint32_t redOfX14(uint32_t v) { return widen6LowBits((v >> 12) & 0x3F); }
inline uint32_t greenOfX14(uint32_t v) { return widen6LowBits((v >> 6) & 0x3F); }
inline uint32_t blueOfX14(uint32_t v) { return widen6LowBits(v & 0x3F); }

inline uint32_t alphaOf8888(uint32_t v) { return v >> 24; }
inline uint32_t redOf8888(uint32_t v) { return (v >> 16) & 0xFF; }
inline uint32_t greenOf8888(uint32_t v) { return (v >> 8) & 0xFF; }
inline uint32_t blueOf8888(uint32_t v) { return v & 0xFF; }

inline uint16_t pack565(uint32_t r, uint32_t g, uint32_t b)
{
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}
inline uint32_t packX14(uint32_t r, uint32_t g, uint32_t b) { return ((r >> 2) << 12) | ((g >> 2) << 6) | (b >> 2); }
inline uint32_t packX8(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | (r << 16) | (g << 8) | b; }

// (s * a + d * (255 - a)) >> 8, kept to 8 bits.
inline uint32_t blendChannel(uint32_t s, uint32_t d, uint32_t a) { return ((s * a + d * (255 - a)) >> 8) & 0xFF; }
