/*
 * Reads single pixels in many formats and rewrites them in a smaller set of target formats. Small
 * extractors widen each channel to 8 bits, and the word conversions pack those bytes again, while
 * Color keeps channels on a scale where 0xFFFF is full. The two convert functions choose the work
 * by destination format; a depth source takes its own path, which carries the depth bits over
 * without treating them as colour. Nothing is shared between calls, and multi-byte words are
 * loaded through memcpy, so pixel pointers need no alignment.
 */
#include "surface/PixelFormat.h"

#include "surface/PixelAccess.h"
#include "surface/PixelChannels.h"

#include <cstring>

namespace {

inline uint32_t widen5(uint32_t c) { return widen5Bits(c); }
inline uint32_t widen6(uint32_t c) { return widen6Bits(c); }
inline uint32_t widen6Low(uint32_t c) { return widen6LowBits(c); }

inline const uint8_t* bytes(const void* p) { return static_cast<const uint8_t*>(p); }

inline int32_t fixedWord(const void* pixel, int index)
{
    // The meaning of an index depends on the format: alpha is word 0 in ARGB_fixed and word 3 in
    // RGBA_fixed.
    int32_t v;
    std::memcpy(&v, bytes(pixel) + 4 * index, sizeof v);
    return v;
}

inline uint16_t packR5G6B5(uint32_t r, uint32_t g, uint32_t b) { return pack565(r, g, b); }

inline uint32_t packRgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

// Red, green and blue bytes of the sources the three conversions share; false for others.
bool rgbOf(TeskFormat format, const void* pixel, uint32_t* r, uint32_t* g, uint32_t* b)
{
    // The outputs are written only when the result is true. A1R5G5B5 and A4R4G4B4 are not among
    // these sources, so the word conversions give 0 for them, whereas Color::fromPixel does read
    // them.
    switch (format) {
    case TeskFormat_R5G6B5:
        *r = pixelRedR5G6B5(pixel);
        *g = pixelGreenR5G6B5(pixel);
        *b = pixelBlueR5G6B5(pixel);
        return true;
    case TeskFormat_X14R6G6B6:
        *r = pixelRedX14R6G6B6(pixel);
        *g = pixelGreenX14R6G6B6(pixel);
        *b = pixelBlueX14R6G6B6(pixel);
        return true;
    case TeskFormat_R8G8B8:
        *r = pixelRedR8G8B8(pixel);
        *g = pixelGreenR8G8B8(pixel);
        *b = pixelBlueR8G8B8(pixel);
        return true;
    case TeskFormat_X8R8G8B8:
    // Both 32-bit formats keep colour in the same three bytes, so one set of extractors serves
    // them; alpha is the caller's concern.
    case TeskFormat_A8R8G8B8:
        *r = pixelRedX8R8G8B8(pixel);
        *g = pixelGreenX8R8G8B8(pixel);
        *b = pixelBlueX8R8G8B8(pixel);
        return true;
    case TeskFormat_ARGB_fixed:
        *r = fixedChannelByte(fixedWord(pixel, 1));
        *g = fixedChannelByte(fixedWord(pixel, 2));
        *b = fixedChannelByte(fixedWord(pixel, 3));
        return true;
    case TeskFormat_RGBA_fixed:
        *r = pixelRedRgbaFixed(pixel);
        *g = pixelGreenRgbaFixed(pixel);
        *b = pixelBlueRgbaFixed(pixel);
        return true;
    default: return false;
    }
}

}  // namespace

uint8_t fixedChannelByte(int32_t channel)
{
    // Out-of-range channels are clamped before the top byte of the 16-bit value is taken: 0x8000
    // gives 128 and 0xFFFF gives 255. Without the upper test, 0x10000 would wrap to 0 in the cast.
    if (channel < 0) {
        return 0;
    }
    if (channel >= 0x10000) {
        return 255;
    }
    return static_cast<uint8_t>(channel >> 8);
}

