// Spans: the renderer's built-in span routines and the texture sampler they use.
//
// Both spans are plane-equation spans, called as span(context, x left, x right) with 16.16
// positions; they draw the columns c0 = (left + 0x7FFF) >> 16 to c1 - 1 with
// c1 = (right + 0x8000) >> 16, both clipped to [myClipX0, myClipX1), reading the attribute planes
// the rasteriser left in the context (attribute 0 depth, 1 and 2 the texel coordinates s, t).
// The flat span stores one colour; the textured span samples texture unit 0 per pixel and skips
// texels of alpha below 15 (of 65,535). Colour formats other than R5G6B5 and X8R8G8B8 (and, for
// the textured span, X14R6G6B6) get no colour; the depth plane is used only when the target has
// one. Texel addresses use masks: repeat and mirror assume power-of-two sizes. A level asked for
// beyond the unit's levels is taken from the last one it has.
#pragma once

#include "renderer/RasterContext.h"
#include "surface/PixelFormat.h"

#include <cstdint>

void flatSpan(RasterContext* context, int32_t xLeft, int32_t xRight);
void texturedSpan(RasterContext* context, int32_t xLeft, int32_t xRight);

// Samples unit at (s, t) in 16.16 texels of level 0 with the level of detail lod (16.16) into out.
void sampleTexture(RasterContext& context, int32_t unit, int32_t s, int32_t t, int32_t lod, Color& out);

// Texel column for x on a level of width w by wrap mode (TextureWrap_*; other codes repeat).
int32_t wrapTexel(int32_t x, int32_t w, int32_t wrap);

const uint8_t* texelAddress(const Addr32* levels, int32_t bytesPerTexel, int32_t wrap, int32_t width, int32_t height,
                            int32_t s, int32_t t, int32_t level);
// The 2x2 texels at (x, y), (x + 1, y), (x + 1, y + 1), (x, y + 1) into out.
void texelQuad(const Addr32* levels, int32_t bytesPerTexel, int32_t wrap, int32_t width, int32_t height, int32_t s,
               int32_t t, int32_t level, Addr32 out[4]);

void fetchTexel(const uint8_t* address, uint32_t format, Color& out, const uint32_t* palette);
// Adds (weight * channel) >> 8 of the texel to each channel of inOut.
void accumulateTexel(const uint8_t* address, int32_t weight, uint32_t format, Color& inOut, const uint32_t* palette);
void addTexel(const uint8_t* address, uint32_t format, Color& inOut, const uint32_t* palette);
