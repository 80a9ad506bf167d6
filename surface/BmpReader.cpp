/*
 * Reads BMP images in two ways that share the header parsing and the bounds checks.
 * PixelBuffer::decodeBmp goes through the stream in file order, settling format, palette and plane
 * on the way, and hands the rows to a decoder. BmpReader keeps the rows as stored, in blocks of
 * its own after load or in the caller's bytes after fromMemory. BmpPixelCursor reads them through
 * a top-row pointer and a signed stride, which hide the storage order. A cursor keeps a pointer
 * into its reader's rows, so it must be positioned anew after the reader is loaded again or
 * released.
 */
#include "surface/BmpReader.h"

#include "core/streams/DataInput.h"
#include "core/base/Memory.h"
#include "core/streams/MemoryInputStream.h"
#include "surface/BlitterRegistry.h"
#include "surface/ImageSource.h"
#include "surface/PixelBuffer.h"
#include "surface/ImageDecoding.h"

#include <cstring>

namespace {

// Together the headers take 54 bytes, read field by field, so the structure's layout in memory
// does not matter.
constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;

// The count is still unchecked here and the product can wrap, so callers must pass the header
// through bmpShapeIsSane before they rely on the size.
uint32_t paletteBytesOf(const BmpHeader& h)
{
    if (h.bitsPerPixel <= 8) {
        if (h.coloursUsed != 0) {
            return 4u * static_cast<uint32_t>(h.coloursUsed);
        }
        // A count of 0 means the full palette for the depth: at 4 bits, 4 << 4 = 64 bytes for 16
        // entries.
        return 4u << h.bitsPerPixel;
    }
    // Compression 3 stores three 4-byte channel masks where the palette would be; they are counted
    // as palette bytes so that the offsets come out right.
    if ((h.bitsPerPixel == 16 || h.bitsPerPixel == 32) && h.compression == 3) {
        return 12;
    }
    return 0;
}

// The shape checks both readers share: sides 1 to 65,535, a colour count of 0 to 256, an info
// header of at least 40 bytes, and palette and pixel data inside the total byte count.
bool bmpShapeIsSane(const BmpHeader& h, uint64_t total)
{
    // Widened before the sign is turned, because the lowest 32-bit value has no positive
    // counterpart.
    const int64_t height = h.height < 0 ? -static_cast<int64_t>(h.height) : h.height;
    if (h.width < 1 || h.width > 65535 || height < 1 || height > 65535) {
        return false;
    }
    if (h.coloursUsed < 0 || h.coloursUsed > 256 || h.infoSize < kInfoHeaderBytes) {
        return false;
    }
    // Summed in 64 bits, so a huge info size cannot wrap round and pass the test.
    const uint64_t paletteEnd = static_cast<uint64_t>(h.infoSize) + kFileHeaderBytes + h.paletteBytes;
    return paletteEnd <= total && h.dataOffset <= total && h.paletteBytes <= 1024;
}

}  // namespace

// Reads 54 bytes and leaves the stream at the end of the 40-byte info header, whatever infoSize
// says. On failure the header may be partly filled. A file size of 0 is refused, but the size is
// not compared with the stream.
bool readBmpHeader(DataInput* stream, BmpHeader* header)
{
    if (stream == nullptr || header == nullptr || stream->available() == 0) {
        return false;
    }
    BmpHeader& h = *header;
    h.signature[0] = stream->readU8();
    h.signature[1] = stream->readU8();
    if (h.signature[0] != 'B' || h.signature[1] != 'M') {
        return false;
    }
    h.fileSize = stream->readU32();
    stream->skip(4);
    h.dataOffset = stream->readU32();
    h.infoSize = stream->readU32();
    h.width = stream->readS32();
    h.height = stream->readS32();
    h.planes = stream->readU16();
    h.bitsPerPixel = stream->readU16();
    h.compression = stream->readU32();
    h.imageSize = stream->readU32();
    h.xPixelsPerMetre = stream->readS32();
    h.yPixelsPerMetre = stream->readS32();
    h.coloursUsed = stream->readS32();
    h.coloursImportant = stream->readS32();
    h.paletteOffset = h.infoSize + kFileHeaderBytes;
    h.paletteBytes = paletteBytesOf(h);
    return !stream->hasError() && h.fileSize != 0;
}

