// Image decoding into a pixel buffer. The BMP and PNG readers supply the real decoders; until
// they are built, a plane cannot be made from an image and create fails cleanly.
#include "surface/PixelBuffer.h"

bool PixelBuffer::decodeBmp(uint32_t*, uint32_t**, ImageSource*, int32_t, int16_t, void*)
{
    return false;
}

bool PixelBuffer::decodePng(uint32_t*, uint32_t**, ImageSource*, int32_t, int16_t, void*)
{
    return false;
}
