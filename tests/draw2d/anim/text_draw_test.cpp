// Text drawn by the font service's font 0 through the registered graphics context, with pixels
// read back: glyph copies from the glyph image, anchors by the measured width and line height.
#include "draw2d/Font.h"
#include "draw2d/FontService.h"
#include "tests/draw2d/anim/anim_fixture.h"

namespace {

// 'A' is the glyph image's columns 0..5, 'B' columns 8..13; both 8 high, advance 6, spacing 1.
Bytes twoGlyphFont()
{
    FontWriter w;
    w.format(2).metrics(8, 2, 1);
    w.glyph(u'A', 0, 0, 6, 8, 0, 0, 6).glyph(u'B', 8, 0, 6, 8, 0, 0, 6).special(u' ', 4);
    return w.build();
}

TEST_F(AnimTest, FontZeroDrawsThroughTheGraphicsContext)
{
    myFontData = twoGlyphFont();
    open();
    Image glyphs(609);
    ASSERT_NE(nullptr, glyphs.surface());
    fillSurface(*glyphs.surface(), sheetValue);
    FontService* service = new FontService();
    Font font(0);
    ASSERT_NE(nullptr, font.face());
    EXPECT_EQ(2, uses(609));
    EXPECT_EQ(13, font.stringWidth(ValueString(u"AB")));

    struct Case {
        int32_t anchor;
        int32_t left;
        int32_t top;
    };
    // "AB" is 13 wide; the line is 10 high.
    const Case cases[] = {
        {Anchor_TopLeft, 20, 30},
        {Anchor_HCenter | Anchor_Top, 14, 30},
        {Anchor_Right | Anchor_Bottom, 7, 20},
        {Anchor_Left | Anchor_VCenter, 20, 25},
    };
    for (const Case& c : cases) {
        clear();
        font.drawStringAnchored(myG, ValueString(u"AB"), 20, 30, c.anchor);
        for (int32_t y = 0; y < 48; ++y) {
            for (int32_t x = 0; x < 64; ++x) {
                const int32_t i = x - c.left;
                const int32_t j = y - c.top;
                uint32_t expected = 0;
                if (j >= 0 && j < 8 && i >= 0 && i < 6)
                    expected = sheetValue(i, j);
                else if (j >= 0 && j < 8 && i >= 7 && i < 13)
                    expected = sheetValue(8 + i - 7, j);
                ASSERT_EQ(expected, target(x, y)) << c.anchor << " at " << x << "," << y;
            }
        }
    }
    delete service;
    EXPECT_EQ(1, uses(609));
}

}  // namespace
