// Font: a value handle on one of the font service's faces, and the text drawing the game uses.
//
// The handle copies a face pointer and owns nothing; the face lives until the font service
// releases it. A handle without a face (no font service, or an unknown id) measures 0 and draws
// nothing. Text is drawn through the glyph canvas in its current state; the Graphics argument of
// the draw routines is the game's drawing target and is not read here. Anchors place the text's
// box: its width is the measured width, its height the line height (not the glyph height).
#pragma once

#include "core/resources/ValueString.h"
#include "draw2d/Image.h"

#include <cstdint>

class FontFace;
struct Graphics;

class Font {
public:
    // The face of font id 0 or 1 from the registered font service.
    explicit Font(int32_t fontId);
    // A handle on a given face (not owned).
    explicit Font(FontFace* face) : myFace(face) {}
    ~Font() {}

    FontFace* face() const { return myFace; }
    int32_t lineHeight() const;
    int32_t stringWidth(const ValueString& text) const;
    int32_t wideStringWidth(const char16_t* text) const;
    int32_t charWidth(char16_t ch) const;

    void drawString(Graphics& graphics, const ValueString& text, int32_t x, int32_t y) const;
    void drawWideString(Graphics& graphics, const char16_t* text, int32_t x, int32_t y) const;
    void drawStringAnchored(Graphics& graphics, const ValueString& text, int32_t x, int32_t y, int32_t anchor) const;
    void drawTextAnchored(Graphics& graphics, const char16_t* text, int32_t x, int32_t y, int32_t anchor) const;

private:
    FontFace* myFace;  // not owned
};

// Moves (x, y) from the anchor point to the top-left of a box of that width and height.
void anchorTopLeft(int32_t width, int32_t height, int32_t anchor, int32_t* x, int32_t* y);
// The width of the text in font id 0 or 1.
int32_t fontStringWidth(int32_t fontId, const ValueString& text);
