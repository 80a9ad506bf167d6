// Clipping of copies, fills and lines against a clip rectangle, run by callers before they hand
// a record to a blitter.
//
// Results are bit sets: the ClipSide bits name the clip edges that cut the rectangle or line,
// ClipResult_Visible means something is left to draw, ClipResult_Empty that nothing is, and
// ClipResult_Outside comes with Empty when a line is rejected before clipping (exactly 0x50).
// clipLine also sets a side bit shifted left by 24 when the line's start lies outside that edge.
// Callers test ClipResult_Visible only.
#pragma once

#include <cstdint>

constexpr uint32_t ClipSide_Left = 1;
constexpr uint32_t ClipSide_Right = 2;
constexpr uint32_t ClipSide_Top = 4;
constexpr uint32_t ClipSide_Bottom = 8;
constexpr uint32_t ClipResult_Outside = 0x10;
constexpr uint32_t ClipResult_Visible = 0x20;
constexpr uint32_t ClipResult_Empty = 0x40;
constexpr uint32_t ClipStart_Shift = 24;

// Clips the destination rectangle (x, y, width, height) edge by edge (left, right, top, bottom)
// and moves the source origin so the same source pixels stay under the remaining destination
// pixels; with a flip, cutting the left (top) side keeps the origin and cutting the right
// (bottom) side moves it. Differences are taken in 16 bits, comparisons in 32 bits. When an edge
// leaves no size, the values written so far stay and the result has ClipResult_Empty.
uint32_t clipBlitRect(int32_t& x, int32_t& y, int16_t clipX, int16_t clipY, int16_t clipWidth, int16_t clipHeight,
                      int16_t& sourceX, int16_t& sourceY, int16_t& width, int16_t& height, uint8_t flipX,
                      uint8_t flipY);

// Clips the line from (x, y) toward (x + dx, y + dy) against the clip rectangle, whose right and
// bottom edges are exclusive, in fixed point with 13 fraction bits. The result is clamped so that
// every pixel the line routines then draw (start drawn, end excluded along the walked axis, end
// reached along the other) lies inside the clip rectangle. An empty clip rectangle, or a line
// wholly outside it, changes nothing.
uint32_t clipLine(int32_t& x, int32_t& y, int16_t clipX, int16_t clipY, int16_t clipWidth, int16_t clipHeight,
                  int16_t& dx, int16_t& dy);
