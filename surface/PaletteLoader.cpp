/*
 * Fills a palette from whatever bytes a stream still holds, clearing it on each failure. The error
 * flag is tested last, so a failed read is undone afterwards.
 */
#include "surface/PaletteLoader.h"

#include "core/streams/DataInput.h"
#include "core/base/Memory.h"
#include "core/resources/Resource.h"
#include "surface/PixelFormat.h"

bool loadPalette(Palette& palette, DataInput& stream, uint32_t dataType)
{
    palette.clear();
    if (dataType != DataType_Palette32) {
        return false;
    }
    const uint32_t bytes = stream.available();
    palette.myFormat = TeskFormat_A8R8G8B8;
    // Integer division drops a partial entry: 10 bytes count as 2 entries, though all 10 are read.
    palette.myCount = bytes / 4;
    if (bytes != 0) {
        palette.myEntries = static_cast<uint32_t*>(memAllocBytes(bytes));
        if (palette.myEntries == nullptr) {
            palette.clear();
            return false;
        }
        stream.read(palette.myEntries, bytes);
    }
    for (uint32_t i = 0; i < palette.myCount; ++i) {
        palette.myEntries[i] |= 0xFF000000u;
    }
    if (stream.hasError()) {
        palette.clear();
        return false;
    }
    return true;
}
