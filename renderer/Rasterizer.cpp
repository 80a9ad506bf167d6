/*
 * Fills and outlines polygons whose vertices are word arrays behind 32-bit addresses: 16.16 x in
 * word 9, y in word 10, attributes from word 14. Both fill paths start at the top vertex and let
 * walkChains descend the two sides, calling back to prepare an edge or draw a row, and callSpan
 * runs the span routine. Both keep running values in the same context arrays, so polygons cannot
 * be interleaved. Outlines become lines drawn by the texture store.
 */
#include "renderer/Rasterizer.h"

#include "core/math/Fixed.h"
#include "renderer/SpanInterpreter.h"

namespace {

constexpr int32_t One = 0x10000;
constexpr int32_t TableSize = 4096;

// Unsigned arithmetic wraps where signed overflow would be undefined, so an intermediate may leave
// the range as long as the final sum fits.
int32_t add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

int32_t sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

int32_t mul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }

const int32_t* vertexAt(Addr32 address) { return address.as<const int32_t>(); }

int32_t absValue(int32_t v) { return v < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v; }

// g with slope(q) = fixedMul30(g, dq) = dq / dy per row; dy is at least 1.0.
int32_t edgeGradient(const RasterContext& context, int32_t dy)
{
    if (dy < One) {
        dy = One;
    }
    int32_t n = 0;
    int64_t v = dy;
    // Counts the doublings n that bring myRecipLimit up to dy. The limit must be positive or the
    // loop would not end.
    for (int64_t c = context.myRecipLimit; c < v; c *= 2) {
        ++n;
    }
    // Divides dy by 2^n, rounded to nearest, as the table index. With a limit of 4096, dy = 1.5
    // (98304) gives n = 5 and k = (6144 + 1) >> 1 = 3072; dy = 2.0 gives 4096, which is clamped to
    // 4095.
    const int64_t k = n == 0 ? v : ((v >> (n - 1)) + 1) >> 1;
    const int32_t r = context.myRecip.as<const int32_t>()[k < TableSize ? k : TableSize - 1];
    // Undoes the scaling of the index. Above 16 the shift count would be negative, so the gradient
    // becomes 0.
    return n > 16 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(r) << (16 - n));
}

// An edge ending at y = 2.5 (0x28000) gives 3, so row 2, centred on 2.5, is still covered; one
// ending at 2.25 gives 2 and stops before it.
int32_t endRow(int32_t y) { return add(y, 0x8000) >> 16; }

int32_t firstRow(int32_t y) { return add(y, 0x7FFF) >> 16; }

// The top vertex: the first in list order with the smallest y (word 10).
int32_t topVertex(const PolygonList& list)
{
    int32_t top = 0;
    for (int32_t i = 1; i < list.count; ++i) {
        if (vertexAt(list.vertices[i])[10] < vertexAt(list.vertices[top])[10]) {
            top = i;
        }
    }
    return top;
}

// One chain of edges, left (towards lower list indices) or right.
struct Chain {
    int32_t index;
    int32_t end;
    int32_t step;  // -1 or +1 in list order
};

// Walks the edges of a list row by row: setUp(chain side, P, Q, k) prepares an edge, row(k)
// draws a row and advances. Shared by the edge walker and the plane-equation rasteriser.
template <typename SetUp, typename Row>
void walkChains(const RasterContext& context, const PolygonList& list, int32_t top, int32_t k, SetUp setUp, Row row)
{
    (void)context;
    const int32_t count = list.count;
    // Ending both chains before the first row makes them ask for an edge at once. A side still
    // without one keeps end < k, so no row is drawn with it.
    Chain chains[2] = {{top, k - 1, -1}, {top, k - 1, +1}};
    int32_t edgesLeft = count;
    for (;;) {
        for (int32_t side = 0; side < 2; ++side) {
            Chain& c = chains[side];
            // Edges ending at or before row k are prepared and then replaced by the next one. The
            // count shared by both sides keeps any edge from being used twice.
            while (c.end <= k && edgesLeft > 0) {
                const int32_t next = (c.index + c.step + count) % count;
                const int32_t* p = vertexAt(list.vertices[c.index]);
                const int32_t* q = vertexAt(list.vertices[next]);
                setUp(side, p, q, k);
                --edgesLeft;
                c.index = next;
                c.end = endRow(q[10]);
            }
        }
        while (k < chains[0].end && k < chains[1].end) {
            row(k);
            ++k;
        }
        if (edgesLeft == 0) {
            break;
        }
    }
}

