// GlyphCanvas: the drawing operations that fonts need of the graphics context.
//
// A font draws each glyph as pushMatrix, translate (16.16), drawImage of a source rectangle of
// its glyph image, popMatrix, in the canvas's current state (colour, clip, matrix). Unless another
// canvas is set, fonts draw on the registered graphics context; with neither, text draws nothing.
// imageSize lets a font keep glyph rectangles inside its image: an image whose size the canvas
// cannot tell is not drawn from.
#pragma once

#include "core/base/Rect16.h"

#include <cstdint>

class Object;

class GlyphCanvas {
public:
    virtual ~GlyphCanvas();

    virtual void pushMatrix() = 0;
    virtual void translate(int32_t x, int32_t y) = 0;
    // image is the payload of an image resource (a surface); flip as the graphics context's.
    virtual void drawImage(Object* image, int32_t flip, const Rect16* source) = 0;
    virtual void popMatrix() = 0;
    virtual bool imageSize(Object* image, int32_t* width, int32_t* height) = 0;
    // One glyph: pushMatrix, translate (16.16), drawImage without a flip, popMatrix. A canvas may
    // do the four at once.
    virtual void drawGlyph(Object* image, int32_t x, int32_t y, const Rect16* source);
};

// The canvas set, else one over the registered graphics context, else null. Not owned.
GlyphCanvas* glyphCanvas();
// Returns the canvas that was set before.
GlyphCanvas* setGlyphCanvas(GlyphCanvas* canvas);
