// ImageDecoding: the steps the BMP and PNG plane decoders share: the plane format from the image
// source's format table, the palette the decode routine reads (scratch, the surface's own or a
// block allocated into the surface), sizing and pitching the plane, placing its pixels, and
// running the registered decode routine.
//
// Every palette handed to a decode routine holds 256 entries: the scratch palette and an
// allocated block are zero-filled before the image's entries are read into them, and a palette
// passed in by the surface's owner is promised to hold 256 entries.
#pragma once

#include "surface/Blitters.h"
#include "surface/PixelFormat.h"

#include <cstdint>

struct ImageSource;
class DataInput;
class PixelBuffer;

constexpr uint32_t ImagePaletteEntries = 256;

// The plane format the table gives for the source format, the 4-bit palettised formats turned
// into their 8-bit forms; 0 when the table has no such pair.
TeskFormat planeFormatFor(const ImageSource& source, TeskFormat sourceFormat);

struct DecodePalette {
    uint32_t* entries = nullptr;  // what the routine reads (256 entries)
    bool readHere = false;        // the image's own entries go into it
};

// Chooses where the palette lives: the surface's palette when *paletteOut is set (the image's
// palette is then skipped), a new zeroed 1,024-byte block in *paletteOut for a palettised plane
// format, else the scratch palette (zeroed here). False when the block cannot be allocated.
bool choosePalette(DecodePalette* palette, uint32_t* scratch, uint32_t** paletteOut, TeskFormat planeFormat);

// Applies the key colour to the first count entries: matching entries get alpha 0, the others
// 0xFF. Without keying, entries get alpha 0xFF when opaqueWithoutKey is set.
void keyPalette(uint32_t* entries, uint32_t count, const ImageSource& source, bool opaqueWithoutKey);

// Sizes the plane for an image of w by h (h by w transposed, rounded up to powers of two when
// the plane asks for it) and sets its natural pitch. False when a size given before differs,
// a side is 0, or the pitch does not fit the signed 16-bit field.
bool sizePlane(uint16_t& width, uint16_t& height, int16_t& pitch, uint16_t flags, TeskFormat format, uint32_t w,
               uint32_t h, bool transpose);

// The plane's pixels: external data (negated pitch for PitchMode_Upward) or a zeroed block of
// its own, rows upward for PitchMode_Upward. False when the block cannot be allocated.
bool placePlane(PixelBuffer& buffer, uint8_t*& data, int16_t& pitch, uint16_t& flags, uint16_t height,
                int32_t pitchMode, void* external);

// Finds the decode routine for the formats and the source's key mode and runs it; false when
// none is registered.
bool runDecoder(TeskFormat sourceFormat, TeskFormat planeFormat, const ImageSource& source, DecodeParams* params);
