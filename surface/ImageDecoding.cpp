/*
 * Turns an image's format, size, palette and key colour into a plane that a registered decode
 * routine can fill. The functions keep no state of their own and pass results on through reference
 * and pointer arguments. sizePlane has to run before placePlane, which allocates from the pitch it
 * sets, and choosePalette before keyPalette, which edits the chosen entries before runDecoder
 * starts the routine.
 */
#include "surface/ImageDecoding.h"

#include "core/base/Memory.h"
#include "surface/BlitterRegistry.h"
#include "surface/ImageSource.h"
#include "surface/PixelBuffer.h"

#include <cstring>

TeskFormat planeFormatFor(const ImageSource& source, TeskFormat sourceFormat)
{
    for (const ImageFormatPair& pair : source.formatTable) {
        // The first matching pair wins. The test against 0 keeps an unknown source format from
        // matching a zero entry in the table.
        if (pair.source == sourceFormat && pair.source != 0) {
            if (pair.plane == TeskFormat_P16X8R8G8B8) {
                return TeskFormat_P256X8R8G8B8;
            }
            if (pair.plane == TeskFormat_P16A8R8G8B8) {
                return TeskFormat_P256A8R8G8B8;
            }
            return pair.plane;
        }
    }
    return 0;
}

bool choosePalette(DecodePalette* palette, uint32_t* scratch, uint32_t** paletteOut, TeskFormat planeFormat)
{
    // An owner's palette wins whatever the plane format is, and readHere stays false so that its
    // entries are not overwritten.
    if (paletteOut != nullptr && *paletteOut != nullptr) {
        palette->entries = *paletteOut;
        palette->readHere = false;
        return true;
    }
    if (paletteOut != nullptr && teskIsPalettised(planeFormat)) {
        const size_t bytes = ImagePaletteEntries * sizeof(uint32_t);
        auto* block = static_cast<uint32_t*>(memAllocBytes(bytes));
        if (block == nullptr) {
            return false;
        }
        // Zeroed before the image's entries arrive, so an index past a short palette reads 0. The
        // block then belongs to whoever holds *paletteOut.
        memFill(block, 0, bytes);
        *paletteOut = block;
        palette->entries = block;
        palette->readHere = true;
        return true;
    }
    std::memset(scratch, 0, ImagePaletteEntries * sizeof(uint32_t));
    palette->entries = scratch;
    palette->readHere = true;
    return true;
}

void keyPalette(uint32_t* entries, uint32_t count, const ImageSource& source, bool opaqueWithoutKey)
{
    if (count > ImagePaletteEntries) {
        count = ImagePaletteEntries;
    }
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t& e = entries[k];
        if (source.hasKeyColor != 0) {
            // Only the low 24 bits are compared and the old alpha is dropped: with key 0xFF00FF,
            // 0x00FF00FF keeps alpha 0 and 0x00102030 becomes 0xFF102030.
            e = (e & 0xFFFFFF) | ((e & 0xFFFFFF) == (source.keyColor & 0xFFFFFF) ? 0u : 0xFF000000u);
        } else if (opaqueWithoutKey) {
            e |= 0xFF000000u;
        }
    }
}

bool sizePlane(uint16_t& width, uint16_t& height, int16_t& pitch, uint16_t flags, TeskFormat format, uint32_t w,
               uint32_t h, bool transpose)
{
    // Rounding comes before the swap, so 100 by 60 transposed gives a plane 64 wide and 128 high.
    if ((flags & PixelBufferFlag_Pow2) != 0) {
        w = roundUpPow2(w);
        h = roundUpPow2(h);
    }
    const uint32_t newWidth = transpose ? h : w;
    const uint32_t newHeight = transpose ? w : h;
    if (newWidth == 0 || newHeight == 0 || newWidth > 65535 || newHeight > 65535) {
        return false;
    }
    // A nonzero size is a demand on the final plane, after rounding and transposing.
    if ((width != 0 && width != newWidth) || (height != 0 && height != newHeight)) {
        return false;
    }
    uint64_t natural;
    if (teskBytesPerPixel(format) != 0) {
        natural = static_cast<uint64_t>(teskBytesPerPixel(format)) * newWidth;
    } else if (format == TeskFormat_P16X8R8G8B8 || format == TeskFormat_P16A8R8G8B8) {
        // Two pixels share a byte and an odd one takes a whole byte: width 5 gives 27 / 8 = 3.
        natural = (static_cast<uint64_t>(newWidth) * 4 + 7) / 8;
    } else {
        return false;
    }
    if (natural > 32767) {
        return false;
    }
    if (pitch != 0 && (pitch < 0 ? -static_cast<int32_t>(pitch) : pitch) != static_cast<int32_t>(natural)) {
        return false;
    }
    // Written only once every check has passed, so a refusal leaves all three values as they were.
    width = static_cast<uint16_t>(newWidth);
    height = static_cast<uint16_t>(newHeight);
    pitch = static_cast<int16_t>(natural);
    return true;
}

bool placePlane(PixelBuffer& buffer, uint8_t*& data, int16_t& pitch, uint16_t& flags, uint16_t height,
                int32_t pitchMode, void* external)
{
    if (external != nullptr) {
        data = static_cast<uint8_t*>(external);
        if (pitchMode == PitchMode_Upward) {
            pitch = static_cast<int16_t>(-pitch);
        }
        flags = static_cast<uint16_t>((flags & ~PixelBufferFlag_OwnsData) | PixelBufferFlag_External);
        return true;
    }
    // Read before the next lines make the pitch positive, since the allocation needs its
    // magnitude.
    const bool upward = pitchMode == PitchMode_Upward || pitch < 0;
    const int32_t magnitude = pitch < 0 ? -pitch : pitch;
    pitch = static_cast<int16_t>(magnitude);
    buffer.allocate(static_cast<uint32_t>(magnitude), height);
    if (buffer.pixels() == nullptr) {
        return false;
    }
    flags = static_cast<uint16_t>((flags & ~PixelBufferFlag_External) | PixelBufferFlag_OwnsData);
    if (upward) {
        buffer.setPitchNegative();
    }
    return true;
}

bool runDecoder(TeskFormat sourceFormat, TeskFormat planeFormat, const ImageSource& source, DecodeParams* params)
{
    BlitterKey key{sourceFormat,
                   planeFormat,
                   source.hasKeyColor != 0 ? BlitKeyMode_SourceKey : BlitKeyMode_Opaque,
                   0,
                   BlitBlend_None,
                   BlitKind_Decode,
                   nullptr};
    // find fills in key.routine, which starts as null, so it may be called only after success.
    if (!BlitterRegistry::find(key)) {
        return false;
    }
    key.routine(params);
    return true;
}
