// FontFace: the abstract font, and BitmapFont, its one implementation over a glyph image.
//
// Text is 16-bit units. measure and draw take a count (negative: up to the terminating 0) and
// limits (negative: none). A BitmapFont parses a font resource: a 12-byte little-endian header
// (format, extra line spacing, character spacing, glyph height, glyph count, special count) and
// the records; in format 2 each table's codes come first as one UTF record. The resource is
// outside input: negative counts are empty tables, a short resource reads zeros, and a glyph
// whose rectangle leaves the glyph image is never drawn. A font with no header (nothing loaded)
// measures 0 and draws nothing. Special glyphs only move the pen; a code in both tables is
// special.
#pragma once

#include "core/base/Object.h"

#include <cstdint>

constexpr uint32_t TypeId_FontFace = 0x00170994u;
constexpr uint32_t TypeId_BitmapFont = 0x6EFF79D2u;

enum CharClass {
    CharClass_Other = 0,
    CharClass_End = 1,
    CharClass_Space = 2,
    CharClass_Tab = 3,
    CharClass_Newline = 4,
};

class FontFace : public Object {
public:
    FontFace();
    ~FontFace() override;

    virtual int32_t lineHeight() const = 0;
    virtual int32_t glyphHeight() const = 0;
    virtual int32_t measure(const char16_t* text, int32_t count, int32_t maxWidth, int32_t* fitCount) const = 0;
    virtual int32_t charWidth(char16_t ch) const = 0;
    virtual void draw(const char16_t* text, int32_t count, int32_t x, int32_t y, int32_t maxWidth,
                      int32_t maxHeight) const = 0;

    static int32_t charClass(char16_t ch);
};

struct Glyph {
    uint16_t myCode;
    int16_t mySourceX;
    int16_t mySourceY;
    int8_t myWidth;
    int8_t myHeight;
    int8_t myXOffset;
    int8_t myYOffset;
    int8_t myAdvance;
};

struct SpecialGlyph {
    uint16_t myCode;
    int8_t myAdvance;
};

constexpr int32_t FontHeaderSize = 12;
constexpr int8_t FontFormat_Utf = 2;

class BitmapFont : public FontFace {
public:
    BitmapFont();
    ~BitmapFont() override;

    int32_t lineHeight() const override;
    int32_t glyphHeight() const override;
    int32_t measure(const char16_t* text, int32_t count, int32_t maxWidth, int32_t* fitCount) const override;
    int32_t charWidth(char16_t ch) const override;
    void draw(const char16_t* text, int32_t count, int32_t x, int32_t y, int32_t maxWidth,
              int32_t maxHeight) const override;

    // The payload of the glyph image resource; not owned.
    void setImage(Object* image) { myImage = image; }
    Object* image() const { return myImage; }
    // Parses a font resource; the bytes are not kept.
    void load(const uint8_t* bytes, int32_t size);
    void freeTables();

    const Glyph* findGlyph(uint16_t code) const;
    const SpecialGlyph* findSpecial(uint16_t code) const;

    bool hasHeader() const { return myHeader != nullptr; }
    // The table sizes in use: 0 for a negative count or a table that is not there.
    int32_t glyphCount() const;
    int32_t specialCount() const;
    const Glyph* glyphs() const { return myGlyphs; }
    const SpecialGlyph* specials() const { return mySpecials; }

    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;

private:
    int8_t headerByte(int32_t offset) const;
    int16_t headerCount(int32_t offset) const;

    Object* myImage;           // not owned
    uint8_t* myHeader;         // owned, FontHeaderSize bytes as stored
    Glyph* myGlyphs;           // owned, sorted by code
    SpecialGlyph* mySpecials;  // owned
};
