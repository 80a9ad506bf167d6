/*
 * Sends glyph drawing to an installed canvas or, without one, to a stateless adapter over the
 * registered graphics context. The adapter looks the context up on each call and stores no pointer
 * to it, so it follows the context as that is registered or removed.
 */
#include "draw2d/GlyphCanvas.h"

#include "draw2d/GraphicsContext.h"
#include "surface/Surface.h"

namespace {

// Glyph images are surfaces (the payloads of surface resources).
Surface* asSurface(Object* image) { return surfaceFromObject(image); }

class GraphicsContextCanvas : public GlyphCanvas {
public:
    void pushMatrix() override
    {
        if (GraphicsContext* gc = findGraphicsContext())
            gc->pushMatrix();
    }
    void translate(int32_t x, int32_t y) override
    {
        if (GraphicsContext* gc = findGraphicsContext())
            gc->translate(x, y);
    }
    void drawImage(Object* image, int32_t flip, const Rect16* source) override
    {
        GraphicsContext* gc = findGraphicsContext();
        Surface* surface = asSurface(image);
        if (gc && surface)
            gc->drawImage(surface, flip, source);
    }
    void popMatrix() override
    {
        if (GraphicsContext* gc = findGraphicsContext())
            gc->popMatrix();
    }
    // The four steps of a glyph on one look-up of the context.
    void drawGlyph(Object* image, int32_t x, int32_t y, const Rect16* source) override
    {
        // With one look-up, the push and the pop are sure to reach the same context.
        GraphicsContext* gc = findGraphicsContext();
        if (!gc)
            return;
        gc->pushMatrix();
        gc->translate(x, y);
        // Without a surface only the image is skipped; the push above still gets its pop.
        if (Surface* surface = asSurface(image))
            gc->drawImage(surface, 0, source);
        gc->popMatrix();
    }
    bool imageSize(Object* image, int32_t* width, int32_t* height) override
    {
        Surface* surface = asSurface(image);
        uint32_t w = 0;
        uint32_t h = 0;
        // A size above 0x7FFFFFFF would turn negative in the signed results. On failure both
        // outputs stay unwritten.
        if (!surface || !surface->size(&w, &h) || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu)
            return false;
        *width = static_cast<int32_t>(w);
        *height = static_cast<int32_t>(h);
        return true;
    }
};

GlyphCanvas* theCanvas = nullptr;
GraphicsContextCanvas theContextCanvas;

}  // namespace

GlyphCanvas::~GlyphCanvas() = default;

void GlyphCanvas::drawGlyph(Object* image, int32_t x, int32_t y, const Rect16* source)
{
    pushMatrix();
    translate(x, y);
    drawImage(image, 0, source);
    popMatrix();
}

GlyphCanvas* glyphCanvas()
{
    // An installed canvas wins even when no context is registered.
    if (theCanvas)
        return theCanvas;
    return findGraphicsContext() ? &theContextCanvas : nullptr;
}

GlyphCanvas* setGlyphCanvas(GlyphCanvas* canvas)
{
    GlyphCanvas* previous = theCanvas;
    // Only the pointer is kept, so a canvas must be replaced here before it is destroyed.
    theCanvas = canvas;
    return previous;
}
