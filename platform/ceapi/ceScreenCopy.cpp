#include "platform/ceapi/ceScreenCopy.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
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
// Eight pixels widened: pixels 0 to 3 in lo, 4 to 7 in hi. A channel's top bits are repeated by
// one multiply: with the channel at the top of a 16-bit lane, the high half of its product with
// 264 (6 bits: 8320) is the channel shifted up with its top bits below.
template <bool swap>
inline void widen8(__m128i p, __m128i& lo, __m128i& hi)
{
    const __m128i r =
        _mm_mulhi_epu16(_mm_and_si128(p, _mm_set1_epi16(static_cast<int16_t>(0xF800))), _mm_set1_epi16(264));
    const __m128i g = _mm_mulhi_epu16(_mm_and_si128(p, _mm_set1_epi16(0x07E0)), _mm_set1_epi16(8320));
    const __m128i b = _mm_mulhi_epu16(_mm_slli_epi16(p, 11), _mm_set1_epi16(264));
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

#if defined(__x86_64__) || defined(__i386__)
#define QV_SCREEN_AVX2 1
// Asked of the processor once (no ifunc resolver: it would run before a sanitizer's runtime).
bool hasAvx2()
{
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2;
}

// Sixteen pixels widened as widen8 does: pixels 0 to 7 in first, 8 to 15 in second.
template <bool swap>
__attribute__((target("avx2"))) inline void widen16(__m256i p, __m256i& first, __m256i& second)
{
    const __m256i r = _mm256_mulhi_epu16(_mm256_and_si256(p, _mm256_set1_epi16(static_cast<int16_t>(0xF800))),
                                         _mm256_set1_epi16(264));
    const __m256i g = _mm256_mulhi_epu16(_mm256_and_si256(p, _mm256_set1_epi16(0x07E0)), _mm256_set1_epi16(8320));
    const __m256i b = _mm256_mulhi_epu16(_mm256_slli_epi16(p, 11), _mm256_set1_epi16(264));
    const __m256i gLow = _mm256_or_si256(_mm256_slli_epi16(g, 8), swap ? r : b);
    const __m256i xHigh = _mm256_or_si256(swap ? b : r, _mm256_set1_epi16(static_cast<int16_t>(0xFF00)));
    // The unpacks work within each 128-bit half; the permutes put the pixels back in order.
    const __m256i lo = _mm256_unpacklo_epi16(gLow, xHigh);
    const __m256i hi = _mm256_unpackhi_epi16(gLow, xHigh);
    first = _mm256_permute2x128_si256(lo, hi, 0x20);
    second = _mm256_permute2x128_si256(lo, hi, 0x31);
}

// Rows at 32-byte boundaries are written past the cache: the window's bytes are read next by the
// X server, on another core, and stores that first fetch each line (and take it from the
// server's cache, where it read the last frame) cost up to twice the copy.
template <bool stream>
__attribute__((target("avx2"))) inline void store256(uint8_t* at, __m256i v)
{
    if (stream)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(at), v);
    else
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), v);
}

// The widest part of a row at scale 1 or 2; gives the pixels done.
template <bool swap, int32_t scale, bool stream>
__attribute__((target("avx2"))) int32_t rows32Avx2(const uint8_t* src, uint8_t* dst, uint8_t* below, int32_t width)
{
    int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        __m256i v[2];
        widen16<swap>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * x)), v[0], v[1]);
        for (int32_t i = 0; i < 2; ++i) {
            if (scale == 1) {
                store256<stream>(dst + 4 * x + 32 * i, v[i]);
                continue;
            }
            const __m256i left = _mm256_permutevar8x32_epi32(v[i], _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
            const __m256i right = _mm256_permutevar8x32_epi32(v[i], _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7));
            store256<stream>(dst + 8 * x + 64 * i, left);
            store256<stream>(dst + 8 * x + 64 * i + 32, right);
            store256<stream>(below + 8 * x + 64 * i, left);
            store256<stream>(below + 8 * x + 64 * i + 32, right);
        }
    }
    return x;
}