bool inClipRows(const RasterContext& context, int32_t k) { return k >= context.myClipY0 && k < context.myClipY1; }

void setRowAddresses(RasterContext& context, int32_t k)
{
    context.myColorRow =
        Addr32::fromValue(context.myColorBase.value() + static_cast<uint32_t>(mul(k, context.myColorPitch)));
    context.myDepthRow =
        Addr32::fromValue(context.myDepthBase.value() + static_cast<uint32_t>(mul(k, context.myDepthPitch)));
}

void advanceRowAddresses(RasterContext& context)
{
    context.myColorRow = context.myColorRow.offset(context.myColorPitch);
    context.myDepthRow = context.myDepthRow.offset(context.myDepthPitch);
}

}  // namespace

void callSpan(RasterContext& context, int32_t a, int32_t b)
{
    // a and b pass through untouched: addresses of two edge records from walkEdges, 16.16 x
    // positions from rasteriseTriangle. A native code without a routine draws nothing; the
    // interpreter is not tried.
    if (context.mySpanNative == 1) {
        if (NativeSpanFn span = nativeSpanRoutines().get(context.mySpanCode)) {
            span(&context, a, b);
        }
        return;
    }
    interpretSpanRoutine(&context, context.mySpanCode, Addr32::fromPointer(&context).value(), static_cast<uint32_t>(a),
                         static_cast<uint32_t>(b));
}

void walkEdges(RasterContext* context, PolygonList* list)
{
    const SpanDrawScope draw(*context);
    RasterContext& c = *context;
    if (list->count < 3 || list->count > PolygonList_Capacity) {
        return;
    }
    // Six is the most that fits: attributes start at word 14 of a 20-word record.
    const int32_t attributes = c.mySpanAttrCount < 6 ? (c.mySpanAttrCount < 0 ? 0 : c.mySpanAttrCount) : 6;
    const int32_t top = topVertex(*list);
    const int32_t k0 = firstRow(vertexAt(list->vertices[top])[10]);
    setRowAddresses(c, k0);
    // Both edge records lie in myAttrRow and use the vertex layout. The gradient arrays hold the
    // per-row steps here, myAttrDx for side 0 and myAttrDy for side 1.
    int32_t* records[2] = {c.myAttrRow, c.myAttrRow + 20};
    int32_t* steps[2] = {c.myAttrDx, c.myAttrDy};
    auto setUp = [&](int32_t side, const int32_t* p, const int32_t* q, int32_t k) {
        const int32_t g = edgeGradient(c, sub(q[10], p[10]));
        // Distance from the edge's start down to the centre of row k: with p at y = 1.25 and k = 1
        // it is 1.5 - 1.25 = 0.25.
        const int32_t o = sub(add(static_cast<int32_t>(static_cast<uint32_t>(k) << 16), 0x8000), p[10]);
        int32_t* r = records[side];
        int32_t* d = steps[side];
        d[9] = fixedMul30(g, sub(q[9], p[9]));
        r[9] = add(p[9], fixedMul16(o, d[9]));
        for (int32_t a = 0; a < attributes; ++a) {
            d[14 + a] = fixedMul30(g, sub(q[14 + a], p[14 + a]));
            r[14 + a] = add(p[14 + a], fixedMul16(o, d[14 + a]));
        }
    };
    auto row = [&](int32_t k) {
        if (inClipRows(c, k)) {
            // Ordering by x in each row makes either winding work, and edges that cross too.
            const bool leftFirst = records[0][9] <= records[1][9];
            const uint32_t l = Addr32::fromPointer(records[leftFirst ? 0 : 1]).value();
            const uint32_t r = Addr32::fromPointer(records[leftFirst ? 1 : 0]).value();
            callSpan(c, static_cast<int32_t>(l), static_cast<int32_t>(r));
        }
        // Runs for clipped rows too; skipping it would leave addresses and edge values behind k.
        advanceRowAddresses(c);
        for (int32_t side = 0; side < 2; ++side) {
            for (int32_t a = 0; a < attributes; ++a) {
                records[side][14 + a] = add(records[side][14 + a], steps[side][14 + a]);
            }
            records[side][9] = add(records[side][9], steps[side][9]);
        }
    };
    walkChains(c, *list, top, k0, setUp, row);
}

