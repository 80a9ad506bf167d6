// PixelDecoders: the BlitKind_Decode routines, which read image rows straight from a byte stream
// into a pixel area, converting each pixel into the area's format on the way.
//
// Each routine takes a DecodeParams (surface/Blitters.h) and trusts it: the caller has sized the
// area for the (possibly transposed) image and positioned the stream at the first source row.
// Source row i, column j lands at x = j, y = i (transpose: x = i, y = j), each axis mirrored by
// its flip byte; after every row the stream skips the row skip. A short stream reads as zeros
// and leaves the stream's sticky error flag set for the caller to see.
// Source layouts: R8G8B8 is blue, green, red bytes; P16 two indices per byte, high nibble first,
// each row starting on a new byte; P256 one index byte. Keyed members leave every pixel whose
// palette entry matches the key colour (low 24 bits) unwritten; the others write every pixel.
#pragma once

#include "surface/BlitterRegistry.h"

void decodeR8G8B8ToR5G6B5(void* params);
void decodeP16ToR5G6B5(void* params);
void decodeP256ToR5G6B5(void* params);
void decodeP16ToA1R5G5B5(void* params);
void decodeP256ToA1R5G5B5(void* params);
void decodeP256ToA4R4G4B4(void* params);
void decodeP16ToX14R6G6B6(void* params);
void decodeP256ToX14R6G6B6(void* params);
void decodeR8G8B8ToX8R8G8B8(void* params);
void decodeP16ToX8R8G8B8(void* params);
void decodeP256ToX8R8G8B8(void* params);
void decodeP16ToP256(void* params);
void decodeP256ToP256(void* params);
// 16-bit 5:5:5:1 (red in the top five bits, opaque bit 0); no registration reaches them.
void decodeP16To5551Keyed(void* params);
void decodeP256To5551Keyed(void* params);