template <bool swap, int32_t scale>
int32_t rows32Wide(const uint8_t* src, uint8_t* dst, uint8_t* below, int32_t width)
{
    if (!hasAvx2())
        return 0;
    const bool aligned =
        (reinterpret_cast<uintptr_t>(dst) & 31) == 0 && (scale == 1 || (reinterpret_cast<uintptr_t>(below) & 31) == 0);
    return aligned ? rows32Avx2<swap, scale, true>(src, dst, below, width)
                   : rows32Avx2<swap, scale, false>(src, dst, below, width);
}
#else
#define QV_SCREEN_AVX2 0
#endif

// One row at scale 1, widened.
template <bool swap>
void row32(const uint8_t* src, uint8_t* dst, int32_t width)
{
    int32_t x = 0;
#if QV_SCREEN_AVX2
    x = rows32Wide<swap, 1>(src, dst, nullptr, width);
#endif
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
#if QV_SCREEN_AVX2
    x = rows32Wide<swap, 2>(src, dst, below, width);
#endif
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

#if defined(__SSE2__)
// Past the cache, as store256, where the target is at a 16-byte boundary.
template <bool stream>
inline void put128(uint8_t* at, __m128i v)
{
    if (stream)
        _mm_stream_si128(reinterpret_cast<__m128i*>(at), v);
    else
        store128(at, v);
}

inline bool aligned16(const uint8_t* at) { return (reinterpret_cast<uintptr_t>(at) & 15) == 0; }
#endif

// One row at scale 1, as it is.
void row16(const uint8_t* src, uint8_t* dst, int32_t width)
{
    int32_t x = 0;
#if defined(__SSE2__)
    if (aligned16(dst)) {
        for (; x + 8 <= width; x += 8)
            put128<true>(dst + 2 * x, load128(src + 2 * x));
    }
#endif
    std::memcpy(dst + 2 * x, src + 2 * x, static_cast<size_t>(width - x) * 2);
}

template <bool stream>
int32_t rows16DoubledWide(const uint8_t* src, uint8_t* dst, uint8_t* below, int32_t width)
{
    int32_t x = 0;
#if defined(__SSE2__)
    for (; x + 8 <= width; x += 8) {
        const __m128i p = load128(src + 2 * x);
        const __m128i lo = _mm_unpacklo_epi16(p, p);
        const __m128i hi = _mm_unpackhi_epi16(p, p);
        put128<stream>(dst + 4 * x, lo);
        put128<stream>(dst + 4 * x + 16, hi);
        put128<stream>(below + 4 * x, lo);
        put128<stream>(below + 4 * x + 16, hi);
    }
#endif
    return x;
}

void row16Doubled(const uint8_t* src, uint8_t* dst, uint8_t* below, int32_t width)
{
#if defined(__SSE2__)
    int32_t x = aligned16(dst) && aligned16(below) ? rows16DoubledWide<true>(src, dst, below, width)
                                                   : rows16DoubledWide<false>(src, dst, below, width);
#else
    int32_t x = 0;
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
    case ScreenLayout_X8R8G8B8: copy32<false>(source, sourcePitch, width, height, scale, target, targetPitch); break;
    case ScreenLayout_X8B8G8R8: copy32<true>(source, sourcePitch, width, height, scale, target, targetPitch); break;
    case ScreenLayout_R5G6B5:
        if (scale > 2) {
            copyScaled<2, false>(source, sourcePitch, width, height, scale, target, targetPitch);
            break;
        }
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* src = source + static_cast<std::ptrdiff_t>(y) * sourcePitch;
            uint8_t* dst = target + static_cast<std::ptrdiff_t>(y) * scale * targetPitch;
            if (scale == 1)
                row16(src, dst, width);
            else
                row16Doubled(src, dst, dst + targetPitch, width);
        }
        break;
    }
#if defined(__SSE2__)
    // The streamed stores are seen by any reader before what follows.
    _mm_sfence();
#endif
}

}  // namespace ceapi
