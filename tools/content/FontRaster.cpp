/*
 * Turns a set of characters into a glyph sheet plus binary font records, and draws a line of text
 * from that same output. rasteriseFont copies FreeType's coverage into Rendered entries, closes
 * FreeType, then packs and paints the entries while FontWriter collects their metrics. renderLine
 * calls it with the text as the character set and decodes the records byte by byte, so the record
 * layout and the offsets used there have to change together.
 */
#include "tools/content/FontRaster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <set>

namespace {

// The sheet keeps this width and grows downward, one line height per shelf.
constexpr int32_t SheetWidth = 256;

// A glyph copied out of FreeType, whose slot is reused by the next FT_Load_Glyph. The copy lets
// packing and painting run after the library is closed.
struct Rendered {
    char16_t myCode;
    int32_t myW, myH;       // with the border
    int32_t myLeft, myTop;  // FreeType bearing
    int32_t myAdvance;
    std::vector<uint8_t> myCoverage;  // myW x myH, border included (0 there)
};

}  // namespace

// Works in three passes: collect coverage, assign sheet places, paint and write records. out is
// set at the very end, so a failure leaves it untouched.
bool rasteriseFont(const FontStyle& style, const std::u16string& characters, RasterFont* out, std::string* error)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        *error = "FreeType does not start";
        return false;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, style.myFile.c_str(), 0, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(style.myPixelSize)) != 0) {
        *error = style.myFile + ": cannot be read as a font";
        // Closing the library also destroys a face that opened before the size call failed.
        FT_Done_FreeType(library);
        return false;
    }
    // FreeType metrics are 26.6 fixed point, so >> 6 gives whole pixels. The descender is negative
    // and the shift rounds down: -200 becomes -4, a depth of 4.
    const int32_t ascender = static_cast<int32_t>(face->size->metrics.ascender >> 6);
    const int32_t descender = static_cast<int32_t>(-(face->size->metrics.descender >> 6));
    // The set drops repeated characters and sorts the codes, which fixes the order of the records.
    const std::set<char16_t> codes(characters.begin(), characters.end());
    std::vector<Rendered> glyphs;
    int32_t spaceAdvance = style.myPixelSize / 3;
    bool ok = true;
    for (char16_t code : codes) {
        const FT_UInt index = FT_Get_Char_Index(face, code);
        // Index 0 is the font's missing-glyph shape, so it counts as an error instead of landing
        // on the sheet as a box.
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_TARGET_NORMAL) != 0 ||
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
            *error = style.myFile + ": no glyph for U+" + std::to_string(static_cast<int>(code));
            ok = false;
            // Leave the loop rather than return, so that the face and the library are released
            // below.
            break;
        }
        const FT_GlyphSlot slot = face->glyph;
        const int32_t advance = static_cast<int32_t>(slot->advance.x >> 6);
        if (code == u' ') {
            spaceAdvance = advance;
            continue;
        }
        Rendered r;
        r.myCode = code;
        // Two extra pixels each way hold the border: a 7 x 9 bitmap gets a 9 x 11 box.
        r.myW = static_cast<int32_t>(slot->bitmap.width) + 2;
        r.myH = static_cast<int32_t>(slot->bitmap.rows) + 2;
        r.myLeft = slot->bitmap_left;
        r.myTop = slot->bitmap_top;
        r.myAdvance = advance + 1;
        r.myCoverage.assign(static_cast<size_t>(r.myW * r.myH), 0);
        // Rows are addressed through pitch, since FreeType may pad them beyond the width. The + 1
        // offsets leave the outer ring at zero coverage.
        for (int32_t y = 0; y < static_cast<int32_t>(slot->bitmap.rows); ++y)
            for (int32_t x = 0; x < static_cast<int32_t>(slot->bitmap.width); ++x)
                r.myCoverage[static_cast<size_t>((y + 1) * r.myW + x + 1)] =
                    slot->bitmap.buffer[y * slot->bitmap.pitch + x];
        glyphs.push_back(r);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!ok)
        return false;

    // Shelf packing in code order, rows as high as the line.
    const int32_t lineHeight = ascender + descender + 2;
    int32_t x = 0, y = 0;
    std::vector<std::pair<int32_t, int32_t>> places;
    for (const Rendered& r : glyphs) {
        // A box that would cross the right edge opens a new shelf: at x 250 a width of 9 would end
        // at 259, so it moves to x 0 one line lower.
        if (x + r.myW > SheetWidth) {
            x = 0;
            y += lineHeight;
        }
        places.push_back({x, y});
        x += r.myW;
    }
    Canvas sheet(SheetWidth, y + lineHeight);
    FontWriter writer;
    writer.metrics(static_cast<int8_t>(lineHeight), 1, static_cast<int8_t>(style.myCharSpacing));
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Rendered& r = glyphs[i];
        const int32_t px = places[i].first, py = places[i].second;
        // Strokes where coverage passes half, the border around them; partly covered edge pixels
        // lean towards the border colour, which keeps the shapes round without blending into the key.
        for (int32_t gy = 0; gy < r.myH; ++gy)
            for (int32_t gx = 0; gx < r.myW; ++gx) {
                const int32_t c = r.myCoverage[static_cast<size_t>(gy * r.myW + gx)];
                // Lower coverage is left to the border pass. From 96 to 216 the blend weight
                // climbs from 0 to 255 and then stays there: coverage 156 gives 60 * 255 / 120 =
                // 127.
                if (c < 96)
                    continue;
                const uint32_t body = mixColour(style.myFace, style.myShade, r.myH > 1 ? gy * 255 / (r.myH - 1) : 0);
                sheet.set(px + gx, py + gy, mixColour(style.myBorder, body, std::min(255, (c - 96) * 255 / 120)));
            }
        for (int32_t gy = 0; gy < r.myH; ++gy)
            for (int32_t gx = 0; gx < r.myW; ++gx) {
                if (sheet.at(px + gx, py + gy) != Canvas_Key)
                    continue;
                // The 3 x 3 block around the pixel is looked up in the coverage, not on the sheet.
                // Border pixels already drawn therefore cannot widen the border beyond one pixel.
                bool near = false;
                for (int32_t dy = -1; dy <= 1 && !near; ++dy)
                    for (int32_t dx = -1; dx <= 1 && !near; ++dx) {
                        const int32_t nx = gx + dx, ny = gy + dy;
                        near = nx >= 0 && ny >= 0 && nx < r.myW && ny < r.myH &&
                               r.myCoverage[static_cast<size_t>(ny * r.myW + nx)] >= 96;
                    }
                if (near)
                    sheet.set(px + gx, py + gy, style.myBorder);
            }
        // With an ascender of 12 and a bitmap top of 9 this is 3: the line's spare row at the top
        // cancels the border row.
        const int32_t yOffset = ascender - r.myTop;  // border row sits one above the bitmap
        writer.glyph(r.myCode, static_cast<int16_t>(px), static_cast<int16_t>(py), static_cast<int8_t>(r.myW),
                     static_cast<int8_t>(r.myH), static_cast<int8_t>(r.myLeft), static_cast<int8_t>(yOffset),
                     static_cast<int8_t>(r.myAdvance));
    }
    if (codes.count(u' ') != 0)
        writer.special(u' ', static_cast<int8_t>(spaceAdvance));
    out->mySheet = sheet;
    out->myData = writer.build();
    return true;
}