void setEntryAlpha(uint32_t* entry, uint8_t alpha)
{
    *entry = (*entry & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha) << 24);
}

// Each step relies on the stream position the one before it left: headers, rest of the info
// header, palette, gap, rows. A format already set in myFormat is kept; 0 lets the image choose.
bool PixelBuffer::decodeBmp(uint32_t* scratchPalette, uint32_t** paletteOut, ImageSource* imageSource,
                            int32_t pitchMode, int16_t, void* data)
{
    if (imageSource == nullptr || imageSource->stream == nullptr) {
        return false;
    }
    DataInput* stream = imageSource->stream;
    // Taken before anything is read, so it counts from the signature, as the header's offsets do.
    const uint64_t total = stream->available();
    BmpHeader h;
    if (!readBmpHeader(stream, &h) || !bmpShapeIsSane(h, total)) {
        return false;
    }
    if (h.compression != 0 || (h.bitsPerPixel != 4 && h.bitsPerPixel != 8 && h.bitsPerPixel != 24)) {
        return false;
    }
    const bool topDown = h.height < 0;
    const uint32_t imageWidth = static_cast<uint32_t>(h.width);
    const uint32_t imageHeight = static_cast<uint32_t>(topDown ? -static_cast<int64_t>(h.height) : h.height);

    const uint64_t rowLength = h.bitsPerPixel < 8 ? (static_cast<uint64_t>(imageWidth) * h.bitsPerPixel + 7) / 8
                                                  : static_cast<uint64_t>(imageWidth) * (h.bitsPerPixel / 8);
    // Stored rows are padded to a multiple of 4 bytes. A 24-bit row of 3 pixels has 9 bytes and 3
    // to skip; a 4-bit row of 5 pixels has 3 bytes and 1 to skip.
    const int32_t rowSkip = static_cast<int32_t>(((rowLength + 3) & ~3ull) - rowLength);

    // With the depths let through above, no palette bytes means 24 bits.
    const TeskFormat sourceFormat = h.paletteBytes == 0  ? TeskFormat_R8G8B8
                                    : h.bitsPerPixel < 8 ? TeskFormat_P16X8R8G8B8
                                                         : TeskFormat_P256X8R8G8B8;
    if (myFormat == 0) {
        myFormat = planeFormatFor(*imageSource, sourceFormat);
        if (myFormat == 0) {
            return false;
        }
    }

    DecodePalette palette;
    if (h.paletteBytes != 0 && !choosePalette(&palette, scratchPalette, paletteOut, myFormat)) {
        return false;
    }
    if (h.paletteBytes == 0) {
        std::memset(scratchPalette, 0, ImagePaletteEntries * sizeof(uint32_t));
        palette.entries = scratchPalette;
    }
    // Whatever of a longer info header lies beyond the 40 bytes read comes before the palette.
    if (h.infoSize > kInfoHeaderBytes) {
        // The shape check has refused info sizes under 40, so the subtraction cannot wrap.
        stream->skip(h.infoSize - kInfoHeaderBytes);
    }
    if (h.paletteBytes != 0) {
        if (palette.readHere) {
            for (uint32_t k = 0; k < h.paletteBytes / 4; ++k) {
                palette.entries[k] = stream->readU32();
            }
        } else {
            // When the entries are not to be read here, the stored ones must still be passed over,
            // or the rows would start too early.
            stream->skip(h.paletteBytes);
        }
        if (stream->hasError()) {
            return false;
        }
        const bool opaque = myFormat == TeskFormat_P16X8R8G8B8 || myFormat == TeskFormat_P256X8R8G8B8;
        keyPalette(palette.entries, h.paletteBytes / 4, *imageSource, opaque);
    }

    if (!sizePlane(myWidth, myHeight, myPitch, myFlags, myFormat, imageWidth, imageHeight,
                   imageSource->transpose != 0)) {
        return false;
    }
    const uint64_t consumed = static_cast<uint64_t>(h.paletteOffset) + h.paletteBytes;
    // An offset at or before the end of the palette causes no skip; the rows are then taken from
    // the current position.
    if (h.dataOffset > consumed) {
        stream->skip(static_cast<uint32_t>(h.dataOffset - consumed));
    }
    if (!placePlane(*this, myData, myPitch, myFlags, myHeight, pitchMode, data)) {
        return false;
    }

    // Filled after sizePlane and placePlane, since both are handed members that the record copies.
    DecodeParams params{};
    params.source = stream;
    params.rowSkip = rowSkip;
    params.palette = palette.entries;
    params.dstPitch = myPitch;
    params.dst = myData;
    params.width = static_cast<int32_t>(imageWidth);
    params.height = static_cast<int32_t>(imageHeight);
    params.keyColor = imageSource->keyColor;
    params.colorKey = imageSource->hasKeyColor;
    params.transpose = imageSource->transpose;
    params.flipX = imageSource->flipX;
    params.flipY = imageSource->flipY;
    // Bottom-up rows: a forward plane is written from its last row upwards, and a transposed
    // image then has both mirrors turned round so it still lands upright.
    if (!topDown && myPitch > 0) {
        // With a pitch of 16 and 4 rows, writing starts at byte 48 and goes on by -16, so the
        // first stored row becomes the bottom one.
        params.dst = myData + static_cast<intptr_t>(myPitch) * (myHeight - 1);
        params.dstPitch = static_cast<int16_t>(-myPitch);
        if (imageSource->transpose != 0) {
            params.flipX = params.flipX != 0 ? 0 : 1;
            params.flipY = params.flipY != 0 ? 0 : 1;
        }
    }
    return runDecoder(sourceFormat, myFormat, *imageSource, &params);
}

