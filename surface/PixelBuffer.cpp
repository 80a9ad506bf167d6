/*
 * Manages the memory and row direction of a pixel plane. Creation empties the buffer, settles size
 * and pitch, then adopts the caller's memory, lets an image decoder fill the plane, or allocates
 * zeroed rows. The ownership flag and the pitch's sign later tell the release code whether to free
 * and where the block begins, so both must stay in step with the data pointer. The mip variant
 * wraps this and records the result in its level table.
 */
#include "surface/PixelBuffer.h"

#include "core/base/Memory.h"
#include "surface/ImageSource.h"

#include <cstring>

uint32_t roundUpPow2(uint32_t n)
{
    if (n > 4096) {
        return 0;
    }
    if (n <= 1) {
        return n;
    }
    uint32_t p = 1;
    // Doubling stops at the first power not below n: 5 goes through 1, 2 and 4 to 8.
    while (p < n) {
        p <<= 1;
    }
    return p;
}

PixelBuffer::PixelBuffer() : myFormat(0), myFlags(0), myPitch(0), myWidth(0), myHeight(0), myData(nullptr) {}

PixelBuffer::~PixelBuffer() { reset(); }

bool PixelBuffer::create(TeskFormat format, uint16_t width, uint16_t height, bool roundToPow2, uint32_t** paletteOut,
                         ImageSource* imageSource, int32_t pitchMode, int16_t pitch, void* data)
{
    reset();
    bool ok = false;
    myFormat = format;
    if (roundToPow2) {
        // A side above 4096 becomes 0 here, which the size tests below refuse when there is no
        // image source.
        myWidth = static_cast<uint16_t>(roundUpPow2(width));
        myHeight = static_cast<uint16_t>(roundUpPow2(height));
        myFlags |= PixelBufferFlag_Pow2;
    } else {
        myWidth = width;
        myHeight = height;
        myFlags &= static_cast<uint16_t>(~PixelBufferFlag_Pow2);
    }

    // Computed in 32 bits so that an oversized row is still visible: 10000 pixels of 4 bytes give
    // 40000, which would turn negative in the 16-bit pitch.
    const int32_t rowBytes = static_cast<int32_t>(teskBytesPerPixel(format)) * myWidth;
    // A pitch outside the 16-bit field, or -32768 (which has no positive form), is refused.
    bool pitchFits = true;
    int32_t wantPitch = 0;
    if (format != 0 && myWidth != 0 && myHeight != 0) {
        if (pitchMode == PitchMode_Natural || pitchMode == PitchMode_Upward) {
            wantPitch = rowBytes;
        } else if (pitchMode == PitchMode_Given) {
            wantPitch = pitch;
        }
        pitchFits = wantPitch > -32768 && wantPitch <= 32767;
        if (pitchFits) {
            myPitch = static_cast<int16_t>(wantPitch);
        }
    }

    if (data != nullptr && myWidth != 0 && myHeight != 0 && myPitch != 0) {
        myData = static_cast<uint8_t*>(data);
        if (pitchMode == PitchMode_Upward) {
            myPitch = static_cast<int16_t>(-myPitch);
        }
        myFlags &= static_cast<uint16_t>(~PixelBufferFlag_OwnsData);
        myFlags |= PixelBufferFlag_External;
        ok = true;
    }

    if (imageSource != nullptr) {
        ok = false;
        if (imageSource->dataType == DataType_Bmp) {
            uint32_t scratchPalette[256];
            ok = decodeBmp(scratchPalette, paletteOut, imageSource, pitchMode, pitch, data);
        }
    } else if (data == nullptr && format != 0 && myWidth != 0 && myHeight != 0 && myPitch != 0 && pitchFits) {
        const int32_t magnitude = myPitch < 0 ? -myPitch : myPitch;
        // A given pitch may pad a row but not cut it short: 10 pixels of 2 bytes accept 24 or -24
        // and refuse 16.
        if (magnitude >= rowBytes) {
            const bool upward = pitchMode == PitchMode_Upward || myPitch < 0;
            allocate(static_cast<uint32_t>(magnitude), myHeight);
            if (myData != nullptr) {
                // The block is laid out with a positive pitch first; an upward plane then puts row
                // 0 at the block's last row, so every row stays inside the block.
                myPitch = static_cast<int16_t>(magnitude);
                myFlags &= static_cast<uint16_t>(~PixelBufferFlag_External);
                myFlags |= PixelBufferFlag_OwnsData;
                if (upward) {
                    setPitchNegative();
                }
                ok = true;
            }
        }
    }

    if (!ok) {
        reset();
    }
    return ok;
}

