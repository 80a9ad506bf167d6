// Pixel formats and colour: the TeskFormat codes, the Color record and per-pixel conversions.
//
// A TeskFormat is a 32-bit code: bits 0-4 bytes per pixel (0 for the 4-bit palettised formats),
// bits 8-11 channel count, bit 12 packed channels, bit 13 alpha only, bit 14 alpha, bit 15
// palettised, bits 16-23 a format number. 0 (WUD_F_MATCH) is no format.
// Every routine here is stateless arithmetic on one pixel the caller points at; pixels are read
// with byte-wise loads, so a pointer may have any alignment. Channels narrower than 8 bits are
// widened by repeating their top bits, so full scale gives 255 and zero gives 0.
#pragma once

#include <cstdint>

using TeskFormat = uint32_t;

constexpr TeskFormat WUD_F_MATCH = 0;
constexpr TeskFormat TeskFormat_R4G4B4 = 0x11302;
constexpr TeskFormat TeskFormat_R5G6B5 = 0x21302;
constexpr TeskFormat TeskFormat_A1R5G5B5 = 0x45402;
constexpr TeskFormat TeskFormat_A4R4G4B4 = 0x65402;
constexpr TeskFormat TeskFormat_X14R6G6B6 = 0x81304;
constexpr TeskFormat TeskFormat_R8G8B8 = 0x90303;
constexpr TeskFormat TeskFormat_X8R8G8B8 = 0xB0304;
constexpr TeskFormat TeskFormat_A8R8G8B8 = 0xC4404;
constexpr TeskFormat TeskFormat_ARGB_fixed = 0x1E4410;
constexpr TeskFormat TeskFormat_RGBA_fixed = 0x1F4410;
constexpr TeskFormat TeskFormat_L8 = 0x280101;
constexpr TeskFormat TeskFormat_A8 = 0x296101;
constexpr TeskFormat TeskFormat_I8 = 0x2A4101;
constexpr TeskFormat TeskFormat_A8L8 = 0x2B4202;
constexpr TeskFormat TeskFormat_P16X8R8G8B8 = 0x328300;
constexpr TeskFormat TeskFormat_P16A8R8G8B8 = 0x33C400;
constexpr TeskFormat TeskFormat_P256X8R8G8B8 = 0x348301;
constexpr TeskFormat TeskFormat_P256A8R8G8B8 = 0x35C401;
constexpr TeskFormat TeskFormat_Z32 = 0x520104;
constexpr TeskFormat TeskFormat_S8 = 0x550101;
constexpr TeskFormat TeskFormat_S32 = 0x570104;

constexpr uint32_t TeskFormat_BytesMask = 0x1F;
constexpr uint32_t TeskFormat_PalettisedBit = 0x8000;

inline uint32_t teskBytesPerPixel(TeskFormat format) { return format & TeskFormat_BytesMask; }
inline bool teskIsPalettised(TeskFormat format) { return (format & TeskFormat_PalettisedBit) != 0; }

// Four signed 16.16 channels, alpha, red, green, blue: the memory image of an ARGB_fixed pixel.
// A channel made from a byte holds byte * 257 (full intensity 0xFFFF).
struct Color {
    int32_t alpha;
    int32_t red;
    int32_t green;
    int32_t blue;

    void set(int32_t a, int32_t r, int32_t g, int32_t b);
    // The low 8 bits of each argument times 257.
    void setBytes(int32_t a, int32_t r, int32_t g, int32_t b);

    // A channel as a byte: 0 below 0, 255 at 0x10000 and above, else bits 8-15.
    uint8_t alphaByte() const;
    uint8_t redByte() const;
    uint8_t greenByte() const;
    uint8_t blueByte() const;

    bool equals(const Color& other) const;
    // Sets the colour from one pixel of the format; unchanged for formats it does not know.
    Color& fromPixel(TeskFormat format, const void* pixel);
};

static_assert(sizeof(Color) == 16, "Color is the 16-byte ARGB_fixed pixel");