void Color::set(int32_t a, int32_t r, int32_t g, int32_t b)
{
    // Stored without clamping; the byte getters limit the range when they read.
    alpha = a;
    red = r;
    green = g;
    blue = b;
}

// Multiplying by 257 repeats the byte in both halves of a 16-bit value, so 0x80 becomes 0x8080 and
// 255 becomes 0xFFFF, and the byte getters return exactly what went in. The mask discards higher
// bits first, so 256 counts as 0.
void Color::setBytes(int32_t a, int32_t r, int32_t g, int32_t b)
{
    set((a & 0xFF) * 257, (r & 0xFF) * 257, (g & 0xFF) * 257, (b & 0xFF) * 257);
}

uint8_t Color::alphaByte() const { return fixedChannelByte(alpha); }
uint8_t Color::redByte() const { return fixedChannelByte(red); }
uint8_t Color::greenByte() const { return fixedChannelByte(green); }
uint8_t Color::blueByte() const { return fixedChannelByte(blue); }

bool Color::equals(const Color& other) const
{
    // Compares the full channels, not their bytes: 0x8000 and 0x8080 both read as 128 yet are
    // unequal.
    return alpha == other.alpha && red == other.red && green == other.green && blue == other.blue;
}

Color& Color::fromPixel(TeskFormat format, const void* pixel)
{
    // A format without a case leaves the colour as it was, which convertColorPixel depends on.
    // Formats that carry no alpha are given 255.
    switch (format) {
    case TeskFormat_R5G6B5:
        setBytes(255, pixelRedR5G6B5(pixel), pixelGreenR5G6B5(pixel), pixelBlueR5G6B5(pixel));
        break;
    case TeskFormat_A1R5G5B5:
        setBytes(pixelAlphaA1R5G5B5(pixel), pixelRedA1R5G5B5(pixel), pixelGreenA1R5G5B5(pixel),
                 pixelBlueA1R5G5B5(pixel));
        break;
    case TeskFormat_A4R4G4B4:
        setBytes(pixelAlphaA4R4G4B4(pixel), pixelRedA4R4G4B4(pixel), pixelGreenA4R4G4B4(pixel),
                 pixelBlueA4R4G4B4(pixel));
        break;
    case TeskFormat_X14R6G6B6:
        setBytes(255, pixelRedX14R6G6B6(pixel), pixelGreenX14R6G6B6(pixel), pixelBlueX14R6G6B6(pixel));
        break;
    case TeskFormat_R8G8B8:
        setBytes(255, pixelRedR8G8B8(pixel), pixelGreenR8G8B8(pixel), pixelBlueR8G8B8(pixel));
        break;
    case TeskFormat_X8R8G8B8:
        setBytes(255, pixelRedX8R8G8B8(pixel), pixelGreenX8R8G8B8(pixel), pixelBlueX8R8G8B8(pixel));
        break;
    case TeskFormat_A8R8G8B8:
        setBytes(pixelAlphaA8R8G8B8(pixel), pixelRedA8R8G8B8(pixel), pixelGreenA8R8G8B8(pixel),
                 pixelBlueA8R8G8B8(pixel));
        break;
    // A raw copy keeps channels outside the usual range intact. It works only while Color consists
    // of exactly the alpha, red, green and blue words in that order.
    case TeskFormat_ARGB_fixed: std::memcpy(this, pixel, sizeof *this); break;
    // Alpha is the last word of the pixel but the first argument of set, hence the index order 3,
    // 0, 1, 2.
    case TeskFormat_RGBA_fixed:
        set(fixedWord(pixel, 3), fixedWord(pixel, 0), fixedWord(pixel, 1), fixedWord(pixel, 2));
        break;
    default: break;
    }
    return *this;
}

uint32_t packArgb32(uint32_t alpha, uint32_t red, uint32_t green, uint32_t blue)
{
    // Alpha needs no mask because the shift pushes its higher bits out of the word; an unmasked
    // colour channel would spill into its neighbour.
    return (alpha << 24) | ((red & 0xFF) << 16) | ((green & 0xFF) << 8) | (blue & 0xFF);
}

