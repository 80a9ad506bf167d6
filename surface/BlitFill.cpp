// Fills: one colour into a rectangle, plainly, only when its alpha is not 0, or mixed in by it.
#include "surface/Blitters.h"

#include "surface/PixelAccess.h"
#include "surface/PixelChannels.h"
#include "surface/ProcessorFeatures.h"

#include <cstring>

namespace {

struct FillColor {
    uint32_t r, g, b, a;
};

FillColor fillColor(TeskFormat format, const void* color)
{
    uint32_t argb = 0;
    if (format == TeskFormat_A8R8G8B8) {
        argb = loadU32(color);  // what the conversion gives, without its calls
    } else {
        convertPixelToFormat(format, color, TeskFormat_A8R8G8B8, &argb);
    }
    // The A8R8G8B8 extractors' bytes, inline.
    return {redOf8888(argb), greenOf8888(argb), blueOf8888(argb), alphaOf8888(argb)};
}

inline const FillParams& record(void* params) { return *static_cast<const FillParams*>(params); }

// Stores `bytes` bytes (a multiple of 4, at a 4-byte boundary) of one 16-bit pixel repeated.
// Every pixel is the same, so stores of the repeated pattern may overlap: whole 16-byte stores,
// then one more ending at the last byte, as memset does.
// 16-bit rows: one 16-bit store brings the row to a 4-byte boundary, then aligned 32-bit stores
// of the pixel in both halves (which the compiler widens into vector stores), then a 16-bit store
// for an odd last pixel.
inline void fillRows16Body(const FillParams& p, uint16_t pixel)
{
    const uint32_t pair = pixel * 0x10001u;
    uint8_t* row = static_cast<uint8_t*>(p.dst);
    const int32_t width = p.width, height = p.height;
    const intptr_t pitch = p.dstPitch;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* d = row;
        int32_t n = width;
        if (reinterpret_cast<uintptr_t>(d) & 3) {
            storeU16(d, pixel);
            d += 2;
            --n;
        }
        const int32_t pairs = n >> 1;
        for (int32_t i = 0; i < pairs; ++i) {
            storeU32(d + 4 * i, pair);
        }
        if (n & 1) {
            storeU16(d + 4 * pairs, pixel);
        }
        row += pitch;
    }
}

// Wide rows: as a memset does, one unaligned 32-byte store at each end of the row and aligned
// 32-byte stores between them, four to an iteration. Every pixel is the same, so the overlapping
// stores write the same bytes again; this holds while the row starts at an even address, which
// keeps each store at a pixel boundary (the caller checks). Rows of at least 16 pixels only. The
// processor's widest stores are chosen once per call, not per row: the body is built twice, for
// AVX2 and for the base instruction set, and fillRows16Wide picks one at run time.
typedef uint16_t PixelLanes __attribute__((vector_size(32), may_alias, aligned(1)));
typedef uint16_t AlignedPixelLanes __attribute__((vector_size(32), may_alias));

__attribute__((always_inline)) inline void fillRows16WideBody(const FillParams& p, uint16_t pixel)
{
    PixelLanes lanes;
    for (int i = 0; i < 16; ++i) {
        lanes[i] = pixel;
    }
    uint8_t* row = static_cast<uint8_t*>(p.dst);
    const int32_t height = p.height;
    const size_t bytes = static_cast<size_t>(p.width) * 2;
    const intptr_t pitch = p.dstPitch;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* const end = row + bytes;
        *reinterpret_cast<PixelLanes*>(row) = lanes;
        uint8_t* a = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(row) + 32) & ~uintptr_t{31});
        for (; a + 128 <= end; a += 128) {
            AlignedPixelLanes* v = reinterpret_cast<AlignedPixelLanes*>(a);
            v[0] = lanes;
            v[1] = lanes;
            v[2] = lanes;
            v[3] = lanes;
        }
        for (; a + 32 <= end; a += 32) {
            *reinterpret_cast<AlignedPixelLanes*>(a) = lanes;
        }
        *reinterpret_cast<PixelLanes*>(end - 32) = lanes;
        row += pitch;
    }
}

