// Fixtures for font and text tests: a small fixed-width font written by FontWriter, a canvas
// that records what fonts draw, and a game root with a resource manager on a written archive.
#pragma once

#include "core/resources/ResourceArchive.h"
#include "core/resources/ResourceManager.h"
#include "core/resources/ResourceTypes.h"
#include "draw2d/FontFace.h"
#include "draw2d/FontService.h"
#include "draw2d/GlyphCanvas.h"
#include "tools/writer/ArchiveWriter.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/TestRoot.h"

#include <new>
#include <string>

// Letters, digits and '.' are 6 pixels wide and advance 6; their pictures lie in a row of 6 by 8
// cells of a glyph image. Space is a special of advance 6; '_' is a special of advance 0.
inline FontWriter fixedFont(int8_t charSpacing = 0, int8_t lineSpacing = 2, int8_t format = 0)
{
    FontWriter w;
    w.format(format).metrics(8, lineSpacing, charSpacing);
    std::u16string codes = u".0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    for (size_t i = 0; i < codes.size(); ++i)
        w.glyph(codes[i], static_cast<int16_t>(6 * i), 0, 6, 8, 0, 0, 6);
    w.special(u' ', 6).special(u'_', 0);
    return w;
}

inline int16_t cellOf(char16_t c)
{
    const std::u16string codes = u".0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    return static_cast<int16_t>(6 * codes.find(c));
}

inline void loadFont(BitmapFont& font, const FontWriter& writer)
{
    const Bytes bytes = writer.build();
    font.load(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Records pushes, translations (in whole pixels), image draws and pops, and becomes the glyph
// canvas for its lifetime.
class RecordingCanvas : public GlyphCanvas {
public:
    RecordingCanvas(int32_t imageWidth = 6 * 64, int32_t imageHeight = 8)
        : myImageWidth(imageWidth), myImageHeight(imageHeight)
    {
        myPrevious = setGlyphCanvas(this);
    }
    ~RecordingCanvas() override { setGlyphCanvas(myPrevious); }

    void pushMatrix() override { ++myDepth; }
    void popMatrix() override { --myDepth; }
    void translate(int32_t x, int32_t y) override
    {
        myX = x >> 16;
        myY = y >> 16;
    }
    void drawImage(Object* image, int32_t flip, const Rect16* source) override
    {
        myLog += "(" + std::to_string(myX) + "," + std::to_string(myY) + ":" + std::to_string(source->x) + "," +
                 std::to_string(source->y) + "," + std::to_string(source->w) + "x" + std::to_string(source->h) + ")";
        myImage = image;
        myFlip = flip;
        myBalanced = myBalanced && myDepth == 1;
    }
    bool imageSize(Object*, int32_t* width, int32_t* height) override
    {
        *width = myImageWidth;
        *height = myImageHeight;
        return true;
    }

    std::string myLog;
    Object* myImage = nullptr;
    int32_t myFlip = -1;
    bool myBalanced = true;
    int32_t myDepth = 0;

private:
    GlyphCanvas* myPrevious;
    int32_t myImageWidth;
    int32_t myImageHeight;
    int32_t myX = 0;
    int32_t myY = 0;
};

// A game root with a service map and a resource manager opened on a written archive.
struct TextWorld {
    MemoryFileSystem myFiles;
    ResourceArchive myArchive;
    TestRoot myRoot;
    ResourceManager* myManager = nullptr;
    bool myTypes = registerResourceTypes();

    bool open(const Bytes& archive)
    {
        myFiles.put(u"test.big", archive);
        if (!myArchive.open(u"test.big", &myFiles))
            return false;
        myManager = new (std::nothrow) ResourceManager();
        myRoot.setResourceManager(myManager);
        return myManager && myManager->open(&myArchive, 500, 33, true);
    }

    ~TextWorld()
    {
        delete findFontService();
        if (myManager)
            myManager->close();
        unregisterResourceTypes();
    }
};