void PixelBuffer::setPitchPositive()
{
    // With pitch -20 and 5 rows, row 0 sits 80 bytes into the block, so adding -20 * 4 returns to
    // its start. The pointer must move before the sign changes.
    if (myData != nullptr && myPitch < 0 && myPitch != -32768) {
        myData += static_cast<intptr_t>(myPitch) * (myHeight - 1);
        myPitch = static_cast<int16_t>(-myPitch);
    }
}

void PixelBuffer::setPitchNegative()
{
    // A second call finds the pitch already negative and does nothing, so row 0 cannot be pushed
    // past the block.
    if (myData != nullptr && myPitch > 0) {
        myData += static_cast<intptr_t>(myPitch) * (myHeight - 1);
        myPitch = static_cast<int16_t>(-myPitch);
    }
}

void* PixelBuffer::data(uint32_t level) const { return level == 0 ? myData : nullptr; }

void PixelBuffer::reset()
{
    // Must come first: the flags, pitch and height cleared below are what locate the owned block.
    freeData();
    myData = nullptr;
    myFormat = 0;
    myFlags = 0;
    myWidth = 0;
    myHeight = 0;
    myPitch = 0;
}

bool PixelBuffer::freeData()
{
    if ((myFlags & PixelBufferFlag_OwnsData) == 0) {
        return false;
    }
    if (myData != nullptr) {
        uint8_t* block = myData;
        if (myPitch < 0) {
            block += static_cast<intptr_t>(myPitch) * (myHeight - 1);
        }
        memFreeBlock(block);
        // The ownership flag stays set, so a repeated call frees nothing and still returns true.
        myData = nullptr;
    }
    return true;
}

void PixelBuffer::allocate(uint32_t rowBytes, uint32_t rows)
{
    // Neither releases an earlier block nor sets flags or pitch; create resets first and marks
    // ownership once the pointer is non-null.
    const size_t size = static_cast<size_t>(rowBytes) * rows;
    myData = static_cast<uint8_t*>(memAllocBytes(size));
    if (myData != nullptr) {
        memFill(myData, 0, size);
    }
}

MipPixelBuffer::MipPixelBuffer() : myLevelCount(0), myLevels{} { myFlags = PixelBufferFlag_Levels; }

MipPixelBuffer::~MipPixelBuffer() = default;

bool MipPixelBuffer::create(TeskFormat format, uint16_t width, uint16_t height, bool roundToPow2, uint32_t** paletteOut,
                            ImageSource* imageSource, int32_t pitchMode, int16_t pitch, void* data)
{
    const bool ok =
        PixelBuffer::create(format, width, height, roundToPow2, paletteOut, imageSource, pitchMode, pitch, data);
    for (void*& level : myLevels) {
        level = nullptr;
    }
    myLevels[0] = myData;
    myLevelCount = 1;
    // The base create clears all flags on its way, so this one has to be set again afterwards.
    myFlags |= PixelBufferFlag_Levels;
    return ok;
}

void MipPixelBuffer::setPitchPositive()
{
    if (myData != nullptr && myPitch < 0) {
        PixelBuffer::setPitchPositive();
    }
}

void MipPixelBuffer::setPitchNegative()
{
    if (myData != nullptr && myPitch > 0) {
        PixelBuffer::setPitchNegative();
    }
}

void* MipPixelBuffer::levelData(uint32_t level) const { return level < MaxLevels ? myLevels[level] : nullptr; }
