// PixelBuffer: one rectangular plane of pixels of one TeskFormat, the colour, depth or stencil
// plane of a surface.
//
// Pixel (x, y) lies at data + y * pitch + x * (format & 0x1F); a negative pitch means row 0 is the
// highest row of the block and rows run toward lower addresses. The pixels either belong to the
// buffer (allocated zeroed through memAllocBytes, freed from the block's start whatever the
// pitch's sign) or to the caller (external memory, never freed here). A failed create leaves the
// buffer empty (format 0, no data). The pitch is a signed 16-bit field: a row that does not fit
// it is refused, never truncated.
#pragma once

#include "surface/PixelFormat.h"

#include <cstdint>

struct ImageSource;

constexpr uint16_t PixelBufferFlag_OwnsData = 1;
constexpr uint16_t PixelBufferFlag_External = 2;
constexpr uint16_t PixelBufferFlag_Pow2 = 4;
constexpr uint16_t PixelBufferFlag_Levels = 8;

constexpr int32_t PitchMode_Natural = 0;  // bytes per pixel * width, row 0 first in memory
constexpr int32_t PitchMode_Upward = 1;   // the same length negated: row 0 is the last row
constexpr int32_t PitchMode_Given = 2;    // the pitch argument

// 0 for 0, 1 for 1, else the smallest power of two not below n up to 4096; 0 above 4096.
uint32_t roundUpPow2(uint32_t n);

class PixelBuffer {
public:
    PixelBuffer();
    virtual ~PixelBuffer();

    // Makes the plane. With data: external memory whose row 0 is at data (PitchMode_Upward: the
    // highest row). With an image source: the image decoder fills the plane (BMP entries only).
    // Otherwise: |pitch| * height zeroed bytes of its own, row 0 at the low end for a positive
    // pitch and at the high end for PitchMode_Upward or a given negative pitch.
    virtual bool create(TeskFormat format, uint16_t width, uint16_t height, bool roundToPow2, uint32_t** paletteOut,
                        ImageSource* imageSource, int32_t pitchMode, int16_t pitch, void* data);
    // Flip the order in which rows are seen; the pixels stay where they are.
    virtual void setPitchPositive();
    virtual void setPitchNegative();
    // Row 0 for level 0; null for any other level.
    virtual void* data(uint32_t level) const;

    // Frees an owned block; format, flags, size, pitch and data become 0.
    void reset();
    // Frees an owned block and clears data: true; false when the buffer does not own its memory.
    bool freeData();
    // data = rowBytes * rows zeroed bytes; null when the product is 0 or memory runs out.
    void allocate(uint32_t rowBytes, uint32_t rows);

    TeskFormat pixelFormat() const { return myFormat; }
    uint16_t width() const { return myWidth; }
    uint16_t height() const { return myHeight; }
    int16_t pitch() const { return myPitch; }
    uint16_t flags() const { return myFlags; }
    // Row 0 as the buffer holds it (what data(0) gives for a plain buffer).
    uint8_t* pixels() const { return myData; }

    // Image decoders, supplied with the BMP and PNG readers. They size and fill this buffer from
    // the image source; scratchPalette holds 256 entries.
    bool decodeBmp(uint32_t* scratchPalette, uint32_t** paletteOut, ImageSource* imageSource, int32_t pitchMode,
                   int16_t pitch, void* data);
    bool decodePng(uint32_t* scratchPalette, uint32_t** paletteOut, ImageSource* imageSource, int32_t pitchMode,
                   int16_t pitch, void* data);

    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

protected:
    TeskFormat myFormat;
    uint16_t myFlags;
    int16_t myPitch;
    uint16_t myWidth;
    uint16_t myHeight;
    uint8_t* myData;
};

// A PixelBuffer with a table of ten level pointers; only level 0 is ever filled (by create).
class MipPixelBuffer : public PixelBuffer {
public:
    static constexpr uint32_t MaxLevels = 10;

    MipPixelBuffer();
    ~MipPixelBuffer() override;

    bool create(TeskFormat format, uint16_t width, uint16_t height, bool roundToPow2, uint32_t** paletteOut,
                ImageSource* imageSource, int32_t pitchMode, int16_t pitch, void* data) override;
    // The level table is not updated by a flip.
    void setPitchPositive() override;
    void setPitchNegative() override;
    void* data(uint32_t level) const override { return levelData(level); }

    // levels[level] for 0 to 9, null above.
    void* levelData(uint32_t level) const;
    int32_t levelCount() const { return myLevelCount; }

private:
    int32_t myLevelCount;
    void* myLevels[MaxLevels];
};
