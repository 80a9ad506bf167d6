// Rectangle copies. Each member is the shared row frame (blitStartOffset, row steps) around a
// per-pixel operation. Mirrored rows of a 16-bit source are read two pixels per aligned 32-bit
// load (an unaligned first pixel, and an odd last pixel, are read alone); the result is exactly
// that of reading pixel by pixel. The registered members run branch-free inner loops that the
// compiler vectorises: a pixel left as it was is written back with its own value. The keyed
// 16-bit copy is written with vector intrinsics instead, with an AVX2 body for wide rows that
// leaves groups of key pixels untouched.
#include "surface/Blitters.h"

#include "surface/PixelAccess.h"
#include "surface/PixelChannels.h"
#include "surface/ProcessorFeatures.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if QV_HAS_AVX2_BODIES
#include <immintrin.h>
#endif

namespace {

inline const BlitParams& record(void* params) { return *static_cast<const BlitParams*>(params); }

// The frame of every member: width pixels per row, read along the pixel step, written forward.
// op(sourcePixel, destinationPixel).
template <int SrcBytes, int DstBytes, class Op>
inline void copyPerPixel(const BlitParams& p, Op op)
{
    if (p.width <= 0 || p.height <= 0) {
        return;
    }
    intptr_t pixelStep, rowStep;
    const uint8_t* srcRow = byteOffset(p.src, blitStartOffset(SrcBytes, p, &pixelStep, &rowStep));
    uint8_t* dstRow = static_cast<uint8_t*>(p.dst);
    for (int32_t y = 0; y < p.height; ++y) {
        const uint8_t* s = srcRow;
        uint8_t* d = dstRow;
        for (int32_t x = 0; x < p.width; ++x) {
            op(s, d);
            s += pixelStep;
            d += DstBytes;
        }
        srcRow += rowStep;
        dstRow += p.dstPitch;
    }
}

// One row of a 16-bit source read in pairs. s is the first pixel to read (the row's right end
// when reading backwards); emit(pixel, destinationPixel).
template <int DstBytes, class Emit>
inline void pairedRow(const uint8_t* s, int32_t n, bool backward, uint8_t* d, Emit emit)
{
    if (n <= 0) {
        return;
    }
    if (!backward) {
        if (reinterpret_cast<uintptr_t>(s) & 3) {
            emit(loadU16(s), d);
            d += DstBytes;
            s += 2;
            --n;
        }
        for (; n >= 2; n -= 2) {
            const uint32_t w = loadU32(s);
            emit(static_cast<uint16_t>(w), d);
            emit(static_cast<uint16_t>(w >> 16), d + DstBytes);
            d += 2 * DstBytes;
            s += 4;
        }
        if (n == 1) {
            emit(loadU16(s), d);
        }
        return;
    }
    if ((reinterpret_cast<uintptr_t>(s) & 3) == 0) {
        emit(loadU16(s), d);
        d += DstBytes;
        if (--n == 0) {
            return;
        }
        s -= 2;
    }
    // s is the next pixel to read, the upper half of its word.
    if (n == 1) {
        emit(loadU16(s), d);
        return;
    }
    s -= 2;
    for (; n >= 2; n -= 2) {
        const uint32_t w = loadU32(s);
        emit(static_cast<uint16_t>(w >> 16), d);
        emit(static_cast<uint16_t>(w), d + DstBytes);
        d += 2 * DstBytes;
        if (n > 2) {
            s -= 4;
        }
    }
    if (n == 1) {
        // The upper half of the word at the read position: that pixel alone, read as 16 bits so
        // nothing left of the source area is touched.
        emit(loadU16(s + 2), d);
    }
}

template <int DstBytes, class Emit>
inline void copyPaired16(const BlitParams& p, Emit emit)
{
    if (p.width <= 0 || p.height <= 0) {
        return;
    }
    intptr_t pixelStep, rowStep;
    const uint8_t* srcRow = byteOffset(p.src, blitStartOffset(2, p, &pixelStep, &rowStep));
    uint8_t* dstRow = static_cast<uint8_t*>(p.dst);
    for (int32_t y = 0; y < p.height; ++y) {
        pairedRow<DstBytes>(srcRow, p.width, p.flipX != 0, dstRow, emit);
        srcRow += rowStep;
        dstRow += p.dstPitch;
    }
}

// Copies rows unchanged. Reading a row forward in pairs writes its bytes in order, so an
// unflipped row is one block copy; a mirrored row goes through the paired reader.
inline void copyRowsUnchanged16(const BlitParams& p)
{
    if (p.width <= 0 || p.height <= 0) {
        return;
    }
    if (p.flipX) {
        copyPaired16<2>(p, [](uint16_t px, uint8_t* d) { storeU16(d, px); });
        return;
    }
    intptr_t pixelStep, rowStep;
    const uint8_t* srcRow = byteOffset(p.src, blitStartOffset(2, p, &pixelStep, &rowStep));
    uint8_t* dstRow = static_cast<uint8_t*>(p.dst);
    const size_t rowBytes = static_cast<size_t>(p.width) * 2;
    // Rows that follow each other without a gap on both sides make one block; apart, one copy of
    // it moves what the row copies move (overlapping, the row order matters, so rows are kept).
    const size_t total = rowBytes * static_cast<size_t>(p.height);
    if (rowStep == p.dstPitch && rowStep == static_cast<intptr_t>(rowBytes) &&
        (srcRow + total <= dstRow || dstRow + total <= srcRow)) {
        std::memcpy(dstRow, srcRow, total);
        return;
    }
    for (int32_t y = 0; y < p.height; ++y) {
        std::memmove(dstRow, srcRow, rowBytes);
        srcRow += rowStep;
        dstRow += p.dstPitch;
    }
}

// Two pixels per iteration and a last one for odd widths; an unflipped row is one block copy.
inline void copyRowsUnchanged32(const BlitParams& p)
{
    if (p.width <= 0 || p.height <= 0) {
        return;
    }
    intptr_t pixelStep, rowStep;
    const uint8_t* srcRow = byteOffset(p.src, blitStartOffset(4, p, &pixelStep, &rowStep));
    uint8_t* dstRow = static_cast<uint8_t*>(p.dst);
    const size_t rowBytes = static_cast<size_t>(p.width) * 4;
    for (int32_t y = 0; y < p.height; ++y) {
        if (!p.flipX) {
            std::memmove(dstRow, srcRow, rowBytes);
        } else {
            int32_t x = 0;
            for (; x + 1 < p.width; x += 2) {
                const uint32_t a = loadU32(srcRow + x * pixelStep);
                const uint32_t b = loadU32(srcRow + (x + 1) * pixelStep);
                storeU32(dstRow + 4 * x, a);
                storeU32(dstRow + 4 * x + 4, b);
            }
            if (x < p.width) {
                storeU32(dstRow + 4 * x, loadU32(srcRow + x * pixelStep));
            }
        }
        srcRow += rowStep;
        dstRow += p.dstPitch;
    }
}

inline uint16_t blend565(uint32_t r, uint32_t g, uint32_t b, uint32_t dst, uint32_t a)
{
    return pack565(blendChannel(r, redOf565(dst), a), blendChannel(g, greenOf565(dst), a),
                   blendChannel(b, blueOf565(dst), a));
}

inline uint32_t blendX14(uint32_t r, uint32_t g, uint32_t b, uint32_t dst, uint32_t a)
{
    return packX14(blendChannel(r, redOfX14(dst), a), blendChannel(g, greenOfX14(dst), a),
                   blendChannel(b, blueOfX14(dst), a));
}

inline uint32_t blendX8(uint32_t r, uint32_t g, uint32_t b, uint32_t dst, uint32_t a)
{
    return packX8(blendChannel(r, redOf8888(dst), a), blendChannel(g, greenOf8888(dst), a),
                  blendChannel(b, blueOf8888(dst), a));
}

inline bool isKeyEntry(uint32_t entry) { return (entry & 0xFFFFFF) == KeyRgb24; }

inline uint32_t entryOf(const BlitParams& p, const uint8_t* s) { return p.palette[*s]; }

inline uint16_t entryTo565(uint32_t e) { return pack565(redOf8888(e), greenOf8888(e), blueOf8888(e)); }
inline uint32_t entryToX14(uint32_t e) { return packX14(redOf8888(e), greenOf8888(e), blueOf8888(e)); }
inline uint32_t entryToX8(uint32_t e) { return packX8(redOf8888(e), greenOf8888(e), blueOf8888(e)); }

constexpr int32_t ChunkPixels = 128;

// One mirrored row (srcRow: its rightmost pixel, read first) through the row buffer, a chunk at a
// time: each chunk is read whole before rowOp writes it.
template <class RowOp>
inline void mirroredRowThroughBuffer(const uint8_t* srcRow, uint8_t* dstRow, int32_t width, uint16_t* buffer,
                                     RowOp rowOp)
{
    for (int32_t x0 = 0; x0 < width; x0 += ChunkPixels) {
        const int32_t n = width - x0 < ChunkPixels ? width - x0 : ChunkPixels;
        pairedRow<2>(srcRow - 2 * x0, n, true, reinterpret_cast<uint8_t*>(buffer),
                     [](uint16_t px, uint8_t* d) { storeU16(d, px); });
        rowOp(reinterpret_cast<const uint8_t*>(buffer), dstRow + 2 * x0, n);
    }
}

// Rows into a 16-bit destination where every pixel becomes op(source value, old value); an op
// returns the old value for a pixel it leaves as it was, so the inner loops have no branch and
// vectorise. Forward rows are read in place (reading a row forward in pairs takes its pixels in
// memory order); mirrored rows are read by the paired reader into a row buffer first.
// rowOp(source pixels, destination, n) does a whole row (or a part of one) at a time;
// mirrored(rightmost source pixel, destination, n) may do a mirrored row itself (true) instead.
struct MirroredThroughBuffer {
    bool operator()(const uint8_t*, uint8_t*, int32_t) const { return false; }
};

template <class RowOp, class MirroredRowOp = MirroredThroughBuffer>
inline void select16From16Rows(const BlitParams& p, RowOp rowOp, MirroredRowOp mirrored = MirroredRowOp())
{
    if (p.width <= 0 || p.height <= 0) {
        return;
    }
    intptr_t pixelStep, rowStep;
    const uint8_t* srcRow = byteOffset(p.src, blitStartOffset(2, p, &pixelStep, &rowStep));
    uint8_t* dstRow = static_cast<uint8_t*>(p.dst);
    uint16_t buffer[ChunkPixels];
    // Locals: the stores below could alias the record as far as the compiler knows.
    const int32_t width = p.width, height = p.height;
    const intptr_t dstPitch = p.dstPitch;
    const bool flipX = p.flipX != 0;
    for (int32_t y = 0; y < height; ++y) {
        if (!flipX) {
            rowOp(srcRow, dstRow, width);
        } else if (!mirrored(srcRow, dstRow, width)) {
            mirroredRowThroughBuffer(srcRow, dstRow, width, buffer, rowOp);
        }
        srcRow += rowStep;
        dstRow += dstPitch;
    }
}

template <class Op>
inline void select16From16(const BlitParams& p, Op op)
{
    select16From16Rows(p, [op](const uint8_t* src, uint8_t* dst, int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            uint8_t* d = dst + 2 * i;
            storeU16(d, static_cast<uint16_t>(op(loadU16(src + 2 * i), loadU16(d))));
        }
    });
}