#if QV_HAS_AVX2_BODIES
__attribute__((target("avx2"))) void fillRows16WideAvx2(const FillParams& p, uint16_t pixel)
{
    fillRows16WideBody(p, pixel);
}

void fillRows16WideBase(const FillParams& p, uint16_t pixel) { fillRows16WideBody(p, pixel); }

void fillRows16Wide(const FillParams& p, uint16_t pixel)
{
    if (processorHasAvx2()) {
        fillRows16WideAvx2(p, pixel);
    } else {
        fillRows16WideBase(p, pixel);
    }
}
#else
void fillRows16Wide(const FillParams& p, uint16_t pixel) { fillRows16WideBody(p, pixel); }
#endif

// Stores the pixel pairs of a row of at most 32 bytes: all pixels are equal, so 8-byte stores of
// the repeated pixel may overlap, as a short memset's do.
inline void storeShortPairs(uint8_t* d, uint32_t bytes, uint64_t pairs64, uint32_t pair)
{
    if (bytes >= 16) {
        std::memcpy(d, &pairs64, 8);
        std::memcpy(d + 8, &pairs64, 8);
        std::memcpy(d + bytes - 16, &pairs64, 8);
        std::memcpy(d + bytes - 8, &pairs64, 8);
    } else if (bytes >= 8) {
        std::memcpy(d, &pairs64, 8);
        std::memcpy(d + bytes - 8, &pairs64, 8);
    } else if (bytes == 4) {
        storeU32(d, pair);
    }
}

void fillRows16Short(const FillParams& p, uint16_t pixel)
{
    const uint32_t pair = pixel * 0x10001u;
    const uint64_t pairs64 = pair * 0x100000001ull;
    uint8_t* row = static_cast<uint8_t*>(p.dst);
    const int32_t width = p.width, height = p.height;
    const intptr_t pitch = p.dstPitch;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* d = row;
        int32_t n = width;
        if (reinterpret_cast<uintptr_t>(d) & 3) {
            storeU16(d, pixel);
            d += 2;
            --n;
        }
        const uint32_t bytes = static_cast<uint32_t>(n >> 1) * 4;
        storeShortPairs(d, bytes, pairs64, pair);
        if (n & 1) {
            storeU16(d + bytes, pixel);
        }
        row += pitch;
    }
}

void fillRows16(const FillParams& p, uint16_t pixel)
{
    if (p.width <= 0 || p.height <= 0) {
        return;
    }
    if (p.width >= 64 && (reinterpret_cast<uintptr_t>(p.dst) & 1) == 0 && (p.dstPitch & 1) == 0) {
        fillRows16Wide(p, pixel);
    } else if (p.width <= 17) {
        fillRows16Short(p, pixel);
    } else {
        fillRows16Body(p, pixel);
    }
}

// 32-bit rows: two pixels per iteration and a last one for odd widths.
void fillRows32(const FillParams& p, uint32_t pixel)
{
    if (p.width <= 0 || p.height <= 0) {
        return;
    }
    uint8_t* row = static_cast<uint8_t*>(p.dst);
    for (int32_t y = 0; y < p.height; ++y) {
        int32_t x = 0;
        for (; x + 1 < p.width; x += 2) {
            storeU32(row + 4 * x, pixel);
            storeU32(row + 4 * x + 4, pixel);
        }
        if (x < p.width) {
            storeU32(row + 4 * x, pixel);
        }
        row += p.dstPitch;
    }
}

template <int Bytes, class Blend>
void blendRows(const FillParams& p, Blend blend)
{
    if (p.width <= 0 || p.height <= 0) {
        return;
    }
    uint8_t* row = static_cast<uint8_t*>(p.dst);
    const int32_t width = p.width, height = p.height;
    const intptr_t pitch = p.dstPitch;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            blend(row + Bytes * x);
        }
        row += pitch;
    }
}

}  // namespace

void fillRectR5G6B5(void* params)
{
    const FillParams& p = record(params);
    const FillColor c = fillColor(p.colorFormat, p.color);
    fillRows16(p, pack565(c.r, c.g, c.b));
}

