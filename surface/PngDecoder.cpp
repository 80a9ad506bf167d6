#include "surface/PixelBuffer.h"

bool PixelBuffer::decodePng(uint32_t*, uint32_t**, ImageSource*, int32_t, int16_t, void*)
{
    return false;
}