// The constant-alpha mix of 8-bit channels in 16-bit lanes: s * a + d * (255 - a) is at most
// 255 * 255, so no term needs more than 16 bits and the result of the shift is below 256; the
// value is that of blendChannel.
inline uint16_t blendChannel16(uint16_t s, uint16_t d, uint16_t a, uint16_t inverse)
{
    return static_cast<uint16_t>(
        static_cast<uint16_t>(static_cast<uint16_t>(s * a) + static_cast<uint16_t>(d * inverse)) >> 8);
}

#if defined(__SSE2__)
// The lane forms of the R5G6B5 widening and packing (PixelChannels.h), eight pixels at a time.
inline __m128i widen5Lanes(__m128i c) { return _mm_or_si128(_mm_slli_epi16(c, 3), _mm_srli_epi16(c, 2)); }
inline __m128i widen6Lanes(__m128i c) { return _mm_or_si128(_mm_slli_epi16(c, 2), _mm_srli_epi16(c, 3)); }

inline __m128i blendLanes(__m128i s, __m128i d, __m128i a, __m128i inverse)
{
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, inverse)), 8);
}

// Eight R5G6B5 pixels from 8-bit channels in 16-bit lanes.
inline __m128i pack565Lanes(__m128i r, __m128i g, __m128i b)
{
    const __m128i r5 = _mm_slli_epi16(_mm_srli_epi16(r, 3), 11);
    const __m128i g6 = _mm_slli_epi16(_mm_srli_epi16(g, 2), 5);
    return _mm_or_si128(_mm_or_si128(r5, g6), _mm_srli_epi16(b, 3));
}

