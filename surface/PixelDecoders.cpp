/*
 * Expands image rows from a stream into a pixel area through one template, which the exported
 * routines instantiate for a source layout, a destination format and keying on or off. The
 * template turns flips and transposition into two signed byte steps and a start offset, converts
 * the palette into ready-to-store values, then reads each row in chunks. The stream is consumed
 * strictly in order, so the steps alone decide where a pixel lands.
 */
#include "surface/PixelDecoders.h"

#include "core/streams/DataInput.h"
#include "surface/PixelAccess.h"
#include "surface/PixelChannels.h"

namespace {

enum class Source { Rgb24, P16, P256 };

// Reads n bytes of a row. A chunk the stream cannot fill is read as far as it goes and the rest
// read once more, which zero-fills it and sets the error flag, exactly as byte-by-byte reads
// would.
void readChunk(DataInput* stream, uint8_t* out, uint32_t n)
{
    const uint32_t avail = stream->available();
    if (avail >= n) {
        stream->read(out, n);
    } else {
        stream->read(out, avail);
        stream->read(out + avail, n - avail);
    }
}

// Bytes read per call: whole R8G8B8 pixels and whole P16 byte pairs.
constexpr uint32_t kChunkBytes = 1020;

enum class Dst { R5G6B5, A1R5G5B5, A4R4G4B4, X14R6G6B6, X8R8G8B8, P5551, P256 };

uint32_t bytesPerPixel(Dst d)
{
    switch (d) {
    case Dst::X14R6G6B6:
    case Dst::X8R8G8B8: return 4;
    case Dst::P256: return 1;
    default: return 2;
    }
}

uint32_t packPixel(Dst d, uint32_t r, uint32_t g, uint32_t b)
{
    // Channels are narrowed by dropping low bits, and formats with alpha get it opaque. In
    // A1R5G5B5 a red of 200 becomes 25, stored as 25 << 10. P256 gives 0 because its callers store
    // the index instead.
    switch (d) {
    case Dst::R5G6B5: return pack565(r, g, b);
    case Dst::A1R5G5B5: return 0x8000u | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    case Dst::A4R4G4B4: return 0xF000u | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
    case Dst::X14R6G6B6: return packX14(r, g, b);
    case Dst::X8R8G8B8: return packX8(r, g, b);
    case Dst::P5551: return ((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | 1u;
    case Dst::P256: break;
    }
    return 0;
}

void storePixel(uint8_t* p, uint32_t bpp, uint32_t value)
{
    if (bpp == 2) {
        storeU16(p, static_cast<uint16_t>(value));
    } else if (bpp == 4) {
        storeU32(p, value);
    } else {
        *p = static_cast<uint8_t>(value);
    }
}

template <Source S, Dst D, bool Keyed>
void decodeRows(void* raw)
{
    const DecodeParams& p = *static_cast<const DecodeParams*>(raw);
    if (p.height <= 0) {
        return;
    }
    // A negative width counts as 0: no pixel bytes are read, yet the skip after each row still
    // happens.
    const int32_t width = p.width > 0 ? p.width : 0;
    const intptr_t bpp = static_cast<intptr_t>(bytesPerPixel(D));
    const intptr_t pitch = p.dstPitch;

    // Destination steps for one source column (j) and one source row (i).
    intptr_t colStep;
    intptr_t rowStep;
    intptr_t start = 0;
    if (p.transpose == 0) {
        colStep = p.flipX != 0 ? -bpp : bpp;
        rowStep = p.flipY != 0 ? -pitch : pitch;
        // A mirrored axis starts at its far edge and steps back: 4 pixels of 2 bytes start at byte
        // 6 and move by -2.
        if (p.flipX != 0)
            start += (width - 1) * bpp;
        if (p.flipY != 0)
            start += static_cast<intptr_t>(p.height - 1) * pitch;
    } else {
        // Transposed, source rows advance across the area and source columns advance down it, so a
        // 3 by 2 image fills 2 by 3 pixels. The flips still mirror the destination's axes, which
        // is why flipX now uses the height and flipY the width.
        rowStep = p.flipX != 0 ? -bpp : bpp;
        colStep = p.flipY != 0 ? -pitch : pitch;
        if (p.flipX != 0)
            start += static_cast<intptr_t>(p.height - 1) * bpp;
        if (p.flipY != 0)
            start += (width - 1) * pitch;
    }

    // The palette converted once: the value to store per index, and which indices are keyed.
    const uint32_t entries = S == Source::P16 ? 16 : (S == Source::P256 ? 256 : 0);
    uint32_t table[256];
    bool skip[256];
    for (uint32_t k = 0; k < entries; ++k) {
        // Without a palette each index counts as colour 0, which packs as black.
        const uint32_t e = p.palette != nullptr ? p.palette[k] : 0;
        table[k] = D == Dst::P256 ? k : packPixel(D, redOf8888(e), greenOf8888(e), blueOf8888(e));
        // The key is compared with the full 24-bit entry before packing, so a different colour
        // that narrows to the same 16-bit value is still written.
        skip[k] = Keyed && (e & 0xFFFFFF) == (p.keyColor & 0xFFFFFF);
    }

    uint32_t rowBytes = 0;
    if (S == Source::Rgb24)
        rowBytes = static_cast<uint32_t>(width) * 3;
    // An odd width rounds up: 5 pixels take 3 bytes.
    if (S == Source::P16)
        rowBytes = (static_cast<uint32_t>(width) + 1) / 2;
    if (S == Source::P256)
        rowBytes = static_cast<uint32_t>(width);

    const uint32_t bppU = static_cast<uint32_t>(bpp);
    uint8_t chunk[kChunkBytes];
    uint8_t* rowStart = static_cast<uint8_t*>(p.dst) + start;
    for (int32_t i = 0; i < p.height; ++i) {
        uint8_t* out = rowStart;
        uint32_t pixelsLeft = static_cast<uint32_t>(width);
        uint32_t bytesLeft = rowBytes;
        while (bytesLeft > 0) {
            // A multiple of 3 keeps each R8G8B8 pixel within one chunk: a row of 500 pixels
            // arrives as 1020 bytes (340 pixels) and then 480 (160 pixels).
            const uint32_t n = bytesLeft < kChunkBytes ? bytesLeft : kChunkBytes;
            readChunk(p.source, chunk, n);
            bytesLeft -= n;
            if (S == Source::Rgb24) {
                for (uint32_t k = 0; k + 2 < n && pixelsLeft > 0; k += 3, --pixelsLeft, out += colStep) {
                    storePixel(out, bppU, packPixel(D, chunk[k + 2], chunk[k + 1], chunk[k]));
                }
            } else if (S == Source::P16) {
                for (uint32_t k = 0; k < n && pixelsLeft > 0; ++k) {
                    const uint32_t hi = chunk[k] >> 4;
                    if (!(Keyed && skip[hi]))
                        storePixel(out, bppU, table[hi]);
                    // The step is taken for keyed pixels too; otherwise later pixels would slide
                    // into the gap.
                    out += colStep;
                    // An odd width ends on a high nibble, and leaving here keeps the unused low
                    // nibble from being stored past the row.
                    if (--pixelsLeft == 0)
                        break;
                    const uint32_t lo = chunk[k] & 0xF;
                    if (!(Keyed && skip[lo]))
                        storePixel(out, bppU, table[lo]);
                    out += colStep;
                    --pixelsLeft;
                }
            } else {
                for (uint32_t k = 0; k < n; ++k, out += colStep) {
                    const uint32_t index = chunk[k];
                    if (!(Keyed && skip[index]))
                        storePixel(out, bppU, table[index]);
                }
            }
        }
        // Applied after the last row as well, so the stream ends beyond that row's padding.
        if (p.rowSkip > 0) {
            p.source->skip(static_cast<uint32_t>(p.rowSkip));
        }
        rowStart += rowStep;
    }
}

}  // namespace

void decodeR8G8B8ToR5G6B5(void* p) { decodeRows<Source::Rgb24, Dst::R5G6B5, false>(p); }
void decodeP16ToR5G6B5(void* p) { decodeRows<Source::P16, Dst::R5G6B5, false>(p); }
void decodeP256ToR5G6B5(void* p) { decodeRows<Source::P256, Dst::R5G6B5, false>(p); }
// Keyed routines serve the destinations with alpha bits. Written pixels are opaque, while keyed
// ones keep the area's earlier contents, so a zeroed area shows them with alpha 0.
void decodeP16ToA1R5G5B5(void* p) { decodeRows<Source::P16, Dst::A1R5G5B5, true>(p); }
void decodeP256ToA1R5G5B5(void* p) { decodeRows<Source::P256, Dst::A1R5G5B5, true>(p); }
void decodeP256ToA4R4G4B4(void* p) { decodeRows<Source::P256, Dst::A4R4G4B4, true>(p); }
void decodeP16ToX14R6G6B6(void* p) { decodeRows<Source::P16, Dst::X14R6G6B6, false>(p); }
void decodeP256ToX14R6G6B6(void* p) { decodeRows<Source::P256, Dst::X14R6G6B6, false>(p); }
void decodeR8G8B8ToX8R8G8B8(void* p) { decodeRows<Source::Rgb24, Dst::X8R8G8B8, false>(p); }
void decodeP16ToX8R8G8B8(void* p) { decodeRows<Source::P16, Dst::X8R8G8B8, false>(p); }
void decodeP256ToX8R8G8B8(void* p) { decodeRows<Source::P256, Dst::X8R8G8B8, false>(p); }
// Only the index is widened here, whatever the palette's colours: byte 0x3A becomes the bytes 3
// and 10.
void decodeP16ToP256(void* p) { decodeRows<Source::P16, Dst::P256, false>(p); }
void decodeP256ToP256(void* p) { decodeRows<Source::P256, Dst::P256, false>(p); }
void decodeP16To5551Keyed(void* p) { decodeRows<Source::P16, Dst::P5551, true>(p); }
void decodeP256To5551Keyed(void* p) { decodeRows<Source::P256, Dst::P5551, true>(p); }
