// PNG images: the chunk readers and the decoder of a pixel buffer (PixelBuffer::decodePng,
// declared with PixelBuffer), the PNG twin of the BMP plane decoder.
//
// PNG data are big-endian: the decoder sets the stream's swap flag. The handled subset is 8-bit
// truecolour (colour type 2) and palette images of 4 or 8 bits (colour type 3), 1 to 65,535
// pixels a side, not interlaced, with only PLTE and tRNS chunks between IHDR and a single IDAT
// chunk, and filter type 0 on every row (filters are not undone). Anything else is refused, as
// is image data that does not inflate to the full size. Chunk CRCs are read, not checked.
// Truecolour pixels keep their red and blue channels in place.
#pragma once

#include <cstdint>

class DataInput;

constexpr uint32_t PngChunk_IHDR = 0x49484452u;
constexpr uint32_t PngChunk_PLTE = 0x504C5445u;
constexpr uint32_t PngChunk_tRNS = 0x74524E53u;
constexpr uint32_t PngChunk_IDAT = 0x49444154u;

struct PngChunkHeader {
    uint32_t length;
    uint32_t type;  // the four letters read big-endian
};

struct PngHeader {
    int32_t width;
    int32_t height;
    int8_t bitDepth;
    int8_t colourType;
    int8_t compression;
    int8_t filter;
    int8_t interlace;
};

// The eight signature bytes; false when they differ or the stream runs short.
bool readPngSignature(DataInput* stream);
// False on a stream error or a length above 2^31 - 1.
bool readPngChunkHeader(DataInput* stream, PngChunkHeader* header);
bool readPngChunkCrc(DataInput* stream, uint32_t* crc);
// The IHDR body; false unless the chunk length is 13 and the stream holds it.
bool readPngHeader(DataInput* stream, uint32_t chunkLength, PngHeader* header);
