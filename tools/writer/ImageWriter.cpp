/*
 * Turns a pixel description into the bytes of a complete BMP or PNG file in memory. Both writers
 * pack their rows with the same routine and then frame them differently: BMP rows are padded and
 * follow the headers and palette, while PNG rows get a filter byte, are compressed as one stream
 * and are cut into checksummed chunks. The BMP overrides replace stored header fields only, so the
 * real layout still follows the actual sizes.
 */
#include "tools/writer/ImageWriter.h"

#include <zlib.h>

namespace {

// Writes the low bytes of v, least significant first. A negative 32-bit value cast to unsigned
// comes out as two's complement, so -2 in four bytes is FE FF FF FF.
void putLe(std::vector<uint8_t>& out, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

void putBe(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 3; i >= 0; --i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// Packs one row of pixels at the given depth, most significant bits first, as both formats do.
std::vector<uint8_t> packRow(const std::vector<uint32_t>& pixels, int32_t width, int32_t row, int bits, bool rgbAsBgr)
{
    std::vector<uint8_t> out;
    if (bits == 24) {
        for (int32_t x = 0; x < width; ++x) {
            // The cast comes before the multiplication, so the index is computed in size_t and a
            // large image can't overflow int32_t.
            const uint32_t p = pixels[static_cast<size_t>(row) * width + x];
            // BMP wants blue first and PNG red first: 0x112233 becomes 33 22 11 here and 11 22 33
            // in the other branch.
            if (rgbAsBgr) {
                out.push_back(static_cast<uint8_t>(p));
                out.push_back(static_cast<uint8_t>(p >> 8));
                out.push_back(static_cast<uint8_t>(p >> 16));
            } else {
                out.push_back(static_cast<uint8_t>(p >> 16));
                out.push_back(static_cast<uint8_t>(p >> 8));
                out.push_back(static_cast<uint8_t>(p));
            }
        }
        return out;
    }
    // These depths store the whole pixel word low byte first, whatever rgbAsBgr says.
    if (bits == 16 || bits == 32) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(row) * width + x];
            for (int i = 0; i < bits / 8; ++i)
                out.push_back(static_cast<uint8_t>(p >> (8 * i)));
        }
        return out;
    }
    // Any other depth: bits packed most significant first, the last byte padded with zeros.
    const size_t totalBits = static_cast<size_t>(width) * static_cast<size_t>(bits);
    // The size rounds up to whole bytes and starts zeroed, because the loop below only sets bits.
    // Three 4-bit pixels make 12 bits, hence 2 bytes.
    out.assign((totalBits + 7) / 8, 0);
    size_t bit = 0;
    for (int32_t x = 0; x < width; ++x) {
        const uint32_t p = pixels[static_cast<size_t>(row) * width + x];
        // The bit position runs on from pixel to pixel, so the 4-bit pixels 1, 2, 3 give 12 30.
        // Pixel bits above the depth are dropped.
        for (int b = bits - 1; b >= 0; --b, ++bit) {
            if ((p >> b) & 1u)
                out[bit / 8] = static_cast<uint8_t>(out[bit / 8] | (0x80u >> (bit % 8)));
        }
    }
    return out;
}

