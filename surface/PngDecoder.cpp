/*
 * Decodes a PNG from a stream straight into the memory of a pixel buffer. The small readers take
 * the signature, chunk headers, CRCs and IHDR body, and decodePng calls them in stream order,
 * testing each result before it goes on, since nothing seeks back. The unpacked IDAT data then
 * pass through a PngRowStream, which hides the filter bytes from the shared row decoders and swaps
 * the channel order for them. Rows are decoded in bands, and after each band the filter flag and
 * the inflater's error state decide whether to continue.
 */
#include "surface/PngDecoder.h"

#include "core/streams/DataInput.h"
#include "core/streams/InflateInputStream.h"
#include "core/base/Memory.h"
#include "surface/BmpReader.h"
#include "surface/ImageDecoding.h"
#include "surface/ImageSource.h"
#include "surface/PixelBuffer.h"

#include <cstring>

// The error test comes first, so bytes that a short read did not deliver are never compared.
bool readPngSignature(DataInput* stream)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    uint8_t bytes[8];
    stream->read(bytes, 8);
    return !stream->hasError() && std::memcmp(bytes, kSignature, 8) == 0;
}

bool readPngChunkHeader(DataInput* stream, PngChunkHeader* header)
{
    header->length = stream->readU32();
    header->type = stream->readU32();
    return !stream->hasError() && header->length <= 0x7FFFFFFFu;
}

bool readPngChunkCrc(DataInput* stream, uint32_t* crc)
{
    *crc = stream->readU32();
    return !stream->hasError();
}

// The length is tested before anything is read: two 4-byte sizes and five single bytes make 13.
// The sizes are read signed, so a width of 0x80000000 or more turns negative and pngShapeIsHandled
// refuses it.
bool readPngHeader(DataInput* stream, uint32_t chunkLength, PngHeader* header)
{
    if (chunkLength != 13) {
        return false;
    }
    header->width = stream->readS32();
    header->height = stream->readS32();
    header->bitDepth = stream->readS8();
    header->colourType = stream->readS8();
    header->compression = stream->readS8();
    header->filter = stream->readS8();
    header->interlace = stream->readS8();
    return !stream->hasError();
}

namespace {

// Rows decoded between two error checks; an image of 40 rows goes in bands of 16, 16 and 8.
constexpr int32_t PngBandRows = 16;
constexpr uint64_t PngDeflateMaxRatio = 1032;

// Sits between the inflated image data and the decode routine. The routine's row skip of one
// byte lands on the next row's filter byte, which is checked here; truecolour rows are read
// whole and turned from PNG's red, green, blue order into the blue, green, red the R8G8B8
// routines read.
class PngRowStream : public DataInput {
public:
    PngRowStream(InflateInputStream* inner, uint8_t* rowBuffer, uint32_t rowLength)
        : myInner(inner), myRow(rowBuffer), myRowLength(rowLength)
    {}

    uint32_t available() override { return myInner->available(); }

    // The bytes are read one by one rather than jumped over, because each must be zero. The flag
    // is never cleared, so one bad byte anywhere in a band is still seen when the band ends.
    void skip(uint32_t n) override
    {
        // Filter bytes: the one after the last row does not exist, so take only what is there.
        for (uint32_t k = 0; k < n && myInner->available() > 0; ++k) {
            if (myInner->readU8() != 0) {
                myBadFilter = true;
            }
        }
        // Makes the next read fetch a new truecolour row. Without the skip between rows, read
        // would find the old row used up and hand out zeros.
        myRowPos = 0;
    }

    void read(void* destination, uint32_t n) override
    {
        // Palettised rows have no row buffer and need no reordering, so they go straight through.
        if (myRow == nullptr) {
            myInner->read(destination, n);
            return;
        }
        if (myRowPos == 0) {
            myInner->read(myRow, myRowLength);
            // Swaps the outer bytes of each triple: 10 20 30 becomes 30 20 10. The bound i + 2
            // keeps the last triple inside the row.
            for (uint32_t i = 0; i + 2 < myRowLength; i += 3) {
                const uint8_t red = myRow[i];
                myRow[i] = myRow[i + 2];
                myRow[i + 2] = red;
            }
        }
        auto* out = static_cast<uint8_t*>(destination);
        // A request never runs on into the next row. With 6 bytes left and 8 asked for, 6 are
        // copied and the last 2 are zeroed.
        const uint32_t left = myRowLength - myRowPos;
        const uint32_t take = n < left ? n : left;
        std::memcpy(out, myRow + myRowPos, take);
        std::memset(out + take, 0, n - take);
        myRowPos += take;
    }

