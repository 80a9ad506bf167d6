// BMP images: the header reader, the decoder of a surface's colour plane (PixelBuffer::decodeBmp,
// declared with PixelBuffer) and BmpReader, which keeps a whole BMP in memory with pixel cursors.
//
// BMP data are little-endian (the stream's swap flag off). Images are outside input: the header
// is checked before anything is sized or allocated. decodeBmp takes 4-, 8- and 24-bit images
// without compression, 1 to 65,535 pixels a side, stored bottom-up (positive height) or top-down
// (negative height), with an info header of 40 bytes or longer (the rest is skipped), at most 256
// palette entries, and a palette and pixel data that lie inside the data. Everything else is
// refused. A palette the decoder allocates, or reads into the 256-entry scratch palette, is a full
// 1,024-byte palette with the entries past the image's own zeroed, so any index byte is safe.
// BmpReader checks the same shape (any depth up to 32 bits) before it allocates.
#pragma once

#include "core/base/Object.h"

#include <cstdint>

class DataInput;

struct BmpHeader {
    uint8_t signature[2];
    uint32_t fileSize;
    uint32_t dataOffset;
    uint32_t infoSize;
    int32_t width;
    int32_t height;
    uint16_t planes;
    uint16_t bitsPerPixel;
    uint32_t compression;
    uint32_t imageSize;
    int32_t xPixelsPerMetre;
    int32_t yPixelsPerMetre;
    int32_t coloursUsed;
    int32_t coloursImportant;
    uint32_t paletteOffset;  // infoSize + 14
    uint32_t paletteBytes;
};

// Reads the 54 bytes of the file and info headers. False for an empty stream, a signature other
// than "BM", a file size of 0 or a stream error.
bool readBmpHeader(DataInput* stream, BmpHeader* header);

// Stores the byte as the entry's alpha (bits 24-31).
void setEntryAlpha(uint32_t* entry, uint8_t alpha);

class BmpReader;

struct BmpPixelCursor {
    const BmpReader* reader;
    const uint8_t* row;
    int32_t x;
    int32_t y;

    // Moves to (x, y); returns the stride.
    int32_t moveTo(int32_t newX, int32_t newY);
    void moveRows(int32_t n);
    // The palette index at the cursor, -1 without palette or for depths other than 4 and 8.
    int32_t index() const;
    // The palette entry of the index (0 for -1), or 0x00RRGGBB of a 24-bit pixel, else 0.
    uint32_t color() const;
    // n indices from the cursor along the row (n bytes of 255 without palette).
    void readIndexRow(uint8_t* out, int32_t n) const;
    // n indices down the column; the cursor ends where it started.
    void readIndexColumn(uint8_t* out, int32_t n);
};

class BmpReader : public Object {
public:
    BmpReader();
    ~BmpReader() override;

    // Reads a whole BMP; false (and nothing owned) for an empty stream, a header that does not
    // read or a shape outside what the reader takes, a failed allocation or a stream error.
    bool load(DataInput* stream);
    // Makes this reader one over a BMP already in memory, owning nothing (loaded must be 0). False,
    // and the reader empty, when the header does not read or the image does not fit the data.
    bool fromMemory(const void* data, uint32_t size, uint32_t loaded);
    void release();

    const BmpHeader& header() const { return myHeader; }
    int32_t stride() const { return myStride; }
    const uint8_t* topRow() const { return myTopRow; }
    const uint8_t* palette() const { return myPalette; }
    uint32_t paletteBytes() const { return myPaletteBytes; }
    uint32_t loaded() const { return myLoaded; }

    // A cursor at (x, y); returns the stride. The caller keeps x and y inside the image.
    int32_t pixelCursor(BmpPixelCursor* out, int32_t x, int32_t y) const;

    BmpReader(const BmpReader&) = delete;
    BmpReader& operator=(const BmpReader&) = delete;

private:
    uint32_t myLoaded;
    BmpHeader myHeader;
    int32_t myStride;
    uint8_t* myPalette;
    uint32_t myPaletteBytes;
    uint8_t* myTopRow;
    uint8_t* myRowBlock;  // start of the owned row block
};
