/*
 * Loads a bitmap font from a byte buffer, then measures and draws text with it. load fills a
 * header, a table of glyphs and a table of specials, which move the pen but draw nothing; until it
 * has run, the font measures 0 and draws nothing. charWidth and draw both ask the specials before
 * the glyphs. measure adds up advances without touching the image, while draw passes rectangles of
 * it to the glyph canvas.
 */
#include "draw2d/FontFace.h"

#include "core/streams/MemoryInputStream.h"
#include "draw2d/GlyphCanvas.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The text must not be null and must end in a zero, which is not counted.
int32_t textLength(const char16_t* text)
{
    int32_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

}  // namespace

FontFace::FontFace() : Object(TypeId_FontFace) {}

FontFace::~FontFace() = default;

// Only code 32 counts as a space; other blanks, such as a no-break space, fall under Other.
int32_t FontFace::charClass(char16_t ch)
{
    switch (ch) {
    case 0: return CharClass_End;
    case 9: return CharClass_Tab;
    case 10: return CharClass_Newline;
    case 32: return CharClass_Space;
    default: return CharClass_Other;
    }
}

BitmapFont::BitmapFont() : myImage(nullptr), myHeader(nullptr), myGlyphs(nullptr), mySpecials(nullptr)
{
    // The base constructor was given TypeId_FontFace, so the more exact id is set here.
    setTypeId(TypeId_BitmapFont);
}

BitmapFont::~BitmapFont() { freeTables(); }

// The pointers are cleared because load also calls this and may return early; a stale pointer
// would then be read or deleted again.
void BitmapFont::freeTables()
{
    delete[] myHeader;
    delete[] myGlyphs;
    delete[] mySpecials;
    myHeader = nullptr;
    myGlyphs = nullptr;
    mySpecials = nullptr;
}

// The byte is signed, so 0xFF reads as -1. The offset is not checked and must lie inside the
// header.
int8_t BitmapFont::headerByte(int32_t offset) const { return myHeader ? static_cast<int8_t>(myHeader[offset]) : 0; }

int16_t BitmapFont::headerCount(int32_t offset) const
{
    if (!myHeader)
        return 0;
    // Low byte first: 0x2C, 0x01 gives 300. The result is signed, so 0xFFFF gives -1, which the
    // callers raise to 0.
    return static_cast<int16_t>(static_cast<uint16_t>(myHeader[offset] | (myHeader[offset + 1] << 8)));
}

// A missing table counts as empty whatever the header says, which keeps findGlyph from reading
// through a null pointer.
int32_t BitmapFont::glyphCount() const { return myGlyphs ? std::max<int32_t>(0, headerCount(8)) : 0; }

int32_t BitmapFont::specialCount() const { return mySpecials ? std::max<int32_t>(0, headerCount(10)) : 0; }

void BitmapFont::load(const uint8_t* bytes, int32_t size)
{
    freeTables();
    if (!bytes || size < 0)
        size = 0;
    myHeader = new (std::nothrow) uint8_t[FontHeaderSize]();
    if (!myHeader)
        return;
    // A resource shorter than its header reads zeros for the rest, as the stream would.
    if (size > 0)
        std::memcpy(myHeader, bytes, static_cast<size_t>(std::min(size, FontHeaderSize)));

    const int32_t g = std::max<int32_t>(0, headerCount(8));
    const int32_t s = std::max<int32_t>(0, headerCount(10));
    if (g > 0)
        myGlyphs = new (std::nothrow) Glyph[static_cast<size_t>(g)]();
    if (s > 0)
        mySpecials = new (std::nothrow) SpecialGlyph[static_cast<size_t>(s)]();

    // One buffer serves both tables in turn, so it is sized for the larger: 3 glyphs and 5
    // specials give room for 6 codes.
    const int32_t capacity = std::max(g, s) + 1;
    char16_t* codes = new (std::nothrow) char16_t[static_cast<size_t>(capacity)];
    if (!codes)
        return;
    MemoryInputStream in(false);
    if (size > FontHeaderSize)
        in.setBuffer(bytes + FontHeaderSize, static_cast<uint32_t>(size - FontHeaderSize));
    const bool utf = headerByte(0) == FontFormat_Utf;

    if (myGlyphs) {
        // Codes the string does not supply read as 0.
        std::fill(codes, codes + capacity, u'\0');
        // In the UTF format the codes stand together in a string ahead of the records; otherwise
        // each record starts with its own 16-bit code.
        if (utf)
            in.readUTF(codes, capacity);
        for (int32_t i = 0; i < g; ++i) {
            Glyph& glyph = myGlyphs[i];
            glyph.myCode = utf ? static_cast<uint16_t>(codes[i]) : in.readU16();
            glyph.mySourceX = in.readS16();
            glyph.mySourceY = in.readS16();
            glyph.myWidth = in.readS8();
            glyph.myHeight = in.readS8();
            glyph.myXOffset = in.readS8();
            glyph.myYOffset = in.readS8();
            glyph.myAdvance = in.readS8();
            // This byte is not used, but it must be read to bring the stream to the next record.
            in.readS8();
        }
    }
    if (mySpecials) {
        std::fill(codes, codes + capacity, u'\0');
        if (utf)
            in.readUTF(codes, capacity);
        for (int32_t i = 0; i < s; ++i) {
            SpecialGlyph& special = mySpecials[i];
            special.myCode = utf ? static_cast<uint16_t>(codes[i]) : in.readU16();
            in.readS8();
            special.myAdvance = in.readS8();
        }
    }
    in.detach();
    delete[] codes;
}

