#include "platform/ceapi/ceScreenCopy.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// One pixel widened to 32 bits; `swap` puts red in the lowest byte.
template <bool swap>
inline uint32_t widen(uint16_t p)
{
    const uint32_t r5 = p >> 11, g6 = (p >> 5) & 0x3F, b5 = p & 0x1F;
    const uint32_t r = r5 << 3 | r5 >> 2, g = g6 << 2 | g6 >> 4, b = b5 << 3 | b5 >> 2;
    return 0xFF000000u | (swap ? b << 16 | g << 8 | r : r << 16 | g << 8 | b);
}

inline uint16_t load16(const uint8_t* at)
{
    uint16_t v;
    std::memcpy(&v, at, 2);
    return v;
}

inline void store32(uint8_t* at, uint32_t v) { std::memcpy(at, &v, 4); }

#if defined(__SSE2__)
// Eight pixels widened: pixels 0 to 3 in lo, 4 to 7 in hi.
template <bool swap>
inline void widen8(__m128i p, __m128i& lo, __m128i& hi)
{
    const __m128i r5 = _mm_srli_epi16(p, 11);
    const __m128i g6 = _mm_and_si128(_mm_srli_epi16(p, 5), _mm_set1_epi16(0x3F));
    const __m128i b5 = _mm_and_si128(p, _mm_set1_epi16(0x1F));
    const __m128i r = _mm_or_si128(_mm_slli_epi16(r5, 3), _mm_srli_epi16(r5, 2));
    const __m128i g = _mm_or_si128(_mm_slli_epi16(g6, 2), _mm_srli_epi16(g6, 4));
    const __m128i b = _mm_or_si128(_mm_slli_epi16(b5, 3), _mm_srli_epi16(b5, 2));
    const __m128i low = swap ? r : b;
    const __m128i high = swap ? b : r;
    const __m128i gLow = _mm_or_si128(_mm_slli_epi16(g, 8), low);
    const __m128i xHigh = _mm_or_si128(high, _mm_set1_epi16(static_cast<int16_t>(0xFF00)));
    lo = _mm_unpacklo_epi16(gLow, xHigh);
    hi = _mm_unpackhi_epi16(gLow, xHigh);
}

inline __m128i load128(const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
inline void store128(uint8_t* at, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v); }
#endif

// One row at scale 1, widened.
template <bool swap>
void row32(const uint8_t* src, uint8_t* dst, int32_t width)
{
    int32_t x = 0;
#if defined(__SSE2__)
    for (; x + 8 <= width; x += 8) {
        __m128i lo, hi;
        widen8<swap>(load128(src + 2 * x), lo, hi);
        store128(dst + 4 * x, lo);
        store128(dst + 4 * x + 16, hi);
    }
#endif
    for (; x < width; ++x)
        store32(dst + 4 * x, widen<swap>(load16(src + 2 * x)));
}

// One source row at scale 2, widened, written to two target rows.
template <bool swap>
void row32Doubled(const uint8_t* src, uint8_t* dst, uint8_t* below, int32_t width)
{
    int32_t x = 0;
#if defined(__SSE2__)
    for (; x + 8 <= width; x += 8) {
        __m128i lo, hi;
        widen8<swap>(load128(src + 2 * x), lo, hi);
        const __m128i v[4] = {_mm_unpacklo_epi32(lo, lo), _mm_unpackhi_epi32(lo, lo), _mm_unpacklo_epi32(hi, hi),
                              _mm_unpackhi_epi32(hi, hi)};
        for (int32_t i = 0; i < 4; ++i) {
            store128(dst + 8 * x + 16 * i, v[i]);
            store128(below + 8 * x + 16 * i, v[i]);
        }
    }
#endif
    for (; x < width; ++x) {
        const uint32_t v = widen<swap>(load16(src + 2 * x));
        store32(dst + 8 * x, v);
        store32(dst + 8 * x + 4, v);
        store32(below + 8 * x, v);
        store32(below + 8 * x + 4, v);
    }
}