// --- BmpReader -------------------------------------------------------------------------------

BmpReader::BmpReader()
    : Object(TypeId_Object), myLoaded(0), myHeader{}, myStride(0), myPalette(nullptr), myPaletteBytes(0),
      myTopRow(nullptr), myRowBlock(nullptr)
{}

BmpReader::~BmpReader() { release(); }

namespace {

// Wider than decodeBmp's choice of depths. Refusing a depth of 0 also keeps the row size above 0.
bool readerShapeIsSane(const BmpHeader& h, uint64_t total)
{
    switch (h.bitsPerPixel) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: break;
    default: return false;
    }
    return bmpShapeIsSane(h, total);
}

uint64_t paddedRowBytes(const BmpHeader& h)
{
    // Rounds the row's bits up to whole 32-bit words: 5 pixels of 4 bits give (20 + 31) >> 5 = 1
    // word, 4 bytes. Sides up to 65,535 keep the result well inside 32 bits.
    return ((static_cast<uint64_t>(static_cast<uint32_t>(h.width)) * h.bitsPerPixel + 31) >> 5) * 4;
}

uint32_t rowsOf(const BmpHeader& h)
{
    return static_cast<uint32_t>(h.height < 0 ? -static_cast<int64_t>(h.height) : h.height);
}

}  // namespace

