// Graphics: the game's drawing record (a clip rectangle and a current colour) and the routines
// that draw simple shapes through the graphics context.
//
// Shapes become two-vertex vertex arrays drawn by the context with the colour key off; the
// colour they are drawn in stays the context's current colour afterwards. Coordinates are signed
// 32-bit and truncated to 16 bits where they enter a Rect16 or the vertex array; colours are
// A8R8G8B8 words (the game also passes plain 0xRRGGBB, whose alpha matters only while blending or
// the alpha test is on). Every routine draws nothing when there is no graphics context.
#pragma once

#include "core/base/Rect16.h"

#include <cstdint>

class GraphicsContextInterface;
class Surface;

// What resetClip needs of the game: the logical screen size (half the display's).
class LogicalScreen {
public:
    virtual ~LogicalScreen();
    virtual int32_t logicalWidth() const = 0;
    virtual int32_t logicalHeight() const = 0;
};

// Installs the game's logical screen (null: none, resetClip then clips to 0 x 0); returns the
// previous one.
LogicalScreen* setLogicalScreen(LogicalScreen* screen);

struct Graphics {
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
    uint32_t color;

    void setColor(uint32_t c) { color = c; }
    void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void fillRect(int32_t rx, int32_t ry, int32_t rw, int32_t rh);
    void drawRectOutline(int32_t rx, int32_t ry, int32_t rw, int32_t rh);
    // Fills the record's clip with c; the record's colour is not used.
    void fill(uint32_t c);
    void resetClip();
    Rect16& clipRect(Rect16& out) const;
    void setClip(int32_t cx, int32_t cy, int32_t cw, int32_t ch);
};

void drawLineColored(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color);
// The rectangle from (x1, y1) up to but not including (x2, y2).
void fillRectCorners(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color);
void fillRect16(const Rect16& r, uint32_t color);
void drawPrimitive2(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color, int32_t mode);

constexpr uint32_t FrameSkip_Top = 1;
constexpr uint32_t FrameSkip_Bottom = 2;
constexpr uint32_t FrameSkip_Left = 4;
constexpr uint32_t FrameSkip_Right = 8;
// Bands of width b inside r: top, bottom, left, right, each unless its FrameSkip_* bit is set;
// the side bands run the full height.
void drawFrame16(const Rect16& r, uint32_t color, int32_t b, uint32_t flags);

// Repeats the surface from (x0, y0) up to (x1, y1), the first tile at the current origin, the
// last column and row cut to the area. A null surface, or one of width or height 0, draws nothing.
void tileImage(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