// The byte rule of a 16.16 channel (see Color).
uint8_t fixedChannelByte(int32_t channel);

// alpha << 24 | (red & 0xFF) << 16 | (green & 0xFF) << 8 | (blue & 0xFF).
uint32_t packArgb32(uint32_t alpha, uint32_t red, uint32_t green, uint32_t blue);

// Channel extractors: one pixel in, one channel 0-255 out.
uint8_t pixelRedR5G6B5(const void* pixel);
uint8_t pixelGreenR5G6B5(const void* pixel);
uint8_t pixelBlueR5G6B5(const void* pixel);
uint8_t pixelAlphaA1R5G5B5(const void* pixel);
uint8_t pixelRedA1R5G5B5(const void* pixel);
uint8_t pixelGreenA1R5G5B5(const void* pixel);
uint8_t pixelBlueA1R5G5B5(const void* pixel);
uint8_t pixelAlphaA4R4G4B4(const void* pixel);
uint8_t pixelRedA4R4G4B4(const void* pixel);
uint8_t pixelGreenA4R4G4B4(const void* pixel);
uint8_t pixelBlueA4R4G4B4(const void* pixel);
uint8_t pixelRedX14R6G6B6(const void* pixel);
uint8_t pixelGreenX14R6G6B6(const void* pixel);
uint8_t pixelBlueX14R6G6B6(const void* pixel);
uint8_t pixelRedR8G8B8(const void* pixel);
uint8_t pixelGreenR8G8B8(const void* pixel);
uint8_t pixelBlueR8G8B8(const void* pixel);
uint8_t pixelRedX8R8G8B8(const void* pixel);
uint8_t pixelGreenX8R8G8B8(const void* pixel);
uint8_t pixelBlueX8R8G8B8(const void* pixel);
uint8_t pixelAlphaA8R8G8B8(const void* pixel);
uint8_t pixelRedA8R8G8B8(const void* pixel);
uint8_t pixelGreenA8R8G8B8(const void* pixel);
uint8_t pixelBlueA8R8G8B8(const void* pixel);
uint8_t pixelRedRgbaFixed(const void* pixel);
uint8_t pixelGreenRgbaFixed(const void* pixel);
uint8_t pixelBlueRgbaFixed(const void* pixel);
uint8_t pixelAlphaRgbaFixed(const void* pixel);

// Conversions of one source pixel; 0 for a source format they do not handle.
uint16_t pixelToR5G6B5(TeskFormat format, const void* pixel);
uint32_t pixelToX8R8G8B8(TeskFormat format, const void* pixel);
uint32_t pixelToA8R8G8B8(TeskFormat format, const void* pixel);
// The same, except that a Z32 source passes through (its top 16 bits for R5G6B5, the word itself
// for the 32-bit targets).
uint16_t pixelToR5G6B5OrDepth(TeskFormat format, const void* pixel);
uint32_t pixelToX8R8G8B8OrDepth(TeskFormat format, const void* pixel);
uint32_t pixelToA8R8G8B8OrDepth(TeskFormat format, const void* pixel);
// The word of a Z32 pixel, 0 for any other format.
uint32_t pixelToZ32(TeskFormat format, const void* pixel);

// Writes the source pixel into dst in dstFormat (R5G6B5: 2 bytes, X8R8G8B8 / A8R8G8B8: 4 bytes,
// ARGB_fixed: a Color); false and dst untouched for any other target.
bool convertColorPixel(TeskFormat srcFormat, const void* srcPixel, TeskFormat dstFormat, void* dst);
// As convertColorPixel, with a Z32 source passed through (into all four words of an ARGB_fixed
// target). The colour conversion of every line and fill routine.
bool convertPixelToFormat(TeskFormat srcFormat, const void* srcPixel, TeskFormat dstFormat, void* dst);

// Debug name of a format; "TeskFormat_Unknown" for codes without one.
const char* teskFormatName(TeskFormat format);