void fillRectR5G6B5AlphaTest(void* params)
{
    const FillParams& p = record(params);
    const FillColor c = fillColor(p.colorFormat, p.color);
    if (c.a != 0) {
        fillRows16(p, pack565(c.r, c.g, c.b));
    }
}

void fillRectR5G6B5Blend(void* params)
{
    const FillParams& p = record(params);
    const FillColor c = fillColor(p.colorFormat, p.color);
    if (c.a == 0) {
        return;
    }
    // The colour's share of each channel, s * a, is the same for every pixel. Every term fits 16
    // bits (at most 255 * 255), so the loop runs in 16-bit lanes.
    const uint16_t inverse = static_cast<uint16_t>(255 - c.a);
    const uint16_t shareR = static_cast<uint16_t>(c.r * c.a), shareG = static_cast<uint16_t>(c.g * c.a),
                   shareB = static_cast<uint16_t>(c.b * c.a);
    blendRows<2>(p, [=](uint8_t* d) {
        const uint16_t v = loadU16(d);
        const uint16_t r = static_cast<uint16_t>(widen5Bits(v >> 11));
        const uint16_t g = static_cast<uint16_t>(widen6Bits((v >> 5) & 0x3F));
        const uint16_t b = static_cast<uint16_t>(widen5Bits(v & 0x1F));
        const uint16_t nr =
            static_cast<uint16_t>(static_cast<uint16_t>(shareR + static_cast<uint16_t>(r * inverse)) >> 8);
        const uint16_t ng =
            static_cast<uint16_t>(static_cast<uint16_t>(shareG + static_cast<uint16_t>(g * inverse)) >> 8);
        const uint16_t nb =
            static_cast<uint16_t>(static_cast<uint16_t>(shareB + static_cast<uint16_t>(b * inverse)) >> 8);
        storeU16(d, pack565(nr, ng, nb));
    });
}

void fillRectX14R6G6B6(void* params)
{
    const FillParams& p = record(params);
    const FillColor c = fillColor(p.colorFormat, p.color);
    fillRows32(p, packX14(c.r, c.g, c.b));
}

void fillRectX14R6G6B6AlphaTest(void* params)
{
    const FillParams& p = record(params);
    const FillColor c = fillColor(p.colorFormat, p.color);
    if (c.a != 0) {
        fillRows32(p, packX14(c.r, c.g, c.b));
    }
}

void fillRectX14R6G6B6Blend(void* params)
{
    const FillParams& p = record(params);
    const FillColor c = fillColor(p.colorFormat, p.color);
    if (c.a == 0) {
        return;
    }
    blendRows<4>(p, [c](uint8_t* d) {
        const uint32_t v = loadU32(d);
        storeU32(d, packX14(blendChannel(c.r, redOfX14(v), c.a), blendChannel(c.g, greenOfX14(v), c.a),
                            blendChannel(c.b, blueOfX14(v), c.a)));
    });
}

void fillRectX8R8G8B8(void* params)
{
    const FillParams& p = record(params);
    const FillColor c = fillColor(p.colorFormat, p.color);
    fillRows32(p, packX8(c.r, c.g, c.b));
}

void fillRectX8R8G8B8AlphaTest(void* params)
{
    const FillParams& p = record(params);
    const FillColor c = fillColor(p.colorFormat, p.color);
    if (c.a != 0) {
        fillRows32(p, packX8(c.r, c.g, c.b));
    }
}

void fillRectX8R8G8B8Blend(void* params)
{
    const FillParams& p = record(params);
    const FillColor c = fillColor(p.colorFormat, p.color);
    if (c.a == 0) {
        return;
    }
    blendRows<4>(p, [c](uint8_t* d) {
        const uint32_t v = loadU32(d);
        storeU32(d, packX8(blendChannel(c.r, redOf8888(v), c.a), blendChannel(c.g, greenOf8888(v), c.a),
                           blendChannel(c.b, blueOf8888(v), c.a)));
    });
}

void fillRectX8R8G8B8NoAlpha(void* params)
{
    const FillParams& p = record(params);
    const FillColor c = fillColor(p.colorFormat, p.color);
    fillRows32(p, (c.r << 16) | (c.g << 8) | c.b);
}
