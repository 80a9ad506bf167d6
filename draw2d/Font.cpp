/*
 * Forwards text measuring and drawing to a font face, and turns an anchor point into the top-left
 * corner the face draws from. The face is looked up once, when the handle is built; later calls do
 * not look again. The draw routines all end in drawTextAnchored.
 */
#include "draw2d/Font.h"

#include "draw2d/FontFace.h"
#include "draw2d/FontService.h"

Font::Font(int32_t fontId) : myFace(nullptr)
{
    if (FontService* service = findFontService())
        myFace = service->font(fontId);
}

int32_t Font::lineHeight() const { return myFace ? myFace->lineHeight() : 0; }

int32_t Font::stringWidth(const ValueString& text) const { return wideStringWidth(text.chars()); }

int32_t Font::wideStringWidth(const char16_t* text) const
{
    return myFace && text ? myFace->measure(text, -1, -1, nullptr) : 0;
}

int32_t Font::charWidth(char16_t ch) const { return myFace ? myFace->charWidth(ch) : 0; }

void Font::drawString(Graphics& graphics, const ValueString& text, int32_t x, int32_t y) const
{
    drawTextAnchored(graphics, text.chars(), x, y, Anchor_TopLeft);
}

void Font::drawWideString(Graphics& graphics, const char16_t* text, int32_t x, int32_t y) const
{
    drawTextAnchored(graphics, text, x, y, Anchor_TopLeft);
}

void Font::drawStringAnchored(Graphics& graphics, const ValueString& text, int32_t x, int32_t y, int32_t anchor) const
{
    drawTextAnchored(graphics, text.chars(), x, y, anchor);
}

void Font::drawTextAnchored(Graphics&, const char16_t* text, int32_t x, int32_t y, int32_t anchor) const
{
    if (!myFace || !text)
        return;
    // The same count of -1 goes to measure and draw, so the box covers the text up to its ending
    // zero. The call moves x and y in place, so it must come before the draw.
    anchorTopLeft(myFace->measure(text, -1, -1, nullptr), myFace->lineHeight(), anchor, &x, &y);
    myFace->draw(text, -1, x, y, -1, -1);
}

// The centre bits are tested first and win over right or bottom. A box 51 wide and 12 high,
// centred both ways on (100, 40), starts at (75, 34).
void anchorTopLeft(int32_t width, int32_t height, int32_t anchor, int32_t* x, int32_t* y)
{
    // Arithmetic shifts: half of an odd size rounds down.
    if (anchor & Anchor_HCenter)
        *x -= width >> 1;
    else if (anchor & Anchor_Right)
        *x -= width;
    if (anchor & Anchor_VCenter)
        *y -= height >> 1;
    else if (anchor & Anchor_Bottom)
        *y -= height;
}

int32_t fontStringWidth(int32_t fontId, const ValueString& text) { return Font(fontId).stringWidth(text); }