// No mask is needed for red, since shifting a 16-bit word by 11 leaves five bits. Widening copies
// the top bits into the low ones, so 31 reaches 255 and 16 becomes 132.
uint8_t pixelRedR5G6B5(const void* pixel) { return static_cast<uint8_t>(widen5(loadU16(pixel) >> 11)); }
uint8_t pixelGreenR5G6B5(const void* pixel) { return static_cast<uint8_t>(widen6((loadU16(pixel) >> 5) & 0x3F)); }
uint8_t pixelBlueR5G6B5(const void* pixel) { return static_cast<uint8_t>(widen5(loadU16(pixel) & 0x1F)); }

// The single alpha bit can only mean fully opaque or fully transparent.
uint8_t pixelAlphaA1R5G5B5(const void* pixel) { return (loadU16(pixel) & 0x8000) ? 255 : 0; }
uint8_t pixelRedA1R5G5B5(const void* pixel) { return static_cast<uint8_t>(widen5((loadU16(pixel) >> 10) & 0x1F)); }
uint8_t pixelGreenA1R5G5B5(const void* pixel) { return static_cast<uint8_t>(widen5((loadU16(pixel) >> 5) & 0x1F)); }
uint8_t pixelBlueA1R5G5B5(const void* pixel) { return static_cast<uint8_t>(widen5(loadU16(pixel) & 0x1F)); }

// Multiplying by 17 repeats the nibble: 0xA becomes 0xAA, and 15 becomes 255.
uint8_t pixelAlphaA4R4G4B4(const void* pixel) { return static_cast<uint8_t>((loadU16(pixel) >> 12) * 17); }
uint8_t pixelRedA4R4G4B4(const void* pixel) { return static_cast<uint8_t>(((loadU16(pixel) >> 8) & 0xF) * 17); }
uint8_t pixelGreenA4R4G4B4(const void* pixel) { return static_cast<uint8_t>(((loadU16(pixel) >> 4) & 0xF) * 17); }
uint8_t pixelBlueA4R4G4B4(const void* pixel) { return static_cast<uint8_t>((loadU16(pixel) & 0xF) * 17); }

// The low two bits are repeated here, not the high ones: 63 still gives 255, but 32 gives 128 and
// 1 gives 5.
uint8_t pixelRedX14R6G6B6(const void* pixel) { return static_cast<uint8_t>(widen6Low((loadU32(pixel) >> 12) & 0x3F)); }
uint8_t pixelGreenX14R6G6B6(const void* pixel) { return static_cast<uint8_t>(widen6Low((loadU32(pixel) >> 6) & 0x3F)); }
uint8_t pixelBlueX14R6G6B6(const void* pixel) { return static_cast<uint8_t>(widen6Low(loadU32(pixel) & 0x3F)); }

// Read byte by byte because the pixel is three bytes long; a 32-bit load would run into the next
// pixel or past the end of the row.
uint8_t pixelRedR8G8B8(const void* pixel) { return bytes(pixel)[2]; }
uint8_t pixelGreenR8G8B8(const void* pixel) { return bytes(pixel)[1]; }
uint8_t pixelBlueR8G8B8(const void* pixel) { return bytes(pixel)[0]; }

uint8_t pixelRedX8R8G8B8(const void* pixel) { return bytes(pixel)[2]; }
uint8_t pixelGreenX8R8G8B8(const void* pixel) { return bytes(pixel)[1]; }
uint8_t pixelBlueX8R8G8B8(const void* pixel) { return bytes(pixel)[0]; }

// Alpha is the top byte of the little-endian word, so it comes last in memory.
uint8_t pixelAlphaA8R8G8B8(const void* pixel) { return bytes(pixel)[3]; }
uint8_t pixelRedA8R8G8B8(const void* pixel) { return bytes(pixel)[2]; }
uint8_t pixelGreenA8R8G8B8(const void* pixel) { return bytes(pixel)[1]; }
uint8_t pixelBlueA8R8G8B8(const void* pixel) { return bytes(pixel)[0]; }