// Eight destination pixels mixed with the 8-bit channels sr, sg, sb at alpha a.
inline __m128i blend565Lanes(__m128i sr, __m128i sg, __m128i sb, __m128i dst, __m128i a, __m128i inverse)
{
    const __m128i low5 = _mm_set1_epi16(0x1F), low6 = _mm_set1_epi16(0x3F);
    const __m128i dr = widen5Lanes(_mm_srli_epi16(dst, 11));
    const __m128i dg = widen6Lanes(_mm_and_si128(_mm_srli_epi16(dst, 5), low6));
    const __m128i db = widen5Lanes(_mm_and_si128(dst, low5));
    return pack565Lanes(blendLanes(sr, dr, a, inverse), blendLanes(sg, dg, a, inverse), blendLanes(sb, db, a, inverse));
}

// keep: all ones where the destination pixel stays as it was.
inline __m128i selectLanes(__m128i keep, __m128i old, __m128i mixed)
{
    return _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, mixed));
}
#endif

// One row of R5G6B5 pixels mixed into an R5G6B5 row at constant alpha a, key pixels skipped.
inline void blendRowKeyed565(const uint8_t* src, uint8_t* dst, int32_t n, uint16_t a)
{
    const uint16_t inverse = static_cast<uint16_t>(255 - a);
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi16(static_cast<int16_t>(a)), vinv = _mm_set1_epi16(static_cast<int16_t>(inverse));
    const __m128i key = _mm_set1_epi16(static_cast<int16_t>(KeyR5G6B5));
    const __m128i low5 = _mm_set1_epi16(0x1F), low6 = _mm_set1_epi16(0x3F);
    for (; i + 8 <= n; i += 8) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + 2 * i));
        const __m128i sr = widen5Lanes(_mm_srli_epi16(s, 11));
        const __m128i sg = widen6Lanes(_mm_and_si128(_mm_srli_epi16(s, 5), low6));
        const __m128i sb = widen5Lanes(_mm_and_si128(s, low5));
        const __m128i mixed = blend565Lanes(sr, sg, sb, d, va, vinv);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * i), selectLanes(_mm_cmpeq_epi16(s, key), d, mixed));
    }
