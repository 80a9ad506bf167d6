// Rect16: the engine's shared rectangle of four signed 16-bit values x, y, w, h, in that order,
// and the routines that clip, join and move such rectangles.
//
// The record's layout is relied on: four int16 fields and nothing else. Values given as int are
// truncated to 16 bits where they enter the record. Sums of a position and a size are taken in int
// (so they do not wrap before comparing) and stored back truncated.
#pragma once

#include <cstdint>

// Clips the span (start, length) to the span (clipStart, clipLength): where they overlap the span
// becomes the overlap; where clipping would turn the sign of the length, or they do not overlap,
// the length becomes 0 and (when they do not overlap) the start stays.
void intersectSpan16(int16_t clipStart, int16_t clipLength, int16_t* start, int16_t* length);

struct Rect16 {
    int16_t x;
    int16_t y;
    int16_t w;
    int16_t h;

    Rect16() : x(0), y(0), w(0), h(0) {}
    Rect16(int32_t x0, int32_t y0, int32_t w0, int32_t h0)
        : x(static_cast<int16_t>(x0)), y(static_cast<int16_t>(y0)), w(static_cast<int16_t>(w0)),
          h(static_cast<int16_t>(h0))
    {}

    void clear() { x = y = w = h = 0; }
    void assign(const Rect16& other) { *this = other; }

    // x and width first, then y and height, each through intersectSpan16.
    void clipTo(const Rect16& limit);
    bool intersects(const Rect16& other) const;  // touching edges count
    bool contains(const Rect16& other) const;
    void unite(const Rect16& other);
    // Moves this rectangle, keeping its size, to lie inside other inset by margin; right and bottom
    // edges first, then left and top, so left and top win when it does not fit.
    void keepInside(const Rect16& other, int32_t margin);
    void cutAway(const Rect16& other);

    bool operator==(const Rect16& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
    bool operator!=(const Rect16& o) const { return !(*this == o); }
};

static_assert(sizeof(Rect16) == 8, "Rect16 is four int16 values");

// Free form of Rect16::clipTo.
void clipTo(Rect16* rect, const Rect16& limit);
