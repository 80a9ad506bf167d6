// ImageSource: the record through which a surface hands an image stream to the colour plane's
// PixelBuffer::create and on to the image decoders.
#pragma once

#include "surface/PixelFormat.h"

#include <cstdint>

class DataInput;

constexpr uint32_t DataType_Bmp = 0xB717945Fu;

struct ImageFormatPair {
    TeskFormat source;  // a format the decoder finds in the image
    TeskFormat plane;   // the plane format to use for it
};

struct ImageSource {
    uint8_t hasKeyColor = 0;
    uint8_t transpose = 0;
    uint8_t flipX = 0;
    uint8_t flipY = 0;
    DataInput* stream = nullptr;
    uint32_t dataType = 0;
    uint32_t keyColor = 0;  // A8R8G8B8
    ImageFormatPair formatTable[10] = {};
};
