// ContentBuilder: makes the whole game archive from the content sources: texts and fonts, the
// art, the span-routine sets, the music and the levels, then checks it against the catalogue.
#pragma once

#include "tools/writer/ArchiveWriter.h"

#include <string>
#include <vector>

struct ContentPaths {
    std::string myContentDir;  // content/: texts, palette, music, levels
    std::string mySpanDir;     // the committed span-routine records
    std::string myFontFile;    // the TrueType font of the glyph sheets (bold)
    std::string myPreviewDir;  // when set, every image is also written there as a BMP
};

// The archive's bytes, or empty with every reason in errors (source mistakes and broken
// catalogue rules alike).
Bytes buildContent(const ContentPaths& paths, std::vector<std::string>* errors);

// The level sets' source folders under content/levels, in the order of the catalogue's sets.
extern const char* const LevelSetFolders[4];
