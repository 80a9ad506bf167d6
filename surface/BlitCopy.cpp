// Rectangle copies. Each member is the shared row frame (blitStartOffset, row steps) around a
// per-pixel operation. Mirrored rows of a 16-bit source are read two pixels per aligned 32-bit
// load (an unaligned first pixel, and an odd last pixel, are read alone); the result is exactly
// that of reading pixel by pixel. The registered members run branch-free inner loops that the
// compiler vectorises: a pixel left as it was is written back with its own value.
#include "surface/Blitters.h"

#include "surface/PixelAccess.h"
#include "surface/PixelChannels.h"

#include <cstring>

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

// Rows into a 16-bit destination where every pixel becomes op(source value, old value); an op
// returns the old value for a pixel it leaves as it was, so the inner loops have no branch and
// vectorise. Forward rows are read in place (reading a row forward in pairs takes its pixels in
// memory order); mirrored rows are read by the paired reader into a row buffer first.
template <class Op>
inline void select16From16(const BlitParams& p, Op op)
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
            for (int32_t i = 0; i < width; ++i) {
                uint8_t* d = dstRow + 2 * i;
                storeU16(d, static_cast<uint16_t>(op(loadU16(srcRow + 2 * i), loadU16(d))));
            }
        } else {
            for (int32_t x0 = 0; x0 < width; x0 += ChunkPixels) {
                const int32_t n = width - x0 < ChunkPixels ? width - x0 : ChunkPixels;
                pairedRow<2>(srcRow - 2 * x0, n, true, reinterpret_cast<uint8_t*>(buffer),
                             [](uint16_t px, uint8_t* d) { storeU16(d, px); });
                uint8_t* dst = dstRow + 2 * x0;
                for (int32_t i = 0; i < n; ++i) {
                    storeU16(dst + 2 * i, static_cast<uint16_t>(op(buffer[i], loadU16(dst + 2 * i))));
                }
            }
        }
        srcRow += rowStep;
        dstRow += dstPitch;
    }
}

// The same for 8-bit palettised sources: a row's palette entries are looked up into a buffer,
// then op(entry, old value) runs over it.
template <class Op>
inline void select16FromP256(const BlitParams& p, Op op)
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
            for (int32_t i = 0; i < n; ++i) {
                buffer[i] = palette[s[i * pixelStep]];
            }
            uint8_t* dst = dstRow + 2 * x0;
            for (int32_t i = 0; i < n; ++i) {
                storeU16(dst + 2 * i, static_cast<uint16_t>(op(buffer[i], loadU16(dst + 2 * i))));
            }
        }
        srcRow += rowStep;
        dstRow += dstPitch;
    }
}

}  // namespace

intptr_t blitStartOffset(int32_t bytesPerPixel, const BlitParams& params, intptr_t* pixelStep,
                         intptr_t* rowStep)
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

void blitR5G6B5(void* params) { copyRowsUnchanged16(record(params)); }

void blitR5G6B5Duplicate(void* params) { copyRowsUnchanged16(record(params)); }

void blitR5G6B5Keyed(void* params)
{
    select16From16(record(params), [](uint32_t px, uint32_t old) { return px != KeyR5G6B5 ? px : old; });
}

void blitR5G6B5KeyedAlpha(void* params)
{
    const BlitParams& p = record(params);
    const uint32_t a = p.alpha;
    if (a == 0) {
        return;
    }
    select16From16(p, [a](uint32_t px, uint32_t old) {
        const uint32_t mixed = blend565(redOf565(px), greenOf565(px), blueOf565(px), old, a);
        return px != KeyR5G6B5 ? mixed : old;
    });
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
    select16FromP256(p, [a](uint32_t e, uint32_t old) {
        const uint32_t mixed = blend565(redOf8888(e), greenOf8888(e), blueOf8888(e), old, a);
        return isKeyEntry(e) ? old : mixed;
    });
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
    copyPaired16<4>(record(params), [](uint16_t px, uint8_t* d) {
        storeU32(d, packX8(redOf565(px), greenOf565(px), blueOf565(px)));
    });
}

void blitR8G8B8ToX8R8G8B8(void* params)
{
    copyPerPixel<3, 4>(record(params), [](const uint8_t* s, uint8_t* d) {
        storeU32(d, packX8(s[2], s[1], s[0]));
    });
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
