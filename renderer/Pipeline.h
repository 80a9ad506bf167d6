// Pipeline: the primitive pipeline of the raster context, from vertex arrays to the raster stage.
//
// The 2D entries fetch vertices from myPositions into records of the context's vertex buffer,
// transform them by the top of myMatrices2D, clip each polygon against the clip bounds
// (Sutherland-Hodgman, x then y) and hand it to the raster stage (Rasterizer.h). Lines end in a
// line routine of the blitter registry. The stages are chosen by select2DStages and held in the
// context's stage slots as native handles.
//
// Bounds: a polygon list holds at most PolygonList_Capacity vertices. An entry given more refuses
// the polygon, and a clip that would grow a list past the capacity drops that polygon; nothing
// is ever written past a list. A full vertex buffer draws nothing (at the entry) or drops the
// polygon being clipped. Every division goes through the context's reciprocal table.
#pragma once

#include "renderer/RasterContext.h"

#include <cstdint>

using LineRoutine = void (*)(void* lineParams);

// Words of one vertex record: 14 + mySpanAttrCount.
int32_t vertexRecordWords(const RasterContext& context);
// n vertex records taken from the buffer, or null (nothing taken) when they do not fit.
int32_t* reserveVertices(RasterContext& context, int32_t records);

// a / v by the reciprocal table (v a 16.16 magnitude; a negative v negates the quotient).
int32_t reciprocalDivide(const RasterContext& context, int32_t a, int32_t v);

void setMode2D(RasterContext& context, int32_t flag);
void setWholePolygons(RasterContext& context, int32_t flag);
void select2DStages(RasterContext& context);
void select3DStages(RasterContext& context);

// How many polygons reached a raster stage since the program started (benchmarks check with it
// that a layer of a frame really went through the rasteriser).
uint64_t rasterStageCalls();

// 2D entries, coordinates 16.16.
void drawImageQuad(RasterContext& context, int32_t width, int32_t height, const int32_t s[4], const int32_t t[4],
                   int32_t flipY);
void drawPolygon(RasterContext& context, int32_t first, int32_t count, int32_t flipY);
void drawRects(RasterContext& context, int32_t first, int32_t count, int32_t flipY);
void drawLines(RasterContext& context, int32_t first, int32_t count, LineRoutine lineRoutine, int32_t flipY);

// 3D entries: transform through the model-view stack, clip in depth and divide by w.
// Polygon p takes the vertices that myIndexArray gives for positions p * verticesPerPolygon on;
// a polygon naming a vertex outside 0 .. vertexCount - 1 is skipped.
void drawIndexedPolygons(RasterContext& context, int32_t verticesPerPolygon, int32_t vertexCount, int32_t polygonCount);
void drawPolygons(RasterContext& context, int32_t verticesPerPolygon, int32_t vertexCount, int32_t polygonCount);
// Triangles of a strip (myStripIsFan 0) or fan; a vertex with a negative fetched w (word 3)
// starts a new first triangle.
void drawTriangleStrip(RasterContext& context, int32_t vertexCount);
void drawQuadStrip(RasterContext& context, int32_t vertexCount);
void drawLines3D(RasterContext& context, int32_t lineCount, LineRoutine lineRoutine);
void transformVertices(RasterContext& context, int32_t* records, int32_t n);

// The stages the selections install (exposed for the tests of each stage).
void polygonStage2D(RasterContext* context, PolygonList* list, int32_t count);
void polygonStage3D(RasterContext* context, PolygonList* list, int32_t count);
void mapVerticesPlain(RasterContext* context, PolygonList* list, int32_t index);
void mapVerticesDivide(RasterContext* context, PolygonList* list, int32_t index);
void mapVerticesPerspective(RasterContext* context, PolygonList* list, int32_t index);

// Clips src on one coordinate word into dst through the scratch list; false when the vertex
// buffer or a list ran out (the polygon is then dropped). An empty dst is a success.
bool clipAxis(RasterContext& context, const PolygonList& src, PolygonList& dst, int32_t word, int32_t lo, int32_t hi);