void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body)
{
    // The length counts the body alone, while the checksum below also covers the four type
    // characters, which is why the two are joined first.
    putBe(out, static_cast<uint32_t>(body.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    putBe(out, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

}  // namespace

std::vector<uint8_t> writeBmp(const BmpImage& image)
{
    const int bits = image.bitsPerPixel;
    // Only -1 selects the palette's size; an explicit 0 is stored as 0.
    const uint32_t colours = image.coloursUsed != -1 ? static_cast<uint32_t>(image.coloursUsed)
                                                     : static_cast<uint32_t>(image.palette.size());
    std::vector<std::vector<uint8_t>> rows;
    for (int32_t y = 0; y < image.height; ++y) {
        std::vector<uint8_t> row = packRow(image.pixels, image.width, y, bits, true);
        // BMP rows must fill a multiple of four bytes: three 24-bit pixels take 9 bytes and are
        // padded to 12.
        while (row.size() % 4 != 0) {
            row.push_back(0);
        }
        rows.push_back(row);
    }
    const uint32_t paletteBytes = static_cast<uint32_t>(image.palette.size()) * 4;
    // With a 40-byte info header, two palette entries and no gap, the pixels start at 14 + 40 + 8
    // = 62. An override changes this field but does not move the pixels.
    const uint32_t dataOffset = image.dataOffsetOverride >= 0
                                    ? static_cast<uint32_t>(image.dataOffsetOverride)
                                    : 14 + image.infoSize + paletteBytes + image.gapBeforePixels;
    uint32_t pixelBytes = 0;
    for (const auto& r : rows)
        pixelBytes += static_cast<uint32_t>(r.size());
    // This is the size before any truncation, so a truncated file still states its full length.
    const uint32_t fileSize = 14 + image.infoSize + paletteBytes + image.gapBeforePixels + pixelBytes;

    std::vector<uint8_t> out;
    out.push_back(static_cast<uint8_t>(image.signature[0]));
    out.push_back(static_cast<uint8_t>(image.signature[1]));
    // The overrides are 64-bit so that a negative value can mean unset while every 32-bit pattern
    // stays available, 0xFFFFFFFF included.
    putLe(out, image.fileSizeOverride >= 0 ? static_cast<uint64_t>(image.fileSizeOverride) : fileSize, 4);
    putLe(out, 0, 4);
    putLe(out, dataOffset, 4);
    putLe(out, image.infoSizeOverride >= 0 ? static_cast<uint64_t>(image.infoSizeOverride) : image.infoSize, 4);
    putLe(out,
          image.widthOverride >= 0 ? static_cast<uint64_t>(image.widthOverride) : static_cast<uint32_t>(image.width),
          4);
    // A negative height is how BMP marks rows stored from the top down, and it must agree with the
    // row order chosen below.
    const int32_t storedHeight = image.topDown ? -image.height : image.height;
    putLe(out,
          image.heightOverride >= 0 ? static_cast<uint64_t>(image.heightOverride) : static_cast<uint32_t>(storedHeight),
          4);
    putLe(out, 1, 2);
    putLe(out, static_cast<uint32_t>(bits), 2);
    putLe(out, image.compressionOverride >= 0 ? static_cast<uint64_t>(image.compressionOverride) : 0, 4);
    putLe(out, pixelBytes, 4);
    putLe(out, 2835, 4);
    putLe(out, 2835, 4);
    putLe(out, colours, 4);
    putLe(out, 0, 4);
    // The fields above fill 40 bytes, so an infoSize of 108 adds 68 zeros here.
    for (uint32_t i = 40; i < image.infoSize; ++i) {
        out.push_back(0);
    }
    for (uint32_t entry : image.palette) {
        putLe(out, entry, 4);
    }
    out.insert(out.end(), image.gapBeforePixels, 0);
    for (int32_t k = 0; k < image.height; ++k) {
        // Bottom-up files store the last row first.
        const auto& r = rows[static_cast<size_t>(image.topDown ? k : image.height - 1 - k)];
        out.insert(out.end(), r.begin(), r.end());
    }
    // Zero means no cut, and a limit beyond the end leaves the file as it is rather than extending
    // it.
    if (image.truncateTo != 0 && image.truncateTo < out.size()) {
        out.resize(image.truncateTo);
    }
    return out;
}

std::vector<uint8_t> writePng(const PngImage& image)
{
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    putBe(ihdr, static_cast<uint32_t>(image.width));
    putBe(ihdr, static_cast<uint32_t>(image.height));
    ihdr.push_back(image.bitDepth);
    ihdr.push_back(image.colourType);
    ihdr.push_back(0);
    ihdr.push_back(0);
    ihdr.push_back(image.interlace);
    putChunk(out, "IHDR", ihdr);
    // PNG requires the palette before the transparency chunk, and both before the image data, so
    // this order matters.
    if (image.colourType == 3 && image.writePalette) {
        std::vector<uint8_t> plte;
        for (uint32_t c : image.palette) {
            plte.push_back(static_cast<uint8_t>(c >> 16));
            plte.push_back(static_cast<uint8_t>(c >> 8));
            plte.push_back(static_cast<uint8_t>(c));
        }
        putChunk(out, "PLTE", plte);
    }
    if (!image.transparency.empty()) {
        putChunk(out, "tRNS", image.transparency);
    }
    if (image.textChunkBeforeData) {
        const char text[] = "Comment\0fixture";
        // The length drops the literal's final terminator but keeps the inner zero, which
        // separates the keyword from the text in a tEXt chunk.
        putChunk(out, "tEXt", std::vector<uint8_t>(text, text + sizeof text - 1));
    }
    const int bits = image.colourType == 2 ? 24 : image.bitDepth;
    std::vector<uint8_t> raw;
    for (int32_t y = 0; y < image.height; ++y) {
        // This byte only labels the row. The pixels after it are stored unfiltered, so 0 is the
        // value that matches them.
        raw.push_back(image.filterByte);
        std::vector<uint8_t> row = packRow(image.pixels, image.width, y, bits, false);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    // compressBound gives the worst-case size for the buffer; compress then overwrites packedSize
    // with the real length, and the resize trims to it.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(packedSize);
    const int32_t chunks = image.idatChunks < 1 ? 1 : image.idatChunks;
    // The step rounds up so that the chunks cover all the data. Twelve bytes in 8 chunks give a
    // step of 2: six full chunks, then two empty ones, which the clamping below keeps within the
    // buffer.
    const size_t step = (packed.size() + chunks - 1) / chunks;
    for (int32_t c = 0; c < chunks; ++c) {
        const size_t from = step * c < packed.size() ? step * c : packed.size();
        const size_t to = from + step < packed.size() ? from + step : packed.size();
        putChunk(out, "IDAT", std::vector<uint8_t>(packed.begin() + from, packed.begin() + to));
    }
    putChunk(out, "IEND", {});
    return out;
}