// Measures the text first, then draws it with a moving pen. An empty text gives a canvas 4 pixels
// wide.
bool renderLine(const FontStyle& style, const std::u16string& text, Canvas* out, std::string* error)
{
    RasterFont font;
    if (!rasteriseFont(style, text, &font, error))
        return false;
    // Replay the records: 12-byte header, 12-byte glyphs, 4-byte specials (little-endian).
    const Bytes& d = font.myData;
    // The result is signed, so codes are cast back to unsigned before a comparison; those from
    // 0x8000 up would not match otherwise.
    auto le16 = [&d](size_t at) { return static_cast<int16_t>(static_cast<uint16_t>(d[at] | d[at + 1] << 8)); };
    const int32_t lineHeight = static_cast<int8_t>(d[7]);
    const int32_t glyphs = le16(8), specials = le16(10);
    int32_t width = 0;
    for (char16_t ch : text) {
        bool found = false;
        for (int32_t i = 0; i < glyphs && !found; ++i)
            if (static_cast<uint16_t>(le16(12 + 12 * static_cast<size_t>(i))) == ch) {
                width += static_cast<int8_t>(d[12 + 12 * static_cast<size_t>(i) + 10]) + style.myCharSpacing;
                found = true;
            }
        // Special records follow the glyph records, so their offset depends on the glyph count.
        for (int32_t i = 0; i < specials && !found; ++i)
            if (static_cast<uint16_t>(le16(12 + 12 * static_cast<size_t>(glyphs) + 4 * static_cast<size_t>(i))) == ch) {
                width +=
                    static_cast<int8_t>(d[12 + 12 * static_cast<size_t>(glyphs) + 4 * static_cast<size_t>(i) + 3]) +
                    style.myCharSpacing;
                found = true;
            }
    }
    // The pen starts at 1 and ends at width + 1, which leaves three columns for strokes reaching
    // past the last advance.
    Canvas line(width + 4, lineHeight);
    int32_t pen = 1;
    for (char16_t ch : text) {
        for (int32_t i = 0; i < glyphs; ++i) {
            const size_t at = 12 + 12 * static_cast<size_t>(i);
            if (static_cast<uint16_t>(le16(at)) != ch)
                continue;
            const int32_t sx = le16(at + 2), sy = le16(at + 4);
            const int32_t w = static_cast<int8_t>(d[at + 6]), h = static_cast<int8_t>(d[at + 7]);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    const uint32_t p = font.mySheet.at(sx + x, sy + y);
                    // Boxes of neighbouring glyphs can overlap, and copying key pixels would cut
                    // into the glyph drawn before.
                    if (p != Canvas_Key)
                        line.set(pen + static_cast<int8_t>(d[at + 8]) + x, static_cast<int8_t>(d[at + 9]) + y, p);
                }
            // The loop may run on after a match because a code has a single record.
            pen += static_cast<int8_t>(d[at + 10]) + style.myCharSpacing;
        }
        for (int32_t i = 0; i < specials; ++i)
            if (static_cast<uint16_t>(le16(12 + 12 * static_cast<size_t>(glyphs) + 4 * static_cast<size_t>(i))) == ch)
                pen += static_cast<int8_t>(d[12 + 12 * static_cast<size_t>(glyphs) + 4 * static_cast<size_t>(i) + 3]) +
                       style.myCharSpacing;
    }
    *out = line;
    return true;
}