// Binary search, so the glyphs must be stored in ascending order of code; load keeps the
// resource's order and does not sort.
const Glyph* BitmapFont::findGlyph(uint16_t code) const
{
    int32_t low = 0;
    int32_t high = glyphCount() - 1;
    while (low <= high) {
        const int32_t mid = (low + high) >> 1;
        const uint16_t c = myGlyphs[mid].myCode;
        if (c == code)
            return &myGlyphs[mid];
        if (code < c)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return nullptr;
}

// Linear search, so the specials may stand in any order and the first of equal codes wins.
const SpecialGlyph* BitmapFont::findSpecial(uint16_t code) const
{
    const int32_t n = specialCount();
    for (int32_t i = 0; i < n; ++i) {
        if (mySpecials[i].myCode == code)
            return &mySpecials[i];
    }
    return nullptr;
}

int32_t BitmapFont::charWidth(char16_t ch) const
{
    if (const SpecialGlyph* special = findSpecial(ch))
        return special->myAdvance;
    if (const Glyph* glyph = findGlyph(ch))
        return glyph->myAdvance;
    return 0;
}

int32_t BitmapFont::lineHeight() const { return headerByte(7) + headerByte(5); }

int32_t BitmapFont::glyphHeight() const { return headerByte(7); }

int32_t BitmapFont::measure(const char16_t* text, int32_t count, int32_t maxWidth, int32_t* fitCount) const
{
    int32_t measured = 0;
    int32_t width = 0;
    if (text && myHeader) {
        if (count < 0)
            count = textLength(text);
        const int32_t spacing = headerByte(6);
        for (; measured < count; ++measured) {
            const int32_t w = charWidth(text[measured]);
            const int32_t step = w + spacing;
            // Each character must fit with the spacing after it; the larger of the two widths is
            // used because spacing can be negative. With advances of 5, spacing 1 and a limit of
            // 11, the first takes 6 and the second needs 6 of the 5 left, so one character fits.
            if (maxWidth >= 0 && std::max(w, step) > maxWidth - width)
                break;
            width += step;
        }
        // Spacing belongs between characters, so the one after the last is taken off: two advances
        // of 5 with spacing 1 measure 11, not 12.
        if (measured > 0)
            width -= spacing;
    }
    if (fitCount)
        *fitCount = measured;
    return width;
}

void BitmapFont::draw(const char16_t* text, int32_t count, int32_t x, int32_t y, int32_t maxWidth,
                      int32_t maxHeight) const
{
    GlyphCanvas* canvas = glyphCanvas();
    if (!text || !myHeader || !canvas)
        return;
    if (count < 0)
        count = textLength(text);
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    // Without an image the loop still runs, but no glyph passes the inside test.
    const bool haveImage = myImage && canvas->imageSize(myImage, &imageWidth, &imageHeight);
    const int32_t spacing = headerByte(6);
    int32_t pen = 0;
    for (int32_t i = 0; i < count; ++i) {
        const char16_t c = text[i];
        if (const SpecialGlyph* special = findSpecial(c)) {
            pen += special->myAdvance + spacing;
            continue;
        }
        const Glyph* g = findGlyph(c);
        if (!g)
            continue;
        int32_t w = std::max<int32_t>(0, g->myWidth);
        // The limits count from x and y, and cut a glyph at its right and bottom edges. With a
        // limit of 20, the pen at 16 and an offset of 1, a glyph 6 wide keeps 3 columns.
        if (maxWidth >= 0)
            w = std::max(0, std::min(w, maxWidth - pen - g->myXOffset));
        int32_t h = std::max<int32_t>(0, g->myHeight);
        if (maxHeight >= 0)
            h = std::max(0, std::min(h, maxHeight - g->myYOffset));
        // The rectangle comes from the resource: only one inside the glyph image is drawn.
        const bool inside = haveImage && g->mySourceX >= 0 && g->mySourceY >= 0 && g->mySourceX + w <= imageWidth &&
                            g->mySourceY + h <= imageHeight;
        if (inside) {
            const Rect16 source(g->mySourceX, g->mySourceY, w, h);
            // Positions are passed in 16.16 fixed point, so pixel 3 becomes 196608. The shift is
            // done unsigned because a position left of or above the origin is negative.
            canvas->drawGlyph(myImage, static_cast<int32_t>(static_cast<uint32_t>(x + pen + g->myXOffset) << 16),
                              static_cast<int32_t>(static_cast<uint32_t>(y + g->myYOffset) << 16), &source);
        }
        // The pen moves by the full advance even when the glyph was cut or not drawn, so the
        // glyphs after it keep their places.
        pen += g->myAdvance + spacing;
    }
}