void row16Doubled(const uint8_t* src, uint8_t* dst, uint8_t* below, int32_t width)
{
    int32_t x = 0;
#if defined(__SSE2__)
    for (; x + 8 <= width; x += 8) {
        const __m128i p = load128(src + 2 * x);
        const __m128i lo = _mm_unpacklo_epi16(p, p);
        const __m128i hi = _mm_unpackhi_epi16(p, p);
        store128(dst + 4 * x, lo);
        store128(dst + 4 * x + 16, hi);
        store128(below + 4 * x, lo);
        store128(below + 4 * x + 16, hi);
    }
#endif
    for (; x < width; ++x) {
        const uint16_t p = load16(src + 2 * x);
        const uint32_t v = static_cast<uint32_t>(p) << 16 | p;
        store32(dst + 4 * x, v);
        store32(below + 4 * x, v);
    }
}

// Any scale: one target row widened pixel by pixel, the rest of the block copied from it.
template <int32_t bytes, bool swap>
void copyScaled(const uint8_t* source, int32_t sourcePitch, int32_t width, int32_t height, int32_t scale,
                uint8_t* target, int32_t targetPitch)
{
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(scale) * bytes;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = source + static_cast<std::ptrdiff_t>(y) * sourcePitch;
        uint8_t* dst = target + static_cast<std::ptrdiff_t>(y) * scale * targetPitch;
        uint8_t* out = dst;
        for (int32_t x = 0; x < width; ++x) {
            const uint16_t p = load16(src + 2 * x);
            for (int32_t i = 0; i < scale; ++i, out += bytes) {
                if (bytes == 2)
                    std::memcpy(out, &p, 2);
                else
                    store32(out, widen<swap>(p));
            }
        }
        for (int32_t i = 1; i < scale; ++i)
            std::memcpy(dst + static_cast<std::ptrdiff_t>(i) * targetPitch, dst, rowBytes);
    }
}

template <bool swap>
void copy32(const uint8_t* source, int32_t sourcePitch, int32_t width, int32_t height, int32_t scale, uint8_t* target,
            int32_t targetPitch)
{
    for (int32_t y = 0; y < height && scale <= 2; ++y) {
        const uint8_t* src = source + static_cast<std::ptrdiff_t>(y) * sourcePitch;
        uint8_t* dst = target + static_cast<std::ptrdiff_t>(y) * scale * targetPitch;
        if (scale == 1)
            row32<swap>(src, dst, width);
        else
            row32Doubled<swap>(src, dst, dst + targetPitch, width);
    }
    if (scale > 2)
        copyScaled<4, swap>(source, sourcePitch, width, height, scale, target, targetPitch);
}

}  // namespace

namespace ceapi {

void copyScreen(const uint8_t* source, int32_t sourcePitch, int32_t width, int32_t height, int32_t scale,
                uint8_t* target, int32_t targetPitch, ScreenLayout layout)
{
    if (width <= 0 || height <= 0 || scale <= 0)
        return;
    switch (layout) {
    case ScreenLayout_X8R8G8B8: copy32<false>(source, sourcePitch, width, height, scale, target, targetPitch); return;
    case ScreenLayout_X8B8G8R8: copy32<true>(source, sourcePitch, width, height, scale, target, targetPitch); return;
    case ScreenLayout_R5G6B5: break;
    }
    if (scale == 1) {
        const size_t rowBytes = static_cast<size_t>(width) * 2;
        if (sourcePitch == targetPitch && static_cast<size_t>(sourcePitch) == rowBytes) {
            std::memcpy(target, source, rowBytes * static_cast<size_t>(height));
            return;
        }
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(target + static_cast<std::ptrdiff_t>(y) * targetPitch,
                        source + static_cast<std::ptrdiff_t>(y) * sourcePitch, rowBytes);
    } else if (scale == 2) {
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* dst = target + static_cast<std::ptrdiff_t>(y) * 2 * targetPitch;
            row16Doubled(source + static_cast<std::ptrdiff_t>(y) * sourcePitch, dst, dst + targetPitch, width);
        }
    } else {
        copyScaled<2, false>(source, sourcePitch, width, height, scale, target, targetPitch);
    }
}

}  // namespace ceapi
