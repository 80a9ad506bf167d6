/*
 * Clips, compares, joins and moves 16-bit rectangles, computing edges in 32-bit integers and
 * truncating results as they are stored. Clipping treats each axis as a separate span.
 */
#include "core/base/Rect16.h"

namespace {

int16_t to16(int32_t v) { return static_cast<int16_t>(v); }

}  // namespace

void intersectSpan16(int16_t clipStart, int16_t clipLength, int16_t* start, int16_t* length)
{
    const int32_t c = clipStart;
    const int32_t d = clipLength;
    int32_t s = *start;
    int32_t n = *length;
    const int32_t m = n;
    // Both comparisons are strict, so spans that only touch do not overlap and get length 0.
    if (c + d > s && c < s + n) {
        // The end is cut before the start moves, since this step needs the old start. Clipping
        // start -3, length 20 to start 0, length 10 first gives length 13, then start 0 and length
        // 10.
        if (s + n > c + d)
            n = c + d - s;
        if (s < c) {
            n -= c - s;
            s = c;
        }
        if ((m > 0 && n < 0) || (m < 0 && n > 0))
            n = 0;
    } else {
        n = 0;
    }
    *start = to16(s);
    *length = to16(n);
}

void Rect16::clipTo(const Rect16& limit)
{
    intersectSpan16(limit.x, limit.w, &x, &w);
    intersectSpan16(limit.y, limit.h, &y, &h);
}

void clipTo(Rect16* rect, const Rect16& limit)
{
    if (rect)
        rect->clipTo(limit);
}

bool Rect16::intersects(const Rect16& o) const
{
    const bool xs = (x >= o.x && x <= o.x + o.w) || (x < o.x && x + w >= o.x);
    const bool ys = (y >= o.y && y <= o.y + o.h) || (y < o.y && y + h >= o.y);
    return xs && ys;
}

bool Rect16::contains(const Rect16& o) const
{
    return o.x >= x && o.y >= y && o.x + o.w <= x + w && o.y + o.h <= y + h;
}

void Rect16::unite(const Rect16& o)
{
    // A rectangle with a zero side counts as empty and adds nothing, wherever it lies; if this one
    // is empty, the other is taken whole.
    if (o.w == 0 || o.h == 0)
        return;
    if (w == 0 || h == 0) {
        *this = o;
        return;
    }
    const int32_t left = x < o.x ? x : o.x;
    const int32_t top = y < o.y ? y : o.y;
    const int32_t right = x + w > o.x + o.w ? x + w : o.x + o.w;
    const int32_t bottom = y + h > o.y + o.h ? y + h : o.y + o.h;
    x = to16(left);
    y = to16(top);
    w = to16(right - left);
    h = to16(bottom - top);
}

void Rect16::keepInside(const Rect16& o, int32_t margin)
{
    int32_t nx = x;
    int32_t ny = y;
    // With limits 0 to 100 and margin 2, right is 98, so a rectangle 10 wide at 95 moves to 88.
    const int32_t right = o.x + o.w - margin;
    const int32_t bottom = o.y + o.h - margin;
    if (nx + w > right)
        nx = right - w;
    if (ny + h > bottom)
        ny = bottom - h;
    if (nx < o.x + margin)
        nx = o.x + margin;
    if (ny < o.y + margin)
        ny = o.y + margin;
    x = to16(nx);
    y = to16(ny);
}

void Rect16::cutAway(const Rect16& o)
{
    if (o.x < x) {
        const int32_t d = x - o.x;
        x = to16(x + d);
        w = to16(w - d);
    } else if (x < o.x) {
        w = to16(w - o.w);
    } else if (o.y < y) {
        const int32_t d = y - o.y;
        y = to16(y + d);
        h = to16(h - d);
    } else if (y < o.y) {
        h = to16(h - o.h);
    }
}