// Copies palette and rows into blocks the reader owns. The previous image is dropped even when
// loading fails, and a failed load leaves the reader empty.
bool BmpReader::load(DataInput* stream)
{
    const uint64_t total = stream != nullptr ? stream->available() : 0;
    release();
    if (total == 0) {
        return false;
    }
    // Set before the first allocation, so that release on any failing path below frees what was
    // obtained so far.
    myLoaded = 1;
    if (!readBmpHeader(stream, &myHeader) || !readerShapeIsSane(myHeader, total)) {
        release();
        return false;
    }
    const uint64_t rowBytes = paddedRowBytes(myHeader);
    const uint32_t rows = rowsOf(myHeader);
    const uint64_t blockBytes = rowBytes * rows;
    const uint64_t dataStart = static_cast<uint64_t>(myHeader.paletteOffset) + myHeader.paletteBytes;
    // Pixels start at the stated offset, but never before the end of the palette, which the stream
    // has already passed by then.
    const uint64_t pixelStart = myHeader.dataOffset > dataStart ? myHeader.dataOffset : dataStart;
    // Checked before allocating, so a false header cannot ask for more than the stream holds.
    if (pixelStart + blockBytes > total) {
        release();
        return false;
    }
    // The stride leads from an image row to the one below it, hence negative when the file stores
    // the bottom row first.
    myStride = myHeader.height < 0 ? static_cast<int32_t>(rowBytes) : -static_cast<int32_t>(rowBytes);
    myPaletteBytes = myHeader.paletteBytes;
    stream->skip(myHeader.infoSize - kInfoHeaderBytes);
    if (myPaletteBytes != 0) {
        myPalette = static_cast<uint8_t*>(memAllocBytes(myPaletteBytes));
        if (myPalette == nullptr) {
            release();
            return false;
        }
        stream->read(myPalette, myPaletteBytes);
    }
    if (pixelStart > dataStart) {
        stream->skip(static_cast<uint32_t>(pixelStart - dataStart));
    }
    myRowBlock = static_cast<uint8_t*>(memAllocBytes(static_cast<size_t>(blockBytes)));
    if (myRowBlock == nullptr) {
        release();
        return false;
    }
    stream->read(myRowBlock, static_cast<uint32_t>(blockBytes));
    if (stream->hasError()) {
        release();
        return false;
    }
    // For bottom-up files the top row is the last one in the block: with 3 rows of 12 bytes, at
    // byte 24.
    myTopRow = myHeader.height < 0 ? myRowBlock : myRowBlock + (rows - 1) * rowBytes;
    return true;
}

// Takes no copy, so the caller's bytes must outlive the reader's use of them. A nonzero loaded is
// refused, after the previous image has been released.
bool BmpReader::fromMemory(const void* data, uint32_t size, uint32_t loaded)
{
    release();
    if (loaded != 0 || data == nullptr) {
        return false;
    }
    MemoryInputStream stream;
    stream.setBuffer(data, size);
    // Parsed into a local, so a refused image leaves myHeader as it was.
    BmpHeader h;
    if (!readBmpHeader(&stream, &h) || !readerShapeIsSane(h, size)) {
        return false;
    }
    const uint64_t rowBytes = paddedRowBytes(h);
    const uint32_t rows = rowsOf(h);
    // All rows must lie inside the buffer, because the cursor later reads them without bounds
    // checks.
    if (static_cast<uint64_t>(h.dataOffset) + rowBytes * rows > size) {
        return false;
    }
    myHeader = h;
    myStride = h.height < 0 ? static_cast<int32_t>(rowBytes) : -static_cast<int32_t>(rowBytes);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    myPaletteBytes = h.paletteBytes;
    // The reader owns nothing (loaded 0), so its pointers only look at the caller's bytes.
    myPalette = myPaletteBytes != 0 ? const_cast<uint8_t*>(bytes + h.paletteOffset) : nullptr;
    const uint8_t* first = bytes + h.dataOffset;
    myTopRow = const_cast<uint8_t*>(h.height < 0 ? first : first + (rows - 1) * rowBytes);
    return true;
}

void BmpReader::release()
{
    // Blocks are freed just when load obtained them; after fromMemory the pointers belong to the
    // caller. myHeader is not cleared, so it says nothing about whether an image is held.
    if (myLoaded == 1) {
        memFreeBlock(myPalette);
        memFreeBlock(myRowBlock);
    }
    myLoaded = 0;
    myStride = 0;
    myPalette = nullptr;
    myPaletteBytes = 0;
    myTopRow = nullptr;
    myRowBlock = nullptr;
}