uint8_t pixelRedRgbaFixed(const void* pixel) { return fixedChannelByte(fixedWord(pixel, 0)); }
uint8_t pixelGreenRgbaFixed(const void* pixel) { return fixedChannelByte(fixedWord(pixel, 1)); }
uint8_t pixelBlueRgbaFixed(const void* pixel) { return fixedChannelByte(fixedWord(pixel, 2)); }
uint8_t pixelAlphaRgbaFixed(const void* pixel) { return fixedChannelByte(fixedWord(pixel, 3)); }

uint16_t pixelToR5G6B5(TeskFormat format, const void* pixel)
{
    // The word is returned untouched because widening and packing again can alter it: green 32
    // widens to 132, which packs back as 33.
    if (format == TeskFormat_R5G6B5) {
        return loadU16(pixel);
    }
    uint32_t r, g, b;
    // An unsupported source gives 0, which a caller cannot tell from black.
    if (!rgbOf(format, pixel, &r, &g, &b)) {
        return 0;
    }
    return packR5G6B5(r, g, b);
}

uint32_t pixelToX8R8G8B8(TeskFormat format, const void* pixel)
{
    // A source already in this format keeps its top byte as stored, while converted sources get
    // 0xFF there, including A8R8G8B8, whose alpha is dropped.
    if (format == TeskFormat_X8R8G8B8) {
        return loadU32(pixel);
    }
    uint32_t r, g, b;
    if (!rgbOf(format, pixel, &r, &g, &b)) {
        return 0;
    }
    return 0xFF000000u | packRgb(r, g, b);
}

uint32_t pixelToA8R8G8B8(TeskFormat format, const void* pixel)
{
    uint32_t alpha = 0xFF;
    // This switch settles alpha and also turns away formats rgbOf does not know, which is why the
    // result of rgbOf goes untested below. A format added here must be added there too, or the
    // channels would be used uninitialised.
    switch (format) {
    case TeskFormat_A8R8G8B8: return loadU32(pixel);
    case TeskFormat_R5G6B5:
    case TeskFormat_X14R6G6B6:
    case TeskFormat_R8G8B8:
    case TeskFormat_X8R8G8B8: break;
    case TeskFormat_ARGB_fixed: alpha = fixedChannelByte(fixedWord(pixel, 0)); break;
    case TeskFormat_RGBA_fixed: alpha = pixelAlphaRgbaFixed(pixel); break;
    default: return 0;
    }
    uint32_t r, g, b;
    rgbOf(format, pixel, &r, &g, &b);
    return (alpha << 24) | packRgb(r, g, b);
}

uint16_t pixelToR5G6B5OrDepth(TeskFormat format, const void* pixel)
{
    if (format == TeskFormat_Z32) {
        // Keeps the most significant half of the depth: 0x12345678 becomes 0x1234.
        return static_cast<uint16_t>(loadU32(pixel) >> 16);
    }
    return pixelToR5G6B5(format, pixel);
}

uint32_t pixelToX8R8G8B8OrDepth(TeskFormat format, const void* pixel)
{
    if (format == TeskFormat_Z32) {
        // The depth bits pass through whole, so the result is a depth value in a colour-sized word
        // and its top byte is not forced to 0xFF.
        return loadU32(pixel);
    }
    return pixelToX8R8G8B8(format, pixel);
}

uint32_t pixelToA8R8G8B8OrDepth(TeskFormat format, const void* pixel)
{
    if (format == TeskFormat_Z32) {
        return loadU32(pixel);
    }
    return pixelToA8R8G8B8(format, pixel);
}

// Colour has no depth equivalent, so other sources give 0.
uint32_t pixelToZ32(TeskFormat format, const void* pixel) { return format == TeskFormat_Z32 ? loadU32(pixel) : 0; }

