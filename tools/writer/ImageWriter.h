// ImageWriter: writes BMP and PNG files for image tests, from a plain description of the pixels,
// independently of the engine's readers (bytes built by shifts; PNG data compressed and
// checksummed by zlib itself). Fields beyond the pixels let a test write a malformed header on
// purpose: every override left at its default writes the well-formed value.
#pragma once

#include <cstdint>
#include <vector>

struct BmpImage {
    int32_t width = 0;
    int32_t height = 0;             // rows, top row first in pixels
    uint16_t bitsPerPixel = 8;      // 1, 4, 8 (palette indices) or 24 (0xRRGGBB)
    std::vector<uint32_t> palette;  // 0xAARRGGBB words; the stored fourth byte is AA
    std::vector<uint32_t> pixels;   // width * height, row-major from the top row
    bool topDown = false;           // negative height, rows stored top row first

    uint32_t infoSize = 40;        // bytes of info header; past 40 they are written as zeros
    int32_t coloursUsed = -1;      // -1: the palette's size
    uint32_t gapBeforePixels = 0;  // bytes between the palette and the pixel data
    int64_t dataOffsetOverride = -1;
    int64_t fileSizeOverride = -1;
    int64_t compressionOverride = -1;
    int64_t widthOverride = -1;  // stored width field, when it should lie
    int64_t heightOverride = -1;
    int64_t infoSizeOverride = -1;  // stored info size field only; the layout keeps infoSize
    char signature[2] = {'B', 'M'};
    uint32_t truncateTo = 0;  // non-zero: keep only this many bytes
};

std::vector<uint8_t> writeBmp(const BmpImage& image);

struct PngImage {
    int32_t width = 0;
    int32_t height = 0;
    uint8_t colourType = 2;             // 2 truecolour (0xRRGGBB pixels), 3 palette (indices)
    uint8_t bitDepth = 8;               // 8, or 4 / 2 / 1 for palette images
    std::vector<uint32_t> palette;      // 0xRRGGBB
    std::vector<uint8_t> transparency;  // tRNS alpha bytes, written when not empty
    std::vector<uint32_t> pixels;       // width * height, row-major
    uint8_t filterByte = 0;             // written before every row
    uint8_t interlace = 0;
    int32_t idatChunks = 1;            // the compressed data split into this many IDAT chunks
    bool writePalette = true;          // PLTE chunk for palette images
    bool textChunkBeforeData = false;  // a tEXt chunk between the header chunks and IDAT
};

std::vector<uint8_t> writePng(const PngImage& image);