#endif
    for (; i < n; ++i) {
        const uint16_t px = loadU16(src + 2 * i);
        if (px != KeyR5G6B5) {
            const uint16_t old = loadU16(dst + 2 * i);
            const uint16_t r =
                blendChannel16(static_cast<uint16_t>(redOf565(px)), static_cast<uint16_t>(redOf565(old)), a, inverse);
            const uint16_t g = blendChannel16(static_cast<uint16_t>(greenOf565(px)),
                                              static_cast<uint16_t>(greenOf565(old)), a, inverse);
            const uint16_t b =
                blendChannel16(static_cast<uint16_t>(blueOf565(px)), static_cast<uint16_t>(blueOf565(old)), a, inverse);
            storeU16(dst + 2 * i, pack565(r, g, b));
        }
    }
}

// One row of palette entries mixed into an R5G6B5 row at constant alpha a, key entries skipped.
inline void blendRowKeyedEntries(const uint32_t* entries, uint8_t* dst, int32_t n, uint16_t a)
{
    const uint16_t inverse = static_cast<uint16_t>(255 - a);
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi16(static_cast<int16_t>(a)), vinv = _mm_set1_epi16(static_cast<int16_t>(inverse));
    const __m128i rgb = _mm_set1_epi32(0xFFFFFF), key = _mm_set1_epi32(static_cast<int32_t>(KeyRgb24));
    const __m128i byte = _mm_set1_epi32(0xFF);
    for (; i + 8 <= n; i += 8) {
        const __m128i e0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries + i));
        const __m128i e1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries + i + 4));
        // Channels are below 256, so the signed narrowing keeps them as they are.
        const __m128i sr =
            _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(e0, 16), byte), _mm_and_si128(_mm_srli_epi32(e1, 16), byte));
        const __m128i sg =
            _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(e0, 8), byte), _mm_and_si128(_mm_srli_epi32(e1, 8), byte));
        const __m128i sb = _mm_packs_epi32(_mm_and_si128(e0, byte), _mm_and_si128(e1, byte));
        const __m128i keep =
            _mm_packs_epi32(_mm_cmpeq_epi32(_mm_and_si128(e0, rgb), key), _mm_cmpeq_epi32(_mm_and_si128(e1, rgb), key));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + 2 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * i),
                         selectLanes(keep, d, blend565Lanes(sr, sg, sb, d, va, vinv)));
    }
