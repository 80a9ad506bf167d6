// The pixel-stream decoders' registrations (BlitKind_Decode), which registerBlitters makes after
// the copies, lines and fills. A keyed palettised image decoded into R5G6B5 finds the unkeyed
// routine: the magenta key is applied later by the keyed copies.
#include "surface/BlitterRegistry.h"
#include "surface/PixelDecoders.h"

namespace {

// Each row gives the source format, the plane format and the key mode, then the same three values
// that runDecoder puts into its lookup key, so a new row for image decoding has to keep those
// three. The A1R5G5B5 and A4R4G4B4 planes are listed under BlitKeyMode_SourceKey only, while
// decodeP256ToR5G6B5 stands under both key modes. The row from P16 to P256 serves planeFormatFor,
// which widens a 4-bit plane format to its 8-bit form.
const BlitterEntry kDecodeRegistrations[] = {
    {TeskFormat_R8G8B8, TeskFormat_R5G6B5, BlitKeyMode_Opaque, 0, BlitBlend_None, BlitKind_Decode,
     decodeR8G8B8ToR5G6B5},
    {TeskFormat_P16X8R8G8B8, TeskFormat_R5G6B5, BlitKeyMode_Opaque, 0, BlitBlend_None, BlitKind_Decode,
     decodeP16ToR5G6B5},
    {TeskFormat_P256X8R8G8B8, TeskFormat_R5G6B5, BlitKeyMode_Opaque, 0, BlitBlend_None, BlitKind_Decode,
     decodeP256ToR5G6B5},
    {TeskFormat_P256X8R8G8B8, TeskFormat_R5G6B5, BlitKeyMode_SourceKey, 0, BlitBlend_None, BlitKind_Decode,
     decodeP256ToR5G6B5},
    {TeskFormat_P16X8R8G8B8, TeskFormat_A1R5G5B5, BlitKeyMode_SourceKey, 0, BlitBlend_None, BlitKind_Decode,
     decodeP16ToA1R5G5B5},
    {TeskFormat_P256X8R8G8B8, TeskFormat_A1R5G5B5, BlitKeyMode_SourceKey, 0, BlitBlend_None, BlitKind_Decode,
     decodeP256ToA1R5G5B5},
    {TeskFormat_P256X8R8G8B8, TeskFormat_A4R4G4B4, BlitKeyMode_SourceKey, 0, BlitBlend_None, BlitKind_Decode,
     decodeP256ToA4R4G4B4},
    {TeskFormat_P16X8R8G8B8, TeskFormat_X14R6G6B6, BlitKeyMode_Opaque, 0, BlitBlend_None, BlitKind_Decode,
     decodeP16ToX14R6G6B6},
    {TeskFormat_P256X8R8G8B8, TeskFormat_X14R6G6B6, BlitKeyMode_Opaque, 0, BlitBlend_None, BlitKind_Decode,
     decodeP256ToX14R6G6B6},
    {TeskFormat_R8G8B8, TeskFormat_X8R8G8B8, BlitKeyMode_Opaque, 0, BlitBlend_None, BlitKind_Decode,
     decodeR8G8B8ToX8R8G8B8},
    {TeskFormat_P16X8R8G8B8, TeskFormat_X8R8G8B8, BlitKeyMode_Opaque, 0, BlitBlend_None, BlitKind_Decode,
     decodeP16ToX8R8G8B8},
    {TeskFormat_P256X8R8G8B8, TeskFormat_X8R8G8B8, BlitKeyMode_Opaque, 0, BlitBlend_None, BlitKind_Decode,
     decodeP256ToX8R8G8B8},
    {TeskFormat_P16X8R8G8B8, TeskFormat_P256X8R8G8B8, BlitKeyMode_Opaque, 0, BlitBlend_None, BlitKind_Decode,
     decodeP16ToP256},
    {TeskFormat_P256X8R8G8B8, TeskFormat_P256X8R8G8B8, BlitKeyMode_Opaque, 0, BlitBlend_None, BlitKind_Decode,
     decodeP256ToP256},
};

}  // namespace

// Hands out a pointer to the table itself, not a copy; the table is static and const, so the
// pointer stays valid and the caller frees nothing.
int32_t decodeRegistrations(const BlitterEntry** rows)
{
    *rows = kDecodeRegistrations;
    // The count, 14 now, comes from the array's own size, so a row can be added without another
    // edit.
    return static_cast<int32_t>(sizeof kDecodeRegistrations / sizeof kDecodeRegistrations[0]);
}
