// FontRaster: the game's bitmap fonts, rasterised from a TrueType font through FreeType.
//
// Each character becomes a glyph of the sheet in the face colour with a dark one-pixel border,
// on the key colour, so it reads on any background (the game cannot tint glyphs). Space is a
// special record (it only advances). The records are sorted by code, as the font loader wants.
#pragma once

#include "tools/content/Canvas.h"
#include "tools/writer/ArchiveWriter.h"

#include <string>

struct FontStyle {
    std::string myFile;   // TrueType file
    int32_t myPixelSize;  // FreeType pixel size
    uint32_t myFace;      // colour of the strokes
    uint32_t myShade;     // colour of the lower half of the strokes (a small gradient)
    uint32_t myBorder;
    int32_t myCharSpacing;
};

struct RasterFont {
    Canvas mySheet;
    Bytes myData;
};

// Rasterises the characters (a set of 16-bit codes; 0x20 becomes the space record). False with a
// reason when the font cannot be read or a character has no outline in it.
bool rasteriseFont(const FontStyle& style, const std::u16string& characters, RasterFont* out, std::string* error);

// One line of text drawn in the style (for titles), tight around its strokes.
bool renderLine(const FontStyle& style, const std::u16string& text, Canvas* out, std::string* error);