#endif
    for (; i < n; ++i) {
        const uint32_t e = entries[i];
        if ((e & 0xFFFFFF) != KeyRgb24) {
            const uint16_t old = loadU16(dst + 2 * i);
            const uint16_t r =
                blendChannel16(static_cast<uint16_t>(redOf8888(e)), static_cast<uint16_t>(redOf565(old)), a, inverse);
            const uint16_t g = blendChannel16(static_cast<uint16_t>(greenOf8888(e)),
                                              static_cast<uint16_t>(greenOf565(old)), a, inverse);
            const uint16_t b =
                blendChannel16(static_cast<uint16_t>(blueOf8888(e)), static_cast<uint16_t>(blueOf565(old)), a, inverse);
            storeU16(dst + 2 * i, pack565(r, g, b));
        }
    }
}

// The same for 8-bit palettised sources: a row's palette entries are looked up into a buffer,
// then rowOp(entries, destination, n) runs over it.
template <class RowOp>
inline void select16FromP256Rows(const BlitParams& p, RowOp rowOp)
{
    if (p.width <= 0 || p.height <= 0) {
        return;
    }
    intptr_t pixelStep, rowStep;
    const uint8_t* srcRow = byteOffset(p.src, blitStartOffset(1, p, &pixelStep, &rowStep));
    uint8_t* dstRow = static_cast<uint8_t*>(p.dst);
    const uint32_t* palette = p.palette;
    uint32_t buffer[ChunkPixels];
    const int32_t width = p.width, height = p.height;
    const intptr_t dstPitch = p.dstPitch;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x0 = 0; x0 < width; x0 += ChunkPixels) {
            const int32_t n = width - x0 < ChunkPixels ? width - x0 : ChunkPixels;
            const uint8_t* s = srcRow + x0 * pixelStep;
            if (pixelStep == 1) {
                // The common forward row, with a constant step the compiler can unroll.
                for (int32_t i = 0; i < n; ++i) {
                    buffer[i] = palette[s[i]];
                }
            } else {
                for (int32_t i = 0; i < n; ++i) {
                    buffer[i] = palette[s[i * pixelStep]];
                }
            }
            rowOp(buffer, dstRow + 2 * x0, n);
        }
        srcRow += rowStep;
        dstRow += dstPitch;
    }
}

// Per pixel: op(entry, old value).
template <class Op>
inline void select16FromP256(const BlitParams& p, Op op)
{
    select16FromP256Rows(p, [op](const uint32_t* entries, uint8_t* dst, int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            storeU16(dst + 2 * i, static_cast<uint16_t>(op(entries[i], loadU16(dst + 2 * i))));
        }
    });
}

}  // namespace

intptr_t blitStartOffset(int32_t bytesPerPixel, const BlitParams& params, intptr_t* pixelStep, intptr_t* rowStep)
{
    intptr_t offset = 0;
    if (params.flipX) {
        *pixelStep = -bytesPerPixel;
        offset = static_cast<intptr_t>(bytesPerPixel) * (params.width - 1);
    } else {
        *pixelStep = bytesPerPixel;
    }
    if (params.flipY) {
        *rowStep = -static_cast<intptr_t>(params.srcPitch);
        offset += static_cast<intptr_t>(params.srcPitch) * (params.height - 1);
    } else {
        *rowStep = params.srcPitch;
    }
    return offset;
}

namespace {

// The rows of the keyed 16-bit copy: key pixels keep the destination. Groups of pixels are taken
// at once where the rows do not overlap (a row copied onto itself keeps the pixel-by-pixel order
// of the tail). In the wide rows a group of key pixels only is left untouched, a group without
// one is stored whole, and only a mixed group reads the destination.

// n pixels at src and n at dst share no byte.
inline bool rowsApart(const uint8_t* src, const uint8_t* dst, int32_t n)
{
    return src + 2 * n <= dst || dst + 2 * n <= src;
}

// Pixels i to n - 1, one at a time.
inline void keyedRow16Tail(const uint8_t* src, uint8_t* dst, int32_t i, int32_t n)
{
    for (; i < n; ++i) {
        const uint16_t px = loadU16(src + 2 * i);
        if (px != KeyR5G6B5) {
            storeU16(dst + 2 * i, px);
        }
    }
}

#if defined(__SSE2__)
// Eight pixels from i on, while they fit; the first pixel not taken.
__attribute__((always_inline)) inline int32_t keyedRow16Groups8(const uint8_t* src, uint8_t* dst, int32_t i, int32_t n)
{
    const __m128i key = _mm_set1_epi16(static_cast<int16_t>(KeyR5G6B5));
    for (; i + 8 <= n; i += 8) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i));
        const __m128i keep = _mm_cmpeq_epi16(s, key);
        const int mask = _mm_movemask_epi8(keep);
        if (mask == 0xFFFF) {
            continue;
        }
        __m128i out = s;
        if (mask != 0) {
            out = selectLanes(keep, _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + 2 * i)), s);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * i), out);
    }
    return i;
}
#endif

