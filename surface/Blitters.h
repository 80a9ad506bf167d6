// Blitters: the 2D pixel routines (rectangle copies, lines, fills) and their parameter records.
//
// Every routine is a BlitRoutine: it takes a pointer to the record of its kind and trusts it. The
// caller has clipped the area (clipBlitRect, clipLine) and locked the pixels, so a routine checks
// nothing but its alpha; a width or height of 0 or less writes nothing. Routines are reached by
// format through the BlitterRegistry; the members that no registration names exist for the
// formats the registry may grow into.
//
// Channel arithmetic is that of the pixel formats: channels are widened to bytes by the format's
// extractors, blended per channel as (s * a + d * (255 - a)) >> 8 (so alpha 255 gives one less
// than s for every s above 0) and packed back by truncation. The fixed magenta colour key is
// 0xF81F in R5G6B5, low 18 bits 0x3F03F in X14R6G6B6 and low 24 bits 0xFF00FF in 32-bit pixels
// and palette entries.
#pragma once

#include "surface/PixelFormat.h"

#include <cstdint>

class DataInput;

using BlitRoutine = void (*)(void* params);

constexpr uint32_t BlitKind_Copy = 0;
constexpr uint32_t BlitKind_Line = 1;
constexpr uint32_t BlitKind_Decode = 2;
constexpr uint32_t BlitKind_Fill = 3;

constexpr uint32_t BlitKeyMode_Opaque = 0;
constexpr uint32_t BlitKeyMode_SourceKey = 1;
constexpr uint32_t BlitKeyMode_ColorKey = 2;

constexpr uint32_t BlitBlend_None = 0;
constexpr uint32_t BlitBlend_ColorAlpha = 1;
constexpr uint32_t BlitBlend_ConstantAlpha = 2;

constexpr uint16_t KeyR5G6B5 = 0xF81F;
constexpr uint32_t KeyX14R6G6B6 = 0x3F03F;
constexpr uint32_t KeyRgb24 = 0xFF00FF;

// Record of the copies. The source pointer is the stored top-left pixel of the source area
// (not mirrored); the destination always runs forward and the flips read the source backwards.
struct BlitParams {
    int16_t srcPitch;
    const void* src;
    const uint32_t* palette;  // 256 A8R8G8B8 entries for the P256 sources
    int16_t dstPitch;
    void* dst;
    int32_t width;
    int32_t height;
    uint8_t flipX;
    uint8_t flipY;
    uint8_t alpha;  // constant alpha of the blending members
};

// Record of the lines: dst is the start pixel; the pixel at (dx, dy) is not drawn.
struct LineParams {
    int16_t dstPitch;
    void* dst;
    TeskFormat colorFormat;
    const void* color;  // the colour value, stored in colorFormat
    int32_t dx;
    int32_t dy;
};

// Record of the fills: dst is the top-left pixel of the rectangle.
struct FillParams {
    int16_t dstPitch;
    void* dst;
    TeskFormat colorFormat;
    const void* color;
    int32_t width;
    int32_t height;
};

// Record of the pixel-stream decoders, which read image rows from a stream into a pixel area.
struct DecodeParams {
    DataInput* source;
    int32_t rowSkip;
    const uint32_t* palette;
    int16_t dstPitch;
    void* dst;
    int32_t width;
    int32_t height;
    uint32_t keyColor;
    uint8_t colorKey;
    uint8_t transpose;
    uint8_t flipX;
    uint8_t flipY;
};

// Byte offset from the source pointer to the first pixel to read, with the pixel step and the
// row step that mirror the source along the flipped axes.
intptr_t blitStartOffset(int32_t bytesPerPixel, const BlitParams& params, intptr_t* pixelStep, intptr_t* rowStep);

// Copies (BlitParams).
void blitR5G6B5(void* params);
void blitR5G6B5Duplicate(void* params);
void blitR5G6B5Keyed(void* params);
void blitR5G6B5KeyedAlpha(void* params);
void blitP256ToR5G6B5(void* params);
void blitP256ToR5G6B5Keyed(void* params);
void blitP256ToR5G6B5KeyedAlpha(void* params);
void blitA1R5G5B5ToR5G6B5(void* params);
void blitA4R4G4B4ToR5G6B5Blend(void* params);
void blitR5G6B5ToX8R8G8B8(void* params);
void blitR8G8B8ToX8R8G8B8(void* params);
void blit32(void* params);
void blit32Duplicate(void* params);
void blitX14R6G6B6Keyed(void* params);
void blitX14R6G6B6KeyedAlpha(void* params);
void blitX8R8G8B8Keyed(void* params);
void blitX8R8G8B8KeyedAlpha(void* params);
void blitP256ToX14R6G6B6(void* params);
void blitP256ToX14R6G6B6Keyed(void* params);
void blitP256ToX14R6G6B6KeyedAlpha(void* params);
void blitP256ToX8R8G8B8(void* params);
void blitP256ToX8R8G8B8Keyed(void* params);
void blitP256ToX8R8G8B8KeyedAlpha(void* params);
void blit16PerPixel(void* params);
void blit16PerPixelDuplicate(void* params);
void blitP256A8R8G8B8ToR5G6B5(void* params);
void blitP256A8R8G8B8ToR5G6B5AlphaTest(void* params);
void blitP256A8R8G8B8ToR5G6B5Blend(void* params);
void blitP256ToR5G6B5Alpha(void* params);

// Step set-up shared by the lines: each extent becomes its absolute value, with the last step's
// coordinate (end), the step (-1, 0, 1) and the doubled absolute extents.
void lineSetup(int32_t& dx, int32_t& dy, int32_t* endX, int32_t* stepX, int32_t* endY, int32_t* stepY,
               int32_t* doubleDx, int32_t* doubleDy);

// Lines (LineParams).
void drawLineR5G6B5(void* params);
void drawLineR5G6B5AlphaTest(void* params);
void drawLineR5G6B5Blend(void* params);
void drawLineX14R6G6B6(void* params);
void drawLineX14R6G6B6AlphaTest(void* params);
void drawLineX14R6G6B6Blend(void* params);
void drawLineX8R8G8B8(void* params);
void drawLineX8R8G8B8AlphaTest(void* params);
void drawLineX8R8G8B8Blend(void* params);

// Fills (FillParams).
void fillRectR5G6B5(void* params);
void fillRectR5G6B5AlphaTest(void* params);
void fillRectR5G6B5Blend(void* params);
void fillRectX14R6G6B6(void* params);
void fillRectX14R6G6B6AlphaTest(void* params);
void fillRectX14R6G6B6Blend(void* params);
void fillRectX8R8G8B8(void* params);
void fillRectX8R8G8B8AlphaTest(void* params);
void fillRectX8R8G8B8Blend(void* params);
void fillRectX8R8G8B8NoAlpha(void* params);