bool convertColorPixel(TeskFormat srcFormat, const void* srcPixel, TeskFormat dstFormat, void* dst)
{
    // True means the destination format is supported, not that the source was: an unsupported
    // source still writes 0 to the packed formats. On false, dst is untouched.
    switch (dstFormat) {
    case TeskFormat_R5G6B5: storeU16(dst, pixelToR5G6B5(srcFormat, srcPixel)); return true;
    case TeskFormat_X8R8G8B8: storeU32(dst, pixelToX8R8G8B8(srcFormat, srcPixel)); return true;
    case TeskFormat_A8R8G8B8: storeU32(dst, pixelToA8R8G8B8(srcFormat, srcPixel)); return true;
    case TeskFormat_ARGB_fixed: {
        Color color;
        // The old destination is loaded first so that a source format fromPixel does not know
        // writes the same value back. All 16 bytes at dst must therefore be readable.
        std::memcpy(&color, dst, sizeof color);
        color.fromPixel(srcFormat, srcPixel);
        std::memcpy(dst, &color, sizeof color);
        return true;
    }
    default: return false;
    }
}

bool convertPixelToFormat(TeskFormat srcFormat, const void* srcPixel, TeskFormat dstFormat, void* dst)
{
    // Depth is split off here because the colour conversions do not recognise Z32 and would store
    // 0 for it.
    if (srcFormat != TeskFormat_Z32) {
        return convertColorPixel(srcFormat, srcPixel, dstFormat, dst);
    }
    switch (dstFormat) {
    case TeskFormat_R5G6B5: storeU16(dst, pixelToR5G6B5OrDepth(srcFormat, srcPixel)); return true;
    case TeskFormat_X8R8G8B8: storeU32(dst, pixelToX8R8G8B8OrDepth(srcFormat, srcPixel)); return true;
    case TeskFormat_A8R8G8B8: storeU32(dst, pixelToA8R8G8B8OrDepth(srcFormat, srcPixel)); return true;
    case TeskFormat_ARGB_fixed: {
        const uint32_t word = loadU32(srcPixel);
        // The same depth word goes into all four channels, alpha included, filling 16 bytes at
        // dst.
        for (int i = 0; i < 4; ++i) {
            storeU32(static_cast<uint8_t*>(dst) + 4 * i, word);
        }
        return true;
    }
    default: return false;
    }
}

const char* teskFormatName(TeskFormat format)
{
    // The results are string literals, so callers may keep the pointer and must not free it.
    switch (format) {
    case WUD_F_MATCH: return "WUD_F_MATCH";
    case TeskFormat_R4G4B4: return "TeskFormat_R4G4B4";
    case TeskFormat_R5G6B5: return "TeskFormat_R5G6B5";
    case TeskFormat_A1R5G5B5: return "TeskFormat_A1R5G5B5";
    case TeskFormat_A4R4G4B4: return "TeskFormat_A4R4G4B4";
    case TeskFormat_X14R6G6B6: return "TeskFormat_X14R6G6B6";
    case TeskFormat_R8G8B8: return "TeskFormat_R8G8B8";
    case TeskFormat_A8R8G8B8: return "TeskFormat_A8R8G8B8";
    case TeskFormat_ARGB_fixed: return "TeskFormat_ARGB_fixed";
    case TeskFormat_L8: return "TeskFormat_L8";
    case TeskFormat_A8: return "TeskFormat_A8";
    case TeskFormat_I8: return "TeskFormat_I8";
    case TeskFormat_A8L8: return "TeskFormat_A8L8";
    case TeskFormat_P256X8R8G8B8: return "TeskFormat_P256X8R8G8B8";
    case TeskFormat_P256A8R8G8B8: return "TeskFormat_P256A8R8G8B8";
    case TeskFormat_Z32: return "TeskFormat_Z32";
    default: return "TeskFormat_Unknown";
    }
}