// Narrow rows (sprites) are mostly mixed groups: every group of eight, then one of four, is
// selected without a branch.
inline void keyedRow16(const uint8_t* src, uint8_t* dst, int32_t n)
{
    int32_t i = 0;
#if defined(__SSE2__)
    if (rowsApart(src, dst, n)) {
        const __m128i key = _mm_set1_epi16(static_cast<int16_t>(KeyR5G6B5));
        for (; i + 8 <= n; i += 8) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + 2 * i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * i), selectLanes(_mm_cmpeq_epi16(s, key), d, s));
        }
        if (i + 4 <= n) {
            const __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + 2 * i));
            const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst + 2 * i));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 2 * i), selectLanes(_mm_cmpeq_epi16(s, key), d, s));
            i += 4;
        }
    }
#endif
    keyedRow16Tail(src, dst, i, n);
}

// One mirrored row, lying apart from its destination: destination pixel j is the source pixel j
// places left of srcEnd (the row's rightmost pixel).
inline void keyedRowMirrored16(const uint8_t* srcEnd, uint8_t* dst, int32_t n)
{
    int32_t j = 0;
#if defined(__SSE2__)
    const __m128i key = _mm_set1_epi16(static_cast<int16_t>(KeyR5G6B5));
    for (; j + 8 <= n; j += 8) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(srcEnd - 2 * (j + 7)));
        // The eight lanes in reverse order.
        s = _mm_shuffle_epi32(s, _MM_SHUFFLE(0, 1, 2, 3));
        s = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + 2 * j));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * j), selectLanes(_mm_cmpeq_epi16(s, key), d, s));
    }
#endif
    for (; j < n; ++j) {
        const uint16_t px = loadU16(srcEnd - 2 * j);
        if (px != KeyR5G6B5) {
            storeU16(dst + 2 * j, px);
        }
    }
}

#if QV_HAS_AVX2_BODIES
__attribute__((target("avx2"))) void keyedRow16Avx2(const uint8_t* src, uint8_t* dst, int32_t n)
{
    int32_t i = 0;
    if (rowsApart(src, dst, n)) {
        const __m256i key = _mm256_set1_epi16(static_cast<int16_t>(KeyR5G6B5));
        for (; i + 16 <= n; i += 16) {
            const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * i));
            const __m256i keep = _mm256_cmpeq_epi16(s, key);
            const uint32_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(keep));
            if (mask == 0xFFFFFFFFu) {
                continue;
            }
            __m256i out = s;
            if (mask != 0) {
                out = _mm256_blendv_epi8(s, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + 2 * i)), keep);
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * i), out);
        }
        i = keyedRow16Groups8(src, dst, i, n);
    }
    keyedRow16Tail(src, dst, i, n);
}
#else
void keyedRow16Avx2(const uint8_t* src, uint8_t* dst, int32_t n) { keyedRow16(src, dst, n); }
#endif

}  // namespace

void blitR5G6B5(void* params) { copyRowsUnchanged16(record(params)); }

void blitR5G6B5Duplicate(void* params) { copyRowsUnchanged16(record(params)); }

void blitR5G6B5Keyed(void* params)
{
    const BlitParams& p = record(params);
    // Mirrored rows (sprites facing left) are read eight pixels at a time, reversed in place,
    // where the rows lie apart; a row over its own pixels goes through the buffer.
    const auto mirrored = [](const uint8_t* srcEnd, uint8_t* dst, int32_t n) {
        if (!rowsApart(srcEnd - 2 * (n - 1), dst, n)) {
            return false;
        }
        keyedRowMirrored16(srcEnd, dst, n);
        return true;
    };
    // Rows narrower than two wide groups gain nothing from the wide body, whose call per row
    // the narrow body, inlined, spares.
    if (p.width >= 32 && processorHasAvx2()) {
        select16From16Rows(p, keyedRow16Avx2, mirrored);
    } else {
        select16From16Rows(
            p, [](const uint8_t* src, uint8_t* dst, int32_t n) { keyedRow16(src, dst, n); }, mirrored);
    }
}

