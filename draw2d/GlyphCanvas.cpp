#include "draw2d/GlyphCanvas.h"

namespace {
GlyphCanvas* theCanvas = nullptr;
}

GlyphCanvas::~GlyphCanvas() = default;

GlyphCanvas* glyphCanvas()
{
    return theCanvas;
}

GlyphCanvas* setGlyphCanvas(GlyphCanvas* canvas)
{
    GlyphCanvas* previous = theCanvas;
    theCanvas = canvas;
    return previous;
}
