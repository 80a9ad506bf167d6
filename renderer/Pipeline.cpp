/*
 * Carries vertices from the position source to the rasteriser. The polygon routines reserve
 * records, fill in positions, transform them into words 4 to 7 with an outcode in word 8, and hand
 * the main list to the polygon stage. That stage clips through the other lists, leaves screen
 * coordinates in words 9 and 10, and calls the raster stage; lines skip both stages and go to the
 * given line routine. The stages are handles in the context, so a select call has to come before
 * the first polygon of a draw. When records or list space run out, the primitive is dropped.
 */
#include "renderer/Pipeline.h"

#include "core/math/Fixed.h"
#include "renderer/DisplayTarget.h"
#include "renderer/Rasterizer.h"
#include "renderer/SpanInterpreter.h"
#include "surface/Blitters.h"
#include "surface/PixelFormat.h"

namespace {

// MainList takes the polygon a draw routine builds. Clipping writes to ListA and ListB in turn and
// never back into MainList.
constexpr int32_t MainList = 0;
constexpr int32_t ListA = 1;
constexpr int32_t ListB = 2;
// Holds a polygon between the high and the low plane of one clipPair, so neither its source nor
// its result may be this list.
constexpr int32_t ScratchList = 3;

int32_t* vertexAt(Addr32 address) { return address.as<int32_t>(); }

// Lists hold 32-bit addresses, so the vertex buffer has to lie below 4 GB.
Addr32 addressOf(const int32_t* vertex) { return Addr32::fromPointer(vertex); }

// 32-bit wrapping arithmetic, as the fixed-point rules are written.
int32_t add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

int32_t sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

void callPolygonStage(RasterContext& context, PolygonList* list)
{
    if (PolygonStageFn stage = polygonStageRoutines().get(context.myPolygonStage)) {
        stage(&context, list, list->count);
    }
}

uint64_t gRasterStageCalls = 0;

void callRasterStage(RasterContext& context, PolygonList* list)
{
    if (RasterStageFn stage = rasterStageRoutines().get(context.myRasterStage)) {
        ++gRasterStageCalls;
        stage(&context, list);
    }
}

void transform2D(RasterContext& context, int32_t* vertex, int32_t flipY)
{
    context.myMatrices2D.top().transformVertex(vertex);
    if (flipY != 0) {
        // Flips y about the target height: with 480 rows, 10.0 becomes 470.0. It comes before the
        // outcodes, which have to judge the flipped value that the clip will see.
        vertex[5] = sub(static_cast<int32_t>(static_cast<uint32_t>(context.myTargetHeight) << 16), vertex[5]);
    }
    context.outcodes2D(vertex);
}

// Moves the words an intersection interpolates: the attributes, then words 3 to 7 but 6 when
// withZ is false.
void interpolate(const RasterContext& context, int32_t* out, const int32_t* a, const int32_t* b, int32_t t, bool withZ)
{
    const int32_t attributes = context.mySpanAttrCount;
    for (int32_t k = 0; k < attributes; ++k) {
        // out may be a, as in the line clip, since each word depends only on the same word of a
        // and b. t = 0 gives a and t = 1.0 gives b exactly. Words 8 to 11 are not moved, so a new
        // point has no valid outcode or screen position until a later step writes them.
        out[14 + k] = add(a[14 + k], fixedMul16(t, sub(b[14 + k], a[14 + k])));
    }
    static const int32_t words[5] = {4, 5, 6, 3, 7};
    for (int32_t w : words) {
        if (w == 6 && !withZ) {
            continue;
        }
        out[w] = add(a[w], fixedMul16(t, sub(b[w], a[w])));
    }
}

bool append(PolygonList& list, Addr32 vertex)
{
    if (list.count >= PolygonList_Capacity) {
        return false;
    }
    list.vertices[list.count++] = vertex;
    return true;
}

// Plane value of a vertex: bound scaled by its w (word 7), or by word 3 for the depth planes.
int32_t planeValue(const int32_t* v, int32_t bound, int32_t scaleWord) { return fixedMul16(bound, v[scaleWord]); }

struct Plane {
    int32_t word;  // coordinate word
    int32_t bound;
    int32_t scaleWord;  // 7 (w) or 3 (depth)
    bool high;          // inside below the plane; else inside at or above it
    bool depth;         // a depth plane: the new vertex takes z := plane, and w := -z
};

bool inside(const int32_t* v, const Plane& p)
{
    const int32_t limit = planeValue(v, p.bound, p.scaleWord);
    // The range is half open: between 0 and 640.0 with w = 1.0, x = 0 is inside and x = 640.0 is
    // outside. The bound is multiplied by w, so no coordinate has to be divided before the clip.
    return p.high ? v[p.word] < limit : v[p.word] >= limit;
}

// A new record on the plane between a (start) and b; null when the buffer is full.
int32_t* intersect(RasterContext& context, const int32_t* a, const int32_t* b, const Plane& p)
{
    int32_t* out = reserveVertices(context, 1);
    if (out == nullptr) {
        return nullptr;
    }
    // The distances to the plane at both ends give t = dA / (dA - dB). With a bound of 640 and w =
    // 1, x = 600 and x = 700 give 40 and -60, so t = 0.4 and the new x is 640. One end is inside
    // and the other is not, so the divisor is not 0 unless the 32-bit sums wrap.
    const int32_t dA = sub(planeValue(a, p.bound, p.scaleWord), a[p.word]);
    const int32_t dB = sub(planeValue(b, p.bound, p.scaleWord), b[p.word]);
    const int32_t t = reciprocalDivide(context, dA, sub(dA, dB));
    interpolate(context, out, a, b, t, true);
    if (p.depth) {
        // z is set from the plane because the rounding of the interpolation could leave it
        // slightly off, and in perspective w has to follow it.
        out[6] = planeValue(out, p.bound, 3);
        if (context.myProjectionOrtho == 0) {
            out[7] = -out[6];
        }
    }
    return out;
}

bool clipPlane(RasterContext& context, const PolygonList& src, PolygonList& dst, const Plane& p)
{
    // dst is emptied before src is read, so they must be different lists.
    dst.count = 0;
    if (src.count <= 0) {
        return true;
    }
    // Starting from the last vertex makes the closing edge the first one tested.
    const int32_t* previous = vertexAt(src.vertices[src.count - 1]);
    bool previousInside = inside(previous, p);
    for (int32_t i = 0; i < src.count; ++i) {
        const int32_t* current = vertexAt(src.vertices[i]);
        const bool currentInside = inside(current, p);
        if (currentInside) {
            if (!previousInside) {
                // The cut goes in before the current vertex to keep the order round the polygon.
                // The inside vertex is passed first here and in the leaving case below, so an edge
                // shared by two polygons and walked in opposite directions is cut at the same
                // point.
                const int32_t* cut = intersect(context, current, previous, p);
                if (cut == nullptr || !append(dst, addressOf(cut))) {
                    return false;
                }
            }
            // An inside vertex is listed by its own address; only cuts take new records, so
            // clipping does not change the input records.
            if (!append(dst, src.vertices[i])) {
                return false;
            }
        } else if (previousInside) {
            const int32_t* cut = intersect(context, previous, current, p);
            if (cut == nullptr || !append(dst, addressOf(cut))) {
                return false;
            }
        }
        previous = current;
        previousInside = currentInside;
    }
    return true;
}

bool clipPair(RasterContext& context, const PolygonList& src, PolygonList& dst, const Plane& high, const Plane& low)
{
    PolygonList& scratch = context.myVertexPtrs[ScratchList];
    dst.count = 0;
    // Fewer than three vertices return true with dst empty. The callers treat an empty result like
    // a failure and drop the polygon.
    if (src.count <= 2) {
        return true;
    }
    if (!clipPlane(context, src, scratch, high)) {
        return false;
    }
    if (scratch.count <= 1) {
        return true;
    }
    return clipPlane(context, scratch, dst, low);
}

void outcodeSums(const PolygonList& list, int32_t& andCode, int32_t& orCode)
{
    // A bit left in andCode means that all vertices are outside the same plane; a bit in orCode
    // means that at least one is. An empty list keeps andCode at 0xFF, so the polygon stages
    // reject it without a special test.
    andCode = 0xFF;
    orCode = 0;
    for (int32_t i = 0; i < list.count; ++i) {
        const int32_t code = vertexAt(list.vertices[i])[8] & 0xFF;
        andCode &= code;
        orCode |= code;
    }
}

// Runs the x and y clips the outcodes ask for; the resulting list, or null when nothing is left.
PolygonList* clipXY(RasterContext& context, PolygonList* current, int32_t orCode)
{
    PolygonList* lists = context.myVertexPtrs;
    if ((orCode & 3) != 0) {
        // The target is whichever of ListA and ListB is not being read. From MainList, an x clip
        // goes to ListA and a following y clip to ListB; after a depth clip into ListA the order
        // is reversed.
        PolygonList* into = current == &lists[ListA] ? &lists[ListB] : &lists[ListA];
        if (!clipAxis(context, *current, *into, 4, context.myClipLeft, context.myClipRight) || into->count == 0) {
            return nullptr;
        }
        current = into;
    }
    if ((orCode & 12) != 0) {
        PolygonList* into = current == &lists[ListA] ? &lists[ListB] : &lists[ListA];
        if (!clipAxis(context, *current, *into, 5, context.myClipBottom, context.myClipTop) || into->count == 0) {
            return nullptr;
        }
        current = into;
    }
    return current;
}

void mapDivided(RasterContext& context, int32_t* v)
{
    int32_t d = 0, c = 0;
    const int32_t w = v[7];
    context.reciprocal(w, d, c);
    // d and c are a factor and a shift that stand for 1 / w, so this is x / w * scale + offset
    // without a division.
    v[9] = add(fixedMul16(fixedMulShift(d, v[4], c), context.myMapXScale), context.myMapXOffset);
    v[10] = add(fixedMul16(fixedMulShift(d, v[5], c), context.myMapYScale), context.myMapYOffset);
    // Sets validate the attribute at load; a record installed from elsewhere is held to its
    // own attribute count here.
    if (context.mySpanPerspAttr >= 0 && context.mySpanPerspAttr < context.mySpanAttrCount) {
        if (context.myProjectionOrtho == 1) {
            v[11] = sub(context.myMapZOffset, fixedMul16(v[6], fixedMulShift(d, context.myMapZScale, c)));
        } else {
            // The shift is 16 less than in the other branch, which keeps 16 more fraction bits of
            // scale / w. Depth here follows word 3 over w, not z.
            v[11] = add(fixedMul16(v[3], fixedMulShift(d, context.myMapZScale, c - 16)), context.myMapZOffset);
        }
        v[14 + context.mySpanPerspAttr] = v[11];
    }
}

template <typename Fn>
void forListVertices(PolygonList* list, int32_t index, Fn fn)
{
    if (index >= 0) {
        if (index < list->count) {
            fn(vertexAt(list->vertices[index]));
        }
        return;
    }
    for (int32_t i = 0; i < list->count && i < PolygonList_Capacity; ++i) {
        fn(vertexAt(list->vertices[i]));
    }
}

void finishRecords(RasterContext& context, int32_t* records, int32_t count, int32_t flipY)
{
    const int32_t stride = vertexRecordWords(context);
    PolygonList& list = context.myVertexPtrs[MainList];
    for (int32_t j = 0; j < count; ++j) {
        int32_t* v = records + j * stride;
        transform2D(context, v, flipY);
        list.vertices[j] = addressOf(v);
    }
    list.count = count;
}

// The line clip of one coordinate: the high plane, then the low one.
void clipLineEnd(RasterContext& context, int32_t* p, const int32_t* q, int32_t word, int32_t bound, int32_t scaleWord,
                 bool depth)
{
    // p is the end beyond the plane and is moved onto it in place; q is only read. For a low bound
    // of 0 with w = 1, p at -10 and q at 30 give distances 10 and -30, so t = 10 / 40 and p moves
    // to 0.
    const int32_t dP = sub(planeValue(p, bound, scaleWord), p[word]);
    const int32_t dQ = sub(planeValue(q, bound, scaleWord), q[word]);
    const int32_t t = reciprocalDivide(context, dP, sub(dP, dQ));
    interpolate(context, p, p, q, t, false);
    if (depth) {
        p[6] = planeValue(p, bound, 3);
        if (context.myProjectionOrtho == 0) {
            p[7] = -p[6];
        }
    }
}

void clipLine(RasterContext& context, int32_t* a, int32_t* b, int32_t word, int32_t lo, int32_t hi, int32_t scaleWord,
              bool depth)
{
    // Each test reads the ends as the earlier steps left them, so an end moved to the high plane
    // is then judged against the low one. A pair wholly beyond one plane has to be rejected before
    // the call, since the line between them has no crossing to move to.
    if (a[word] >= planeValue(a, hi, scaleWord))
        clipLineEnd(context, a, b, word, hi, scaleWord, depth);
    if (b[word] >= planeValue(b, hi, scaleWord))
        clipLineEnd(context, b, a, word, hi, scaleWord, depth);
    if (a[word] < planeValue(a, lo, scaleWord))
        clipLineEnd(context, a, b, word, lo, scaleWord, depth);
    if (b[word] < planeValue(b, lo, scaleWord))
        clipLineEnd(context, b, a, word, lo, scaleWord, depth);
}

int32_t clampInt(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// Words 0 to 3 are the input, 4 to 7 the transformed point, 8 the outcode, 9 to 11 the mapped
// point, and attributes start at 14. The size follows mySpanAttrCount, which must not change
// between reserving records and the last use of their stride.
int32_t vertexRecordWords(const RasterContext& context) { return 14 + context.mySpanAttrCount; }

int32_t* reserveVertices(RasterContext& context, int32_t records)
{
    const int64_t words = static_cast<int64_t>(records) * vertexRecordWords(context);
    // myVertexCount counts words, not vertices. The test is >=, so a request that would fill the
    // buffer exactly is refused: with 16-word records, an empty 96-word buffer gives out 5 and not
    // 6. The product is 64-bit so that a large count cannot wrap past the test.
    if (records < 0 || context.myVertexBuffer.isNull() ||
        static_cast<int64_t>(context.myVertexCount) + words >= context.myVertexBufferWords) {
        return nullptr;
    }
    int32_t* out = context.myVertexBuffer.as<int32_t>() + context.myVertexCount;
    context.myVertexCount += static_cast<int32_t>(words);
    return out;
}

int32_t reciprocalDivide(const RasterContext& context, int32_t a, int32_t v)
{
    int32_t r = 0, s = 0;
    context.reciprocal(v, r, s);
    return fixedMulShift(a, r, s);
}

// Set this before select2DStages, which reads it to choose the vertex map stage.
void setMode2D(RasterContext& context, int32_t flag) { context.myMode2D = static_cast<uint8_t>(flag); }

void setWholePolygons(RasterContext& context, int32_t flag) { context.myWholePolygons = static_cast<uint8_t>(flag); }

namespace {

void selectRasterStage(RasterContext& context)
{
    RasterStageFn stage = nullptr;
    // Wireframe wins over the raster kind. A kind outside 1 to 4 leaves the slot as it was, so the
    // stage chosen earlier stays in force.
    if (context.myWireframe != 0) {
        stage = drawWireframe;
    } else if (context.myRasterKind == 1 || context.myRasterKind == 2) {
        stage = walkEdges;
    } else if (context.myRasterKind == 3 || context.myRasterKind == 4) {
        stage = rasterisePlanes;
    }
    if (stage != nullptr) {
        // Adding a function that is already in the table returns its existing handle, so selecting
        // at each draw does not fill the table.
        context.myRasterStage = rasterStageRoutines().add(stage);
    }
}

}  // namespace

uint64_t rasterStageCalls() { return gRasterStageCalls; }

void select2DStages(RasterContext& context)
{
    selectRasterStage(context);
    context.myPolygonStage = polygonStageRoutines().add(polygonStage2D);
    context.myVertexMapStage =
        vertexMapStageRoutines().add(context.myMode2D != 0 ? mapVerticesPlain : mapVerticesDivide);
}

void select3DStages(RasterContext& context)
{
    selectRasterStage(context);
    context.myPolygonStage = polygonStageRoutines().add(polygonStage3D);
    context.myVertexMapStage =
        vertexMapStageRoutines().add(context.myPerspective != 0 ? mapVerticesPerspective : mapVerticesDivide);
}

bool clipAxis(RasterContext& context, const PolygonList& src, PolygonList& dst, int32_t word, int32_t lo, int32_t hi)
{
    const Plane high{word, hi, 7, true, false};
    const Plane low{word, lo, 7, false, false};
    return clipPair(context, src, dst, high, low);
}

void polygonStage2D(RasterContext* context, PolygonList* list, int32_t count)
{
    (void)count;
    int32_t andCode = 0, orCode = 0;
    outcodeSums(*list, andCode, orCode);
    // Outcode bits 0 and 1 belong to the x planes, 2 and 3 to y, 4 and 5 to depth, as the clips
    // chosen by orCode show. One bit common to all vertices is enough to reject the polygon.
    if ((andCode & 0x3F) != 0) {
        return;
    }
    PolygonList* result = clipXY(*context, list, orCode);
    if (result == nullptr) {
        return;
    }
    for (int32_t i = 0; i < result->count; ++i) {
        int32_t* v = vertexAt(result->vertices[i]);
        // Transformed 2D coordinates are used as screen coordinates directly; this stage does not
        // call the vertex map stage.
        v[9] = v[4];
        v[10] = v[5];
    }
    callRasterStage(*context, result);
}

void polygonStage3D(RasterContext* context, PolygonList* list, int32_t count)
{
    (void)count;
    int32_t andCode = 0, orCode = 0;
    outcodeSums(*list, andCode, orCode);
    if ((andCode & 0x3F) != 0) {
        return;
    }
    PolygonList* current = list;
    // Depth comes first because its cuts can replace w, which scales the x and y bounds and is the
    // divisor in the map stage. The depth bounds scale by word 3 instead. The result goes to
    // ListA, so clipXY writes to ListB next.
    if ((orCode & 0x30) != 0) {
        PolygonList& into = context->myVertexPtrs[ListA];
        const Plane far{6, context->myClipFar, 3, true, true};
        const Plane near{6, context->myClipNear, 3, false, true};
        if (!clipPair(*context, *current, into, far, near) || into.count == 0) {
            return;
        }
        current = &into;
    }
    current = clipXY(*context, current, orCode);
    if (current == nullptr) {
        return;
    }
    if (VertexMapStageFn map = vertexMapStageRoutines().get(context->myVertexMapStage)) {
        // An index of -1 maps the whole list, cuts included.
        map(context, current, -1);
    }
    callRasterStage(*context, current);
}

void mapVerticesPlain(RasterContext* context, PolygonList* list, int32_t index)
{
    forListVertices(list, index, [context](int32_t* v) {
        v[9] = add(fixedMul16(v[4], context->myMapXScale), context->myMapXOffset);
        v[10] = add(fixedMul16(v[5], context->myMapYScale), context->myMapYOffset);
    });
}

void mapVerticesDivide(RasterContext* context, PolygonList* list, int32_t index)
{
    forListVertices(list, index, [context](int32_t* v) { mapDivided(*context, v); });
}

void mapVerticesPerspective(RasterContext* context, PolygonList* list, int32_t index)
{
    forListVertices(list, index, [context](int32_t* v) {
        mapDivided(*context, v);
        // mapDivided sets v[11] when mySpanPerspAttr names an attribute; taking the offset off
        // leaves the bare depth term. Attributes whose bit is set in mySpanParam29 are multiplied
        // by it and shifted by 20, so z = 0x100000 leaves a value as it is and 0x80000 halves it.
        // This happens in place, so mapping the same record twice would scale it twice.
        const int32_t z = sub(v[11], context->myMapZOffset);
        for (int32_t k = 0; k < context->mySpanAttrCount && k < 20; ++k) {
            if ((context->mySpanParam29 >> k) & 1) {
                v[14 + k] = static_cast<int32_t>((static_cast<int64_t>(v[14 + k]) * z) >> 20);
            }
        }
    });
}

void drawImageQuad(RasterContext& context, int32_t width, int32_t height, const int32_t s[4], const int32_t t[4],
                   int32_t flipY)
{
    const SpanDrawScope draw(context);
    setMode2D(context, 1);
    setWholePolygons(context, 1);
    select2DStages(context);
    int32_t* records = reserveVertices(context, 4);
    if (records == nullptr) {
        return;
    }
    const int32_t stride = vertexRecordWords(context);
    // The corners run round the edge, and s[j] and t[j] belong to corner j in this order. width
    // and height are 16.16, as the transform expects.
    const int32_t corners[4][2] = {{0, 0}, {0, height}, {width, height}, {width, 0}};
    for (int32_t j = 0; j < 4; ++j) {
        int32_t* v = records + j * stride;
        v[0] = corners[j][0];
        v[1] = corners[j][1];
    }
    finishRecords(context, records, 4, flipY);
    for (int32_t j = 0; j < 4; ++j) {
        int32_t* v = records + j * stride;
        // Attributes 1 and 2 take s and t; attribute 0 is not written. The count tests keep the
        // writes inside the record: with two attributes, v[16] would be word 0 of the next one.
        if (context.mySpanAttrCount > 1)
            v[15] = s[j];
        if (context.mySpanAttrCount > 2)
            v[16] = t[j];
    }
    callPolygonStage(context, &context.myVertexPtrs[MainList]);
}

void drawPolygon(RasterContext& context, int32_t first, int32_t count, int32_t flipY)
{
    const SpanDrawScope draw(context);
    // Keeps finishRecords inside the list. A count of 0 passes and draws nothing, as the polygon
    // stage rejects an empty list.
    if (count < 0 || count > PolygonList_Capacity) {
        return;
    }
    int32_t* records = reserveVertices(context, count);
    if (records == nullptr) {
        return;
    }
    setMode2D(context, 1);
    setWholePolygons(context, 1);
    select2DStages(context);
    const int32_t stride = vertexRecordWords(context);
    for (int32_t j = 0; j < count; ++j) {
        context.myPositions.fetchWithContext(context, records + j * stride, first + j);
    }
    finishRecords(context, records, count, flipY);
    callPolygonStage(context, &context.myVertexPtrs[MainList]);
}

void drawRects(RasterContext& context, int32_t first, int32_t count, int32_t flipY)
{
    const SpanDrawScope draw(context);
    if (count < 0) {
        return;
    }
    const int32_t pairs = (count + 1) / 2;
    int32_t* records = reserveVertices(context, 2 * count > 4 * pairs ? 2 * count : 4 * pairs);
    if (records == nullptr) {
        return;
    }
    setMode2D(context, 1);
    setWholePolygons(context, 1);
    select2DStages(context);
    const int32_t stride = vertexRecordWords(context);
    for (int32_t v = first, r = 0; v < first + count; v += 2, ++r) {
        int32_t* group = records + 4 * r * stride;
        int32_t* r0 = group;
        int32_t* r1 = group + stride;
        int32_t* r2 = group + 2 * stride;
        int32_t* r3 = group + 3 * stride;
        context.myPositions.fetchWithContext(context, r1, v);
        context.myPositions.fetchWithContext(context, r3, v + 1);
        // r1 and r3 are opposite corners, and the other two borrow from them. Positions (10, 20)
        // and (50, 60) give (10, 60), (10, 20), (50, 20), (50, 60), a walk round the edge.
        r0[0] = r1[0];
        r0[1] = r3[1];
        r2[0] = r3[0];
        r2[1] = r1[1];
        finishRecords(context, group, 4, flipY);
        callPolygonStage(context, &context.myVertexPtrs[MainList]);
    }
}

namespace {

// prepareLines points params.color at word in the same object, so a copy would still point into
// the original; pass it by reference.
struct LineSetup {
    LineParams params{};
    uint32_t word = 0;
    int32_t bpp = 0;
};

bool prepareLines(RasterContext& context, LineSetup& setup)
{
    DisplayTarget* display = findDisplayTarget();
    RasterTarget* target = display != nullptr ? display->rasterTarget() : nullptr;
    TargetPlane colour{};
    if (target == nullptr || !target->plane(TargetPlane_Color, colour)) {
        return false;
    }
    setup.bpp = static_cast<int32_t>(colour.format & 0x1F);
    setup.word = packArgb32(static_cast<uint32_t>(context.myColorA), static_cast<uint32_t>(context.myColorR),
                            static_cast<uint32_t>(context.myColorG), static_cast<uint32_t>(context.myColorB));
    setup.params.dstPitch = static_cast<int16_t>(context.myColorPitch);
    setup.params.colorFormat = TeskFormat_A8R8G8B8;
    setup.params.color = &setup.word;
    return true;
}

// Clips a transformed pair and hands it to the line routine; threeD: depth clip, divide always,
// clamp to the clip rows and columns.
void drawLinePair(RasterContext& context, int32_t* a, int32_t* b, LineSetup& setup, LineRoutine lineRoutine,
                  bool threeD)
{
    if (((a[8] & b[8]) & 0x3F) != 0) {
        return;
    }
    const int32_t orCode = a[8] | b[8];
    if (threeD && (orCode & 0x30) != 0) {
        clipLine(context, a, b, 6, context.myClipNear, context.myClipFar, 3, true);
    }
    if ((orCode & 3) != 0) {
        clipLine(context, a, b, 4, context.myClipLeft, context.myClipRight, 7, false);
        // 2D outcodes for both entries: the depth clip is done, only x and y are judged here.
        context.outcodes2D(a);
        context.outcodes2D(b);
        if (((a[8] & b[8]) & 0x3F) != 0) {
            return;
        }
    }
    if ((orCode & 12) != 0) {
        clipLine(context, a, b, 5, context.myClipBottom, context.myClipTop, 7, false);
    }
    int32_t sx1 = a[4], sy1 = a[5], sx2 = b[4], sy2 = b[5];
    if (threeD || context.myMode2D == 0) {
        const int32_t persp = context.mySpanPerspAttr;
        // With an index of -1 mapDivided skips its depth part, so no attribute is overwritten. The
        // old index has to be put back below because polygon draws read it from the same context.
        context.mySpanPerspAttr = -1;  // no depth for lines
        mapDivided(context, a);
        mapDivided(context, b);
        context.mySpanPerspAttr = persp;
        sx1 = a[9];
        sy1 = a[10];
        sx2 = b[9];
        sy2 = b[10];
    }
    int32_t left, right, bottom, top;
    if (threeD) {
        left = context.myClipX0;
        right = context.myClipX1 - 1;
        bottom = context.myClipY0;
        top = context.myClipY1 - 1;
    } else {
        left = context.myClipLeft >> 16;
        right = (context.myClipRight >> 16) - 1;
        bottom = context.myClipBottom >> 16;
        top = (context.myClipTop >> 16) - 1;
    }
    const int32_t x1 = clampInt(sx1 >> 16, left, right);
    // The two ends round differently: the first row is y rounded to nearest, halves down, less
    // one, while the second is only truncated. At y = 10.0 the first end gives row 9 and the
    // second row 10, before the clamp to the clip rows.
    const int32_t y1 = clampInt((add(sy1, 0x7FFF) >> 16) - 1, bottom, top);
    const int32_t x2 = clampInt(sx2 >> 16, left, right);
    const int32_t y2 = clampInt(sy2 >> 16, bottom, top);
    // The address is added up in 32-bit unsigned arithmetic, so a negative pitch wraps to the
    // right address below the base.
    setup.params.dst = Addr32::fromValue(context.myColorBase.value() + static_cast<uint32_t>(setup.bpp * x1) +
                                         static_cast<uint32_t>(y1 * context.myColorPitch))
                           .pointer();
    setup.params.dx = x2 - x1;
    setup.params.dy = y2 - y1;
    lineRoutine(&setup.params);
}

void transform3D(RasterContext& context, int32_t* v)
{
    const Matrix3D& m = context.myModelView.top();
    m.transformVertex(v, m.unitW);
    context.outcodes3D(v);
}

// One row of the indexed transform: the 64-bit sum of the three products, shifted once.
int32_t summedRow(int32_t a, int32_t b, int32_t c, const int32_t* v, int32_t translation)
{
    const int64_t sum =
        static_cast<int64_t>(a) * v[0] + static_cast<int64_t>(b) * v[1] + static_cast<int64_t>(c) * v[2];
    // Shifting once keeps what a shift per product loses: coefficients of 0x8000 on x = 1 and y =
    // 1 give 1 here and 0 in Matrix3x3::transformXYZ. Positions from the indexed entry can
    // therefore differ from the other draws in their last bits.
    return add(static_cast<int32_t>(static_cast<uint64_t>(sum >> 16)), translation);
}

// The transform of the indexed entry: words 0-2 to words 4-6 without a rounding per product;
// word 7 := 1.0 when unitW, else -z. Word 3 is left as fetched.
void transformIndexed(const Matrix3D& m, int32_t* v)
{
    const Matrix3x3& l = m.linear;
    v[4] = summedRow(l.m00, l.m01, l.m02, v, m.t.x);
    v[5] = summedRow(l.m10, l.m11, l.m12, v, m.t.y);
    v[6] = summedRow(l.m20, l.m21, l.m22, v, m.t.z);
    v[7] = m.unitW != 0 ? Fixed_One : sub(0, v[6]);
}

void vertexStage(RasterContext& context, int32_t* v, int32_t number)
{
    if (VertexStageFn stage = vertexStageRoutines().get(context.myVertexStage)) {
        stage(&context, v, number);
    }
}

// Transforms, hands to the vertex stage and lists the given records, then the polygon stage.
void emitPolygon(RasterContext& context, int32_t* const* records, const int32_t* numbers, int32_t count)
{
    PolygonList& list = context.myVertexPtrs[MainList];
    for (int32_t j = 0; j < count; ++j) {
        // Strips pass the same record several times. That works because the transform reads words
        // 0 to 2 and does not write them, so repeating it gives the same point; the vertex stage
        // then runs again with the record's number.
        transform3D(context, records[j]);
        vertexStage(context, records[j], numbers[j]);
        list.vertices[j] = addressOf(records[j]);
    }
    list.count = count;
    callPolygonStage(context, &list);
}

int32_t* begin3D(RasterContext& context, int32_t records)
{
    int32_t* out = reserveVertices(context, records);
    if (out != nullptr) {
        // Stages are selected only once the records are there, so a failed reservation leaves the
        // context's stages as they were.
        setWholePolygons(context, 0);
        select3DStages(context);
    }
    return out;
}

}  // namespace

void drawLines(RasterContext& context, int32_t first, int32_t count, LineRoutine lineRoutine, int32_t flipY)
{
    int32_t* records = reserveVertices(context, count < 2 ? 2 : count);
    LineSetup setup;
    if (records == nullptr || lineRoutine == nullptr || !prepareLines(context, setup)) {
        return;
    }
    // One pair of records serves all the lines: the clip moves the ends in place, and the next
    // pair is fetched into the same records.
    int32_t* a = records;
    int32_t* b = records + vertexRecordWords(context);
    for (int32_t v = first; v < first + count; v += 2) {
        context.myPositions.fetchWithContext(context, a, v);
        context.myPositions.fetchWithContext(context, b, v + 1);
        transform2D(context, a, flipY);
        transform2D(context, b, flipY);
        drawLinePair(context, a, b, setup, lineRoutine, false);
    }
}

void drawLines3D(RasterContext& context, int32_t lineCount, LineRoutine lineRoutine)
{
    int32_t* records = reserveVertices(context, lineCount < 1 ? 2 : 2 * lineCount);
    LineSetup setup;
    if (records == nullptr || lineRoutine == nullptr || !prepareLines(context, setup)) {
        return;
    }
    int32_t* a = records;
    int32_t* b = records + vertexRecordWords(context);
    for (int32_t i = 0; i < lineCount; ++i) {
        context.myPositions.fetchWithContext(context, a, 2 * i);
        context.myPositions.fetchWithContext(context, b, 2 * i + 1);
        transform3D(context, a);
        transform3D(context, b);
        drawLinePair(context, a, b, setup, lineRoutine, true);
    }
}

void drawIndexedPolygons(RasterContext& context, int32_t verticesPerPolygon, int32_t vertexCount, int32_t polygonCount)
{
    const SpanDrawScope draw(context);
    if (verticesPerPolygon < 1 || verticesPerPolygon > PolygonList_Capacity || vertexCount < 0) {
        return;
    }
    int32_t* records = begin3D(context, vertexCount);
    if (records == nullptr) {
        return;
    }
    const int32_t stride = vertexRecordWords(context);
    const Matrix3D& m = context.myModelView.top();
    for (int32_t i = 0; i < vertexCount; ++i) {
        int32_t* v = records + i * stride;
        context.myPositions.fetchWithContext(context, v, i);
        transformIndexed(m, v);
        context.outcodes3D(v);
    }
    PolygonList& list = context.myVertexPtrs[MainList];
    for (int32_t p = 0; p < polygonCount; ++p) {
        bool inRange = true;
        for (int32_t j = 0; j < verticesPerPolygon; ++j) {
            const int32_t position = p * verticesPerPolygon + j;
            const int32_t n = context.myIndexArray.index(position);
            // An index out of range skips this polygon only; the next ones are still drawn.
            if (n < 0 || n >= vertexCount) {
                inRange = false;
                break;
            }
            int32_t* v = records + n * stride;
            // Runs for each use of a shared record, not once per vertex: it is given the place in
            // the index array, and mapVerticesPerspective may have scaled the record's attributes
            // for an earlier polygon.
            vertexStage(context, v, position);
            list.vertices[j] = addressOf(v);
        }
        if (inRange) {
            list.count = verticesPerPolygon;
            callPolygonStage(context, &list);
        }
    }
}

void drawTriangleStrip(RasterContext& context, int32_t vertexCount)
{
    const SpanDrawScope draw(context);
    if (vertexCount < 3) {
        return;
    }
    int32_t* records = begin3D(context, vertexCount);
    if (records == nullptr) {
        return;
    }
    const int32_t stride = vertexRecordWords(context);
    auto fetch = [&](int32_t v) {
        int32_t* r = records + v * stride;
        context.myPositions.fetchWithContext(context, r, v);
        return r;
    };
    int32_t* kept[3] = {nullptr, nullptr, nullptr};
    int32_t numbers[3] = {0, 0, 0};
    int32_t v = 0;
    while (v < vertexCount) {
        int32_t* r = fetch(v);
        // A negative w in the fetched position starts a new strip or fan. It is tested before
        // emitPolygon, whose transform sets word 3 to 1.0.
        if (kept[0] == nullptr || r[3] < 0) {
            // A new first triangle: this vertex and the next two.
            if (v + 2 >= vertexCount) {
                break;
            }
            kept[0] = r;
            kept[1] = fetch(v + 1);
            kept[2] = fetch(v + 2);
            numbers[0] = v;
            numbers[1] = v + 1;
            numbers[2] = v + 2;
            v += 3;
        } else {
            // A strip drops its oldest vertex, while a fan keeps its first. Vertices 0 to 4 give
            // (0, 1, 2), (1, 2, 3), (2, 3, 4) as a strip and (0, 1, 2), (0, 2, 3), (0, 3, 4) as a
            // fan.
            if (context.myStripIsFan == 0) {
                kept[0] = kept[1];
                numbers[0] = numbers[1];
            }
            kept[1] = kept[2];
            numbers[1] = numbers[2];
            kept[2] = r;
            numbers[2] = v;
            ++v;
        }
        emitPolygon(context, kept, numbers, 3);
    }
}

void drawQuadStrip(RasterContext& context, int32_t vertexCount)
{
    const SpanDrawScope draw(context);
    if (vertexCount < 4) {
        return;
    }
    int32_t* records = begin3D(context, vertexCount);
    if (records == nullptr) {
        return;
    }
    const int32_t stride = vertexRecordWords(context);
    auto fetch = [&](int32_t v) {
        int32_t* r = records + v * stride;
        context.myPositions.fetchWithContext(context, r, v);
        return r;
    };
    int32_t previous = -1;  // first of the last quad's two newest vertices
    int32_t v = 0;
    // After the first four, vertices are taken in pairs, so an odd one at the end is left out.
    while (v + 1 < vertexCount) {
        int32_t* r = fetch(v);
        if (previous < 0 || r[3] < 0) {
            if (v + 3 >= vertexCount) {
                break;
            }
            // The last two are swapped so that the corners run round the quad and its edges do not
            // cross. Six vertices give (0, 1, 3, 2) and then (2, 3, 5, 4).
            int32_t* quad[4] = {r, fetch(v + 1), fetch(v + 3), fetch(v + 2)};
            const int32_t numbers[4] = {v, v + 1, v + 3, v + 2};
            emitPolygon(context, quad, numbers, 4);
            previous = v + 2;
            v += 4;
        } else {
            int32_t* quad[4] = {records + previous * stride, records + (previous + 1) * stride, fetch(v + 1), r};
            const int32_t numbers[4] = {previous, previous + 1, v + 1, v};
            emitPolygon(context, quad, numbers, 4);
            previous = v;
            v += 2;
        }
    }
}

void transformVertices(RasterContext& context, int32_t* records, int32_t n)
{
    // These records also carry mySpanExtraCount words, so their stride differs from
    // vertexRecordWords unless that count is 0.
    const int32_t stride = 14 + context.mySpanAttrCount + context.mySpanExtraCount;
    const Matrix3D& m = context.myModelView.top();
    for (int32_t i = 0; i < (n < 1 ? 1 : n); ++i) {
        int32_t* v = records + i * stride;
        m.transformVertex(v, m.unitW);
        context.outcodes3D(v);
    }
}

void drawPolygons(RasterContext& context, int32_t verticesPerPolygon, int32_t vertexCount, int32_t polygonCount)
{
    const SpanDrawScope draw(context);
    if (verticesPerPolygon < 1 || verticesPerPolygon > PolygonList_Capacity || vertexCount < 0) {
        return;
    }
    int32_t* records = begin3D(context, vertexCount);
    if (records == nullptr) {
        return;
    }
    const int32_t stride = vertexRecordWords(context);
    // Asking for more polygons than the vertices can fill lowers the count: 10 vertices at 4 each
    // give 2 polygons, and the last 2 vertices go unused.
    if (static_cast<int64_t>(polygonCount) * verticesPerPolygon > vertexCount) {
        polygonCount = vertexCount / verticesPerPolygon;
    }
    for (int32_t p = 0; p < polygonCount; ++p) {
        int32_t* polygon[PolygonList_Capacity];
        int32_t numbers[PolygonList_Capacity];
        for (int32_t j = 0; j < verticesPerPolygon; ++j) {
            numbers[j] = p * verticesPerPolygon + j;
            polygon[j] = records + numbers[j] * stride;
            context.myPositions.fetchWithContext(context, polygon[j], numbers[j]);
        }
        emitPolygon(context, polygon, numbers, verticesPerPolygon);
    }
}
