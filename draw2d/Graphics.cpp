/*
 * Turns lines, filled rectangles and frames into two-vertex draws on the graphics context, and
 * repeats a surface over an area. The shape routines of the record and the free functions meet in
 * drawPrimitive2, which sets up the context's state for each draw. The record holds its own clip
 * and colour; setClip also passes the clip on to the context.
 */
#include "draw2d/Graphics.h"

#include "draw2d/GraphicsContext.h"
#include "surface/Surface.h"

namespace {
LogicalScreen* theScreen = nullptr;
}

LogicalScreen::~LogicalScreen() = default;

LogicalScreen* setLogicalScreen(LogicalScreen* screen)
{
    LogicalScreen* previous = theScreen;
    theScreen = screen;
    return previous;
}

void Graphics::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { drawLineColored(x1, y1, x2, y2, color); }

void Graphics::fillRect(int32_t rx, int32_t ry, int32_t rw, int32_t rh) { fillRect16(Rect16(rx, ry, rw, rh), color); }

void Graphics::drawRectOutline(int32_t rx, int32_t ry, int32_t rw, int32_t rh)
{
    // Width 1 and no skip bits give four one-pixel bands, all inside the rectangle.
    drawFrame16(Rect16(rx, ry, rw, rh), color, 1, 0);
}

void Graphics::fill(uint32_t c) { fillRect16(Rect16(x, y, w, h), c); }

void Graphics::resetClip()
{
    const int32_t width = theScreen != nullptr ? theScreen->logicalWidth() : 0;
    const int32_t height = theScreen != nullptr ? theScreen->logicalHeight() : 0;
    setClip(0, 0, width, height);
}

Rect16& Graphics::clipRect(Rect16& out) const
{
    out = Rect16(x, y, w, h);
    return out;
}

void Graphics::setClip(int32_t cx, int32_t cy, int32_t cw, int32_t ch)
{
    // The record is updated even when there is no context, and keeps the full 32-bit values; the
    // context gets them cut to 16 bits by Rect16.
    x = cx;
    y = cy;
    w = cw;
    h = ch;
    if (GraphicsContext* gc = findGraphicsContext()) {
        gc->setClipRect(Rect16(cx, cy, cw, ch));
    }
}

void drawLineColored(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color)
{
    drawPrimitive2(x1, y1, x2, y2, color, DrawMode_Lines);
}

void fillRectCorners(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color)
{
    drawPrimitive2(x1, y1, x2, y2, color, DrawMode_Rects);
}

void fillRect16(const Rect16& r, uint32_t color)
{
    // Position and size become two corners, the second exclusive: x 10 with w 5 passes 10 and 15
    // and covers columns 10 to 14.
    drawPrimitive2(r.x, r.y, r.x + r.w, r.y + r.h, color, DrawMode_Rects);
}

void drawPrimitive2(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color, int32_t mode)
{
    GraphicsContext* gc = findGraphicsContext();
    if (gc == nullptr) {
        return;
    }
    // No line or fill routine exists for a colour-keyed draw.
    gc->pushState(DrawFlag_ColorKey);
    // The push comes before the disable, so that the pop at the end brings back the caller's
    // colour-key setting.
    gc->disable(DrawFlag_ColorKey);
    gc->setColorArgb32(color);
    const int16_t vertices[4] = {static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
                                 static_cast<int16_t>(y2)};
    // Each vertex is two 16-bit values, hence the stride of 4 bytes.
    gc->vertexArray(2, VertexType_Short, 4, vertices);
    gc->drawArrays(mode, 0, 2);
    // The context was given a pointer to the local array, so it is cleared before that array goes
    // out of scope.
    gc->vertexArray(0, 0, 0, nullptr);
    gc->popState(DrawFlag_ColorKey);
}

void drawFrame16(const Rect16& r, uint32_t color, int32_t b, uint32_t flags)
{
    if ((flags & FrameSkip_Top) == 0) {
        fillRect16(Rect16(r.x, r.y, r.w, b), color);
    }
    if ((flags & FrameSkip_Bottom) == 0) {
        // The band ends on the rectangle's last row: y 10, h 20 and b 2 start it at 28 and fill
        // rows 28 and 29.
        fillRect16(Rect16(r.x, r.y + r.h - b, r.w, b), color);
    }
    if ((flags & FrameSkip_Left) == 0) {
        fillRect16(Rect16(r.x, r.y, b, r.h), color);
    }
    if ((flags & FrameSkip_Right) == 0) {
        fillRect16(Rect16(r.x + r.w - b, r.y, b, r.h), color);
    }
}

void tileImage(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    GraphicsContext* gc = findGraphicsContext();
    if (surface == nullptr || gc == nullptr) {
        return;
    }
    uint32_t tw = 0;
    uint32_t th = 0;
    surface->size(&tw, &th);
    if (tw == 0 || th == 0) {
        return;  // would never advance
    }
    const int32_t stepX = static_cast<int32_t>(tw);
    const int32_t stepY = static_cast<int32_t>(th);
    gc->pushMatrix();
    // The matrix moves by the distance from the previous tile, so it always holds the entry
    // origin plus (x - x0, y - y0).
    int32_t atX = x0;
    int32_t atY = y0;
    for (int32_t y = y0; y < y1; y += stepY) {
        for (int32_t x = x0; x < x1; x += stepX) {
            // With x0 0, x1 100 and a tile 40 wide, the columns start at 0, 40 and 80. The first
            // tile of the next row then moves by -80 across and one tile height down.
            gc->translate((x - atX) * 65536, (y - atY) * 65536);
            atX = x;
            atY = y;
            // The last column in that example is cut to 100 - 80 = 20 pixels.
            const Rect16 tile(0, 0, stepX < x1 - x ? stepX : x1 - x, stepY < y1 - y ? stepY : y1 - y);
            gc->drawImage(surface, DrawFlip_None, &tile);
        }
    }
    gc->popMatrix();
}