// Ties the cursor to this reader and places it; the result is the signed stride, passed on from
// moveTo.
int32_t BmpReader::pixelCursor(BmpPixelCursor* out, int32_t x, int32_t y) const
{
    out->reader = this;
    return out->moveTo(x, y);
}

// Neither coordinate is checked against the image. row is the start of the line, and x is applied
// when a pixel is read.
int32_t BmpPixelCursor::moveTo(int32_t newX, int32_t newY)
{
    x = newX;
    y = newY;
    row = reader->topRow() + static_cast<intptr_t>(newY) * reader->stride();
    return reader->stride();
}

// Moves by whole strides from the current row, so a negative n goes up the image whichever way the
// file is stored.
void BmpPixelCursor::moveRows(int32_t n)
{
    y += n;
    row += static_cast<intptr_t>(n) * reader->stride();
}

int32_t BmpPixelCursor::index() const
{
    if (reader->paletteBytes() == 0) {
        return -1;
    }
    switch (reader->header().bitsPerPixel) {
    case 4: {
        // Two pixels share a byte, the left one in the high half: with 0x3A at x = 0, pixel 0 is 3
        // and pixel 1 is 10.
        const uint8_t b = row[x / 2];
        return (x & 1) == 0 ? b >> 4 : b & 0xF;
    }
    case 8: return row[x];
    default: return -1;
    }
}

uint32_t BmpPixelCursor::color() const
{
    if (reader->paletteBytes() != 0) {
        const int32_t i = index();
        // An index past the stored palette reads as 0, like no index at all.
        if (i < 0 || static_cast<uint32_t>(i) >= reader->paletteBytes() / 4) {
            return 0;
        }
        // The four stored bytes are joined lowest first, whatever the machine's byte order: 10 20
        // 30 00 in hex gives 0x00302010.
        const uint8_t* e = reader->palette() + 4 * i;
        return static_cast<uint32_t>(e[0]) | static_cast<uint32_t>(e[1]) << 8 | static_cast<uint32_t>(e[2]) << 16 |
               static_cast<uint32_t>(e[3]) << 24;
    }
    if (reader->header().bitsPerPixel == 24) {
        // The file stores blue, green, red, so the bytes are placed to give 0x00RRGGBB, with the
        // top byte 0.
        const uint8_t* p = row + 3 * x;
        return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
    }
    return 0;
}

void BmpPixelCursor::readIndexRow(uint8_t* out, int32_t n) const
{
    if (reader->paletteBytes() == 0) {
        // 255 marks pixels without an index, the byte that index()'s -1 turns into. A negative n
        // must become 0 before it is converted to size_t.
        std::memset(out, 255, n > 0 ? static_cast<size_t>(n) : 0);
        return;
    }
    const uint16_t depth = reader->header().bitsPerPixel;
    if (depth == 8) {
        if (n > 0)
            std::memcpy(out, row + x, static_cast<size_t>(n));
        return;
    }
    if (depth != 4) {
        return;
    }
    for (int32_t k = 0; k < n; ++k) {
        // Parity is taken from the image column, not from k, since a run starting at an odd x
        // begins in the low half of a byte.
        const int32_t px = x + k;
        const uint8_t b = row[px / 2];
        out[k] = (px & 1) == 0 ? b >> 4 : b & 0xF;
    }
}

// Reads downwards from the current pixel by moving the cursor itself, hence not const.
void BmpPixelCursor::readIndexColumn(uint8_t* out, int32_t n)
{
    if (reader->paletteBytes() == 0) {
        std::memset(out, 255, n > 0 ? static_cast<size_t>(n) : 0);
        return;
    }
    for (int32_t k = 0; k < n; ++k) {
        out[k] = static_cast<uint8_t>(index());
        moveRows(1);
    }
    // Undoes the n moves of the loop, so the cursor ends where it began; for n of 0 or less there
    // is nothing to undo.
    moveRows(-(n > 0 ? n : 0));
}
