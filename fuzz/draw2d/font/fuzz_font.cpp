// Font resources from arbitrary bytes: parse, look every table entry up, measure, wrap and draw
// a text through a canvas that checks each source rectangle against the glyph image.
#include "draw2d/Font.h"
#include "draw2d/FontFace.h"
#include "draw2d/GlyphCanvas.h"
#include "draw2d/TextLayout.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr int32_t ImageWidth = 128;
constexpr int32_t ImageHeight = 64;

class CheckingCanvas : public GlyphCanvas {
public:
    void pushMatrix() override {}
    void popMatrix() override {}
    void translate(int32_t, int32_t) override {}
    void drawImage(Object*, int32_t, const Rect16* source) override
    {
        if (source->x < 0 || source->y < 0 || source->w < 0 || source->h < 0 || source->x + source->w > ImageWidth ||
            source->y + source->h > ImageHeight)
            std::abort();
    }
    bool imageSize(Object*, int32_t* width, int32_t* height) override
    {
        *width = ImageWidth;
        *height = ImageHeight;
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CheckingCanvas canvas;
    setGlyphCanvas(&canvas);
    BitmapFont font;
    int image = 0;
    font.setImage(reinterpret_cast<Object*>(&image));
    font.load(data, static_cast<int32_t>(size));
    // The special table is searched in order: look up a bounded number of entries.
    for (int32_t i = 0; i < font.glyphCount() && i < 256; ++i)
        font.findGlyph(font.glyphs()[i].myCode);
    for (int32_t i = 0; i < font.specialCount() && i < 256; ++i)
        font.findSpecial(font.specials()[i].myCode);
    const char16_t text[] = u"Aa 0\x8000\xFFFE\n\x4E00z  end";
    int32_t fit = 0;
    font.measure(text, -1, 40, &fit);
    font.draw(text, -1, 3, 4, 50, 6);
    font.draw(text, -1, 0, 0, -1, -1);
    Font handle(&font);
    wrapText(text, 20, &handle);
    return 0;
}