    bool badFilter() const { return myBadFilter; }

private:
    InflateInputStream* myInner;
    uint8_t* myRow;
    uint32_t myRowLength;
    uint32_t myRowPos = 0;
    bool myBadFilter = false;
};

bool pngShapeIsHandled(const PngHeader& h)
{
    if (h.width < 1 || h.width > 65535 || h.height < 1 || h.height > 65535) {
        return false;
    }
    if (h.compression != 0 || h.filter != 0 || h.interlace != 0) {
        return false;
    }
    return (h.colourType == 2 && h.bitDepth == 8) || (h.colourType == 3 && (h.bitDepth == 4 || h.bitDepth == 8));
}

}  // namespace

bool PixelBuffer::decodePng(uint32_t* scratchPalette, uint32_t** paletteOut, ImageSource* imageSource,
                            int32_t pitchMode, int16_t, void* data)
{
    if (imageSource == nullptr || imageSource->stream == nullptr) {
        return false;
    }
    DataInput* stream = imageSource->stream;
    stream->setByteSwap(true);
    PngChunkHeader chunk{};
    PngHeader h{};
    uint32_t crc = 0;
    if (!readPngSignature(stream) || !readPngChunkHeader(stream, &chunk) || chunk.type != PngChunk_IHDR ||
        !readPngHeader(stream, chunk.length, &h) || !readPngChunkCrc(stream, &crc) || !pngShapeIsHandled(h)) {
        return false;
    }
    // Bit 0 tells the two accepted colour types apart: it is set in 3 and clear in 2.
    const bool palettised = (h.colourType & 1) != 0;
    const uint32_t width = static_cast<uint32_t>(h.width);
    const uint32_t height = static_cast<uint32_t>(h.height);
    // Packed 4-bit rows are rounded up to whole bytes: 5 pixels take (20 + 7) / 8 = 3 bytes, while
    // 5 truecolour pixels take 15.
    const uint64_t rowLength = h.bitDepth < 8 ? (static_cast<uint64_t>(width) * h.bitDepth + 7) / 8
                                              : static_cast<uint64_t>(width) * (palettised ? 1 : 3);
    // Each row has one filter byte in front. The product is kept in 64 bits because the largest
    // accepted truecolour image needs about 12.9 thousand million bytes; the inflater takes a
    // 32-bit size, hence the limit below.
    const uint64_t unpacked = (rowLength + 1) * height;
    if (unpacked > 0xFFFFFFFFu) {
        return false;
    }
    const TeskFormat sourceFormat = !palettised      ? TeskFormat_R8G8B8
                                    : h.bitDepth < 8 ? TeskFormat_P16X8R8G8B8
                                                     : TeskFormat_P256X8R8G8B8;
    // A format already set on the buffer is kept; only a zero format is chosen here.
    if (myFormat == 0) {
        myFormat = planeFormatFor(*imageSource, sourceFormat);
        if (myFormat == 0) {
            return false;
        }
    }

    DecodePalette palette;
    bool haveChunk = false;
    if (palettised) {
        if (!choosePalette(&palette, scratchPalette, paletteOut, myFormat)) {
            return false;
        }
        // The upper limit on the length keeps the entry writes below inside the palette.
        if (!readPngChunkHeader(stream, &chunk) || chunk.type != PngChunk_PLTE || chunk.length % 3 != 0 ||
            chunk.length > 3 * ImagePaletteEntries) {
            return false;
        }
        const uint32_t count = chunk.length / 3;
        // When the image's own palette is not wanted, its bytes must still be passed over to reach
        // the CRC.
        if (palette.readHere) {
            for (uint32_t k = 0; k < count; ++k) {
                const uint32_t r = stream->readU8(), g = stream->readU8(), b = stream->readU8();
                palette.entries[k] = r << 16 | g << 8 | b;
            }
        } else {
            stream->skip(chunk.length);
        }
        if (stream->hasError() || !readPngChunkCrc(stream, &crc)) {
            return false;
        }
        // This looks one chunk ahead. A tRNS chunk is used up here, so haveChunk goes back to
        // false and another header is read later; any other header is kept as the candidate for
        // IDAT.
        haveChunk = readPngChunkHeader(stream, &chunk);
        if (haveChunk && chunk.type == PngChunk_tRNS) {
            for (uint32_t k = 0; k < chunk.length; ++k) {
                const uint8_t alpha = stream->readU8();
                if (palette.readHere && k < count) {
                    setEntryAlpha(&palette.entries[k], alpha);
                }
            }
            // A tRNS chunk may be shorter than the palette, and the entries it leaves out are
            // opaque: with 16 entries and 3 alpha bytes, entries 3 to 15 get 0xFF.
            for (uint32_t k = chunk.length; palette.readHere && k < count; ++k) {
                setEntryAlpha(&palette.entries[k], 0xFF);
            }
            if (stream->hasError() || !readPngChunkCrc(stream, &crc)) {
                return false;
            }
            haveChunk = false;
        } else {
            for (uint32_t k = 0; k < count; ++k) {
                setEntryAlpha(&palette.entries[k], 0xFF);
            }
        }
        // Runs after the alpha values are set, so a keyed entry ends up transparent whatever tRNS
        // said. Alpha is left out of the comparison.
        if (imageSource->hasKeyColor != 0) {
            for (uint32_t k = 0; k < count; ++k) {
                if ((palette.entries[k] & 0xFFFFFF) == (imageSource->keyColor & 0xFFFFFF)) {
                    setEntryAlpha(&palette.entries[k], 0);
                }
            }
        }
    } else {
        std::memset(scratchPalette, 0, ImagePaletteEntries * sizeof(uint32_t));
        palette.entries = scratchPalette;
    }
    // Only the palette chunks may come before the image data, and it must be one IDAT chunk.
    if (!haveChunk && !readPngChunkHeader(stream, &chunk)) {
        return false;
    }
    if (chunk.type != PngChunk_IDAT) {
        return false;
    }
    // Deflate packs at most 1032 bytes into one: image data too short for the rows the header
    // claims (counting only the bytes really left when the chunk is cut) is refused before the
    // plane is allocated.
    const uint32_t left = stream->available();
    const uint64_t packed = chunk.length < left ? chunk.length : left;
    // For 100 by 100 truecolour pixels, unpacked is 301 * 100 = 30100, so 29 packed bytes (at most
    // 29928) are refused and 30 pass.
    if (packed * PngDeflateMaxRatio < unpacked) {
        return false;
    }

    if (!sizePlane(myWidth, myHeight, myPitch, myFlags, myFormat, width, height, imageSource->transpose != 0) ||
        !placePlane(*this, myData, myPitch, myFlags, myHeight, pitchMode, data)) {
        return false;
    }

    uint8_t* row = nullptr;
    if (!palettised) {
        row = static_cast<uint8_t*>(memAllocBytes(static_cast<size_t>(rowLength)));
        if (row == nullptr) {
            return false;
        }
    }
    InflateInputStream inflater(true);
    // The row skip only covers the filter byte after a row, so the very first one is read and
    // checked here.
    bool ok = inflater.open(stream, chunk.length, static_cast<uint32_t>(unpacked)) && inflater.readU8() == 0;
    PngRowStream rows(&inflater, row, static_cast<uint32_t>(rowLength));
    if (ok) {
        DecodeParams params{};
        params.source = &rows;
        params.rowSkip = 1;
        params.palette = palette.entries;
        params.dstPitch = myPitch;
        params.dst = myData;
        params.width = static_cast<int32_t>(width);
        params.height = static_cast<int32_t>(height);
        params.keyColor = imageSource->keyColor;
        params.colorKey = imageSource->hasKeyColor;
        params.transpose = imageSource->transpose;
        params.flipX = imageSource->flipX;
        params.flipY = imageSource->flipY;
        // Decoded a band of rows at a time, so that data which ends early (an inflate error, no
        // input left) or a bad filter byte stops the work instead of decoding zeros to the end.
        // A band's destination is where its first row lands in the whole image's layout.
        const intptr_t rowStep = imageSource->transpose != 0 ? static_cast<intptr_t>(teskBytesPerPixel(myFormat))
                                                             : static_cast<intptr_t>(myPitch);
        // A transposed image turns its rows into columns, so flipX reverses their order instead of
        // flipY. With 40 flipped rows the bands start at 40 - 16 - 0 = 24, then 40 - 16 - 16 = 8,
        // then 40 - 8 - 32 = 0.
        const bool rowsFlipped = (imageSource->transpose != 0 ? imageSource->flipX : imageSource->flipY) != 0;
        const int32_t rowCount = static_cast<int32_t>(height);
        for (int32_t first = 0; ok && first < rowCount; first += PngBandRows) {
            const int32_t n = rowCount - first < PngBandRows ? rowCount - first : PngBandRows;
            DecodeParams band = params;
            band.height = n;
            band.dst = myData + (rowsFlipped ? rowCount - n - first : first) * rowStep;
            // The skip after a band's last row reads the filter byte of the next band, so a bad
            // one there stops the loop before that band is decoded.
            ok = runDecoder(sourceFormat, myFormat, *imageSource, &band) && !rows.badFilter() && !inflater.hasError();
        }
    }
    inflater.reset();
    memFreeBlock(row);
    return ok;
}
