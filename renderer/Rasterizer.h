// Rasterizer: the raster stages of the pipeline and the span call.
//
// Sample points are pixel centres: a polygon covers row k when k + 0.5 lies between the ends of
// one of its edges, both ends included (first row (ymin + 0x7FFF) >> 16, an edge ending at y
// covers the rows below (y + 0x8000) >> 16); the spans apply the same rule to columns. Slopes and
// gradients come from the reciprocal table once per edge or polygon; rows advance by additions.
// Rows outside [myClipY0, myClipY1) are walked but get no span.
//
// Span call: a native span (mySpanNative 1) is called directly; any other runs through the span
// interpreter, which may touch only the context, its tables, the clipped rows of the target
// planes, the bound textures and the routine's own record. A routine that faults stops for that
// row; nothing else is reported.
#pragma once

#include "renderer/RasterContext.h"

#include <cstdint>

class SpanMemory;

// Stage entries (RasterStageFn).
void walkEdges(RasterContext* context, PolygonList* list);
void rasterisePlanes(RasterContext* context, PolygonList* list);
void rasteriseTriangle(RasterContext* context, PolygonList* list);
void drawWireframe(RasterContext* context, PolygonList* list);
void drawOutline(RasterContext* context, PolygonList* list, int32_t alpha, int32_t red,
                 int32_t green, int32_t blue);

// Permits what an interpreted span routine of the context may reach during one polygon.
void permitSpanMemory(const RasterContext& context, SpanMemory& memory);

// Calls the installed span once with (context, a, b); memory is used only for an interpreted one.
void callSpan(RasterContext& context, const SpanMemory& memory, int32_t a, int32_t b);

// Runs the ARM span routine whose code starts at the 32-bit address code with (a0, a1, a2) as its
// arguments; false when it did not end normally.
bool interpretSpanRoutine(RasterContext& context, uint32_t code, const SpanMemory& memory,
                          uint32_t a0, uint32_t a1, uint32_t a2);