void rasterisePlanes(RasterContext* context, PolygonList* list)
{
    const SpanDrawScope draw(*context);
    if (list->count < 3 || list->count > PolygonList_Capacity) {
        return;
    }
    // With myWholePolygons set, rasteriseTriangle takes its planes from the first three vertices
    // but walks the edges of the full list.
    if (context->myWholePolygons != 0 || list->count == 3) {
        rasteriseTriangle(context, list);
        return;
    }
    PolygonList triangle{};
    triangle.count = 3;
    triangle.vertices[0] = list->vertices[0];
    // Splits the polygon into a fan around vertex 0: five vertices give (0,1,2), (0,2,3) and
    // (0,3,4), all in list order.
    for (int32_t i = 1; i + 1 < list->count; ++i) {
        triangle.vertices[1] = list->vertices[i];
        triangle.vertices[2] = list->vertices[i + 1];
        rasteriseTriangle(context, &triangle);
    }
}

void rasteriseTriangle(RasterContext* context, PolygonList* list)
{
    const SpanDrawScope draw(*context);
    RasterContext& c = *context;
    if (list->count < 3 || list->count > PolygonList_Capacity) {
        return;
    }
    const int32_t* v0 = vertexAt(list->vertices[0]);
    const int32_t* v1 = vertexAt(list->vertices[1]);
    const int32_t* v2 = vertexAt(list->vertices[2]);
    const int32_t x0 = v0[9], y0 = v0[10];
    const int32_t dx1 = sub(v1[9], x0), dy1 = sub(v1[10], y0);
    const int32_t dx2 = sub(v2[9], x0), dy2 = sub(v2[10], y0);
    const int32_t f = fixedMul24(dx1, dy2);
    const int32_t g = fixedMul24(dx2, dy1);
    // No area means no plane, and the reciprocal below needs a non-zero value.
    if (f == g) {
        return;
    }
    const int32_t area = sub(f, g);
    const int32_t orientation = area > 0 ? 1 : 0;
    if (c.myCullEnabled == 1 && c.myCullFace == orientation) {
        return;
    }

    int32_t r = 0, shift = 0;
    c.reciprocal(absValue(area), r, shift);
    const int32_t attributes = c.mySpanAttrCount < 0 ? 0 : (c.mySpanAttrCount > 20 ? 20 : c.mySpanAttrCount);
    for (int32_t a = 0; a < attributes; ++a) {
        const int32_t da1 = sub(v1[14 + a], v0[14 + a]);
        const int32_t da2 = sub(v2[14 + a], v0[14 + a]);
        // Solves for the gradients by Cramer's rule. In whole units, vertices (0,0), (4,0), (0,4)
        // with values 0, 8, 4 have area 16, so ddx = (8*4 - 4*0) / 16 = 2 and ddy = (4*4 - 8*0) /
        // 16 = 1. The reciprocal is of the area's magnitude, hence the negation below.
        int32_t ddx = fixedMulShift(sub(fixedMul24(da1, dy2), fixedMul24(da2, dy1)), r, shift);
        int32_t ddy = fixedMulShift(sub(fixedMul24(da2, dx1), fixedMul24(da1, dx2)), r, shift);
        if (area < 0) {
            ddx = sub(0, ddx);
            ddy = sub(0, ddy);
        }
        c.myAttrDx[a] = ddx;
        c.myAttrDy[a] = ddy;
        c.myAttrRow[a] = sub(sub(v0[14 + a], fixedMul16(ddx, x0)), fixedMul16(ddy, y0));
    }

    const int32_t d = c.mySpanPerspAttr;
    for (int32_t l = 0; l < attributes; ++l) {
        if (l == d) {
            continue;
        }
        if (c.myPerspective != 0 && d >= 0 && d < attributes) {
            // For the quotient of attributes l and d, the numerator of the x derivative depends on
            // the row alone: myPerspB holds it at the centre of row 0, myPerspA its change per
            // row. myPerspC is the y numerator at the centre of column 0 and depends on the column
            // alone, so rows leave it untouched. This needs myAttrRow still at the origin, before
            // the move to k0.
            const int32_t pa = sub(fixedMul16(c.myAttrDx[l], c.myAttrDy[d]), fixedMul16(c.myAttrDy[l], c.myAttrDx[d]));
            c.myPerspA[l] = pa;
            c.myPerspB[l] =
                sub(add(pa >> 1, fixedMul16(c.myAttrDx[l], c.myAttrRow[d])), fixedMul16(c.myAttrRow[l], c.myAttrDx[d]));
            c.myPerspC[l] =
                sub(sub(fixedMul16(c.myAttrDy[l], c.myAttrRow[d]), pa >> 1), fixedMul16(c.myAttrRow[l], c.myAttrDy[d]));
        } else {
            const int32_t ax = absValue(c.myAttrDx[l]), ay = absValue(c.myAttrDy[l]);
            c.myPerspA[l] = RasterContext::levelOfDetail(ax > ay ? ax : ay);
        }
    }

    const int32_t top = topVertex(*list);
    const int32_t k0 = firstRow(vertexAt(list->vertices[top])[10]);
    setRowAddresses(c, k0);
    // Entries past the attributes are not computed here, just stepped from what the context holds.
    int32_t stepped = attributes + (c.mySpanExtraCount > 0 ? c.mySpanExtraCount : 0);
    if (stepped > 20) {
        stepped = 20;
    }
    for (int32_t l = 0; l < stepped; ++l) {
        // Moves from the origin to the centre of pixel (0, k0): ddx = 2, ddy = 1, origin value 0
        // and k0 = 3 give 3 + 1.5 = 4.5.
        c.myAttrRow[l] = add(c.myAttrRow[l], add(mul(k0, c.myAttrDy[l]), add(c.myAttrDy[l], c.myAttrDx[l]) >> 1));
    }
    const bool perspective = c.myPerspective != 0;
    if (perspective) {
        for (int32_t l = 0; l < attributes; ++l) {
            if (l != d) {
                c.myPerspB[l] = add(c.myPerspB[l], mul(k0, c.myPerspA[l]));
            }
        }
    }

    int32_t x[2] = {0, 0};
    int32_t slope[2] = {0, 0};
    auto setUp = [&](int32_t side, const int32_t* p, const int32_t* q, int32_t k) {
        const int32_t grad = edgeGradient(c, sub(q[10], p[10]));
        slope[side] = fixedMul30(grad, sub(q[9], p[9]));
        const int32_t o = sub(add(static_cast<int32_t>(static_cast<uint32_t>(k) << 16), 0x8000), p[10]);
        x[side] = add(p[9], fixedMul16(o, slope[side]));
    };
    auto row = [&](int32_t k) {
        if (inClipRows(c, k)) {
            const int32_t lo = x[0] < x[1] ? x[0] : x[1];
            const int32_t hi = x[0] < x[1] ? x[1] : x[0];
            callSpan(c, lo, hi);
        }
        advanceRowAddresses(c);
        for (int32_t l = 0; l < stepped; ++l) {
            c.myAttrRow[l] = add(c.myAttrRow[l], c.myAttrDy[l]);
        }
        if (perspective) {
            for (int32_t l = 0; l < attributes; ++l) {
                if (l != d) {
                    c.myPerspB[l] = add(c.myPerspB[l], c.myPerspA[l]);
                }
            }
        }
        x[0] = add(x[0], slope[0]);
        x[1] = add(x[1], slope[1]);
    };
    walkChains(c, *list, top, k0, setUp, row);
}

void drawOutline(RasterContext* context, PolygonList* list, int32_t alpha, int32_t red, int32_t green, int32_t blue)
{
    TextureStore* store = context->textures();
    if (store == nullptr || list->count <= 0 || list->count > PolygonList_Capacity || context->myColorSlot < 0) {
        return;
    }
    // Starting from the last vertex makes the first line close the polygon.
    const int32_t* previous = vertexAt(list->vertices[list->count - 1]);
    for (int32_t i = 0; i < list->count; ++i) {
        const int32_t* current = vertexAt(list->vertices[i]);
        store->drawLine(context->myColorSlot, static_cast<int16_t>(previous[9] >> 16),
                        static_cast<int16_t>(previous[10] >> 16), static_cast<int16_t>(current[9] >> 16),
                        static_cast<int16_t>(current[10] >> 16), alpha, red, green, blue);
        previous = current;
    }
}

void drawWireframe(RasterContext* context, PolygonList* list) { drawOutline(context, list, 255, 255, 255, 255); }
