// Rasterizer: the raster stages of the pipeline and the span call.
//
// Sample points are pixel centres: a polygon covers row k when k + 0.5 lies between the ends of
// one of its edges, both ends included (first row (ymin + 0x7FFF) >> 16, an edge ending at y
// covers the rows below (y + 0x8000) >> 16); the spans apply the same rule to columns. Slopes and
// gradients come from the reciprocal table once per edge or polygon; rows advance by additions.
// Rows outside [myClipY0, myClipY1) are walked but get no span.
//
// Span call: a native span (mySpanNative 1) is called directly; any other runs through the span
// interpreter (interpretSpanRoutine) over the memory of the current draw.
#pragma once

#include "renderer/RasterContext.h"

#include <cstdint>

// Stage entries (RasterStageFn).
void walkEdges(RasterContext* context, PolygonList* list);
void rasterisePlanes(RasterContext* context, PolygonList* list);
void rasteriseTriangle(RasterContext* context, PolygonList* list);
void drawWireframe(RasterContext* context, PolygonList* list);
void drawOutline(RasterContext* context, PolygonList* list, int32_t alpha, int32_t red, int32_t green, int32_t blue);

// Calls the installed span once with (context, a, b): natively, or through the interpreter.
void callSpan(RasterContext& context, int32_t a, int32_t b);