void blitR5G6B5KeyedAlpha(void* params)
{
    const BlitParams& p = record(params);
    const uint32_t a = p.alpha;
    if (a == 0) {
        return;
    }
    const uint16_t a16 = static_cast<uint16_t>(a);
    select16From16Rows(p, [a16](const uint8_t* src, uint8_t* dst, int32_t n) { blendRowKeyed565(src, dst, n, a16); });
}

void blitP256ToR5G6B5(void* params)
{
    select16FromP256(record(params), [](uint32_t e, uint32_t) { return entryTo565(e); });
}

void blitP256ToR5G6B5Keyed(void* params)
{
    select16FromP256(record(params),
                     [](uint32_t e, uint32_t old) { return isKeyEntry(e) ? old : uint32_t{entryTo565(e)}; });
}

void blitP256ToR5G6B5KeyedAlpha(void* params)
{
    const BlitParams& p = record(params);
    const uint32_t a = p.alpha;
    if (a == 0) {
        return;
    }
    const uint16_t a16 = static_cast<uint16_t>(a);
    select16FromP256Rows(
        p, [a16](const uint32_t* entries, uint8_t* dst, int32_t n) { blendRowKeyedEntries(entries, dst, n, a16); });
}

void blitA1R5G5B5ToR5G6B5(void* params)
{
    copyPaired16<2>(record(params), [](uint16_t px, uint8_t* d) {
        if (px & 0x8000) {
            storeU16(d, pack565(redOf1555(px), greenOf1555(px), blueOf1555(px)));
        }
    });
}

void blitA4R4G4B4ToR5G6B5Blend(void* params)
{
    copyPerPixel<2, 2>(record(params), [](const uint8_t* s, uint8_t* d) {
        const uint32_t px = loadU16(s);
        const uint32_t a = alphaOf4444(px);
        if (a != 0) {
            storeU16(d, blend565(redOf4444(px), greenOf4444(px), blueOf4444(px), loadU16(d), a));
        }
    });
}

void blitR5G6B5ToX8R8G8B8(void* params)
{
    copyPaired16<4>(record(params),
                    [](uint16_t px, uint8_t* d) { storeU32(d, packX8(redOf565(px), greenOf565(px), blueOf565(px))); });
}

void blitR8G8B8ToX8R8G8B8(void* params)
{
    copyPerPixel<3, 4>(record(params), [](const uint8_t* s, uint8_t* d) { storeU32(d, packX8(s[2], s[1], s[0])); });
}

void blit32(void* params) { copyRowsUnchanged32(record(params)); }

void blit32Duplicate(void* params) { copyRowsUnchanged32(record(params)); }

void blitX14R6G6B6Keyed(void* params)
{
    copyPerPixel<4, 4>(record(params), [](const uint8_t* s, uint8_t* d) {
        const uint32_t px = loadU32(s);
        if ((px & 0x3FFFF) != KeyX14R6G6B6) {
            storeU32(d, px);
        }
    });
}

void blitX14R6G6B6KeyedAlpha(void* params)
{
    const BlitParams& p = record(params);
    const uint32_t a = p.alpha;
    if (a == 0) {
        return;
    }
    copyPerPixel<4, 4>(p, [a](const uint8_t* s, uint8_t* d) {
        const uint32_t px = loadU32(s);
        if ((px & 0x3FFFF) != KeyX14R6G6B6) {
            storeU32(d, blendX14(redOfX14(px), greenOfX14(px), blueOfX14(px), loadU32(d), a));
        }
    });
}

void blitX8R8G8B8Keyed(void* params)
{
    copyPerPixel<4, 4>(record(params), [](const uint8_t* s, uint8_t* d) {
        const uint32_t px = loadU32(s);
        if ((px & 0xFFFFFF) != KeyRgb24) {
            storeU32(d, px);
        }
    });
}

void blitX8R8G8B8KeyedAlpha(void* params)
{
    const BlitParams& p = record(params);
    const uint32_t a = p.alpha;
    if (a == 0) {
        return;
    }
    copyPerPixel<4, 4>(p, [a](const uint8_t* s, uint8_t* d) {
        const uint32_t px = loadU32(s);
        if ((px & 0xFFFFFF) != KeyRgb24) {
            storeU32(d, blendX8(redOf8888(px), greenOf8888(px), blueOf8888(px), loadU32(d), a));
        }
    });
}

void blitP256ToX14R6G6B6(void* params)
{
    const BlitParams& p = record(params);
    copyPerPixel<1, 4>(p, [&p](const uint8_t* s, uint8_t* d) { storeU32(d, entryToX14(entryOf(p, s))); });
}

void blitP256ToX14R6G6B6Keyed(void* params)
{
    const BlitParams& p = record(params);
    copyPerPixel<1, 4>(p, [&p](const uint8_t* s, uint8_t* d) {
        const uint32_t e = entryOf(p, s);
        if (!isKeyEntry(e)) {
            storeU32(d, entryToX14(e));
        }
    });
}

void blitP256ToX14R6G6B6KeyedAlpha(void* params)
{
    const BlitParams& p = record(params);
    const uint32_t a = p.alpha;
    if (a == 0) {
        return;
    }
    copyPerPixel<1, 4>(p, [&p, a](const uint8_t* s, uint8_t* d) {
        const uint32_t e = entryOf(p, s);
        if (!isKeyEntry(e)) {
            storeU32(d, blendX14(redOf8888(e), greenOf8888(e), blueOf8888(e), loadU32(d), a));
        }
    });
}

void blitP256ToX8R8G8B8(void* params)
{
    const BlitParams& p = record(params);
    copyPerPixel<1, 4>(p, [&p](const uint8_t* s, uint8_t* d) { storeU32(d, entryToX8(entryOf(p, s))); });
}

void blitP256ToX8R8G8B8Keyed(void* params)
{
    const BlitParams& p = record(params);
    copyPerPixel<1, 4>(p, [&p](const uint8_t* s, uint8_t* d) {
        const uint32_t e = entryOf(p, s);
        if (!isKeyEntry(e)) {
            storeU32(d, entryToX8(e));
        }
    });
}

void blitP256ToX8R8G8B8KeyedAlpha(void* params)
{
    const BlitParams& p = record(params);
    const uint32_t a = p.alpha;
    if (a == 0) {
        return;
    }
    copyPerPixel<1, 4>(p, [&p, a](const uint8_t* s, uint8_t* d) {
        const uint32_t e = entryOf(p, s);
        if (!isKeyEntry(e)) {
            storeU32(d, blendX8(redOf8888(e), greenOf8888(e), blueOf8888(e), loadU32(d), a));
        }
    });
}

void blit16PerPixel(void* params)
{
    copyPerPixel<2, 2>(record(params), [](const uint8_t* s, uint8_t* d) { storeU16(d, loadU16(s)); });
}

void blit16PerPixelDuplicate(void* params) { blit16PerPixel(params); }

void blitP256A8R8G8B8ToR5G6B5(void* params) { blitP256ToR5G6B5(params); }

void blitP256A8R8G8B8ToR5G6B5AlphaTest(void* params)
{
    const BlitParams& p = record(params);
    copyPerPixel<1, 2>(p, [&p](const uint8_t* s, uint8_t* d) {
        const uint32_t e = entryOf(p, s);
        if (alphaOf8888(e) != 0) {
            storeU16(d, entryTo565(e));
        }
    });
}

void blitP256A8R8G8B8ToR5G6B5Blend(void* params)
{
    const BlitParams& p = record(params);
    copyPerPixel<1, 2>(p, [&p](const uint8_t* s, uint8_t* d) {
        const uint32_t e = entryOf(p, s);
        const uint32_t a = alphaOf8888(e);
        if (a != 0) {
            storeU16(d, blend565(redOf8888(e), greenOf8888(e), blueOf8888(e), loadU16(d), a));
        }
    });
}

void blitP256ToR5G6B5Alpha(void* params)
{
    const BlitParams& p = record(params);
    const uint32_t a = p.alpha;
    if (a == 0) {
        return;
    }
    copyPerPixel<1, 2>(p, [&p, a](const uint8_t* s, uint8_t* d) {
        const uint32_t e = entryOf(p, s);
        storeU16(d, blend565(redOf8888(e), greenOf8888(e), blueOf8888(e), loadU16(d), a));
    });
}
