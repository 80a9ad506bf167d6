// Bitmap font parsing, measuring and drawing over small written fonts.
#include "draw2d/FontFace.h"
#include "draw2d/FontService.h"
#include "tests/draw2d/text_fixture.h"

#include <gtest/gtest.h>

namespace {

// The same font is written in record formats 0 and 2 and must load into identical tables. The
// glyph values are picked from the edges of their ranges, so a field read with the wrong width or
// sign shows up.
TEST(FontLoad, BothRecordFormatsGiveTheSameTables)
{
    for (int8_t format : {0, 2}) {
        SCOPED_TRACE(format);
        FontWriter w;
        // Glyph height 9, extra line spacing -1 and character spacing 1; the line height checked
        // below is therefore 9 - 1 = 8.
        w.format(format).metrics(9, -1, 1);
        // Sorted as unsigned: codes from 0x8000 come after 0x7FFF.
        w.glyph(u'A', 1, 2, 3, 4, 5, -6, 7).glyph(0x7FFF, 10, 0, 2, 2, 0, 0, 3).glyph(0x8000, 20, 0, 2, 2, 0, 0, 4);
        // The source position needs more than a byte for 300 and a sign for -3, while the offset
        // uses the lowest signed byte value, -128.
        w.glyph(0xFFFE, -3, 300, -1, 127, -128, 0, -5);
        // Code 0xFFFE is now in both tables, with advance -5 as a glyph and 2 as a special.
        w.special(u' ', 4).special(0xFFFE, 2);
        BitmapFont font;
        loadFont(font, w);
        ASSERT_EQ(4, font.glyphCount());
        ASSERT_EQ(2, font.specialCount());
        const Glyph* a = font.findGlyph(u'A');
        ASSERT_NE(nullptr, a);
        EXPECT_EQ(1, a->mySourceX);
        EXPECT_EQ(2, a->mySourceY);
        EXPECT_EQ(3, a->myWidth);
        EXPECT_EQ(4, a->myHeight);
        EXPECT_EQ(5, a->myXOffset);
        EXPECT_EQ(-6, a->myYOffset);
        EXPECT_EQ(7, a->myAdvance);
        // As signed 16-bit numbers these codes would be negative and sort before 'A', so a search
        // that compared them as signed could miss them.
        ASSERT_NE(nullptr, font.findGlyph(0x8000));
        EXPECT_EQ(4, font.findGlyph(0x8000)->myAdvance);
        EXPECT_EQ(3, font.findGlyph(0x7FFF)->myAdvance);
        const Glyph* high = font.findGlyph(0xFFFE);
        ASSERT_NE(nullptr, high);
        EXPECT_EQ(-3, high->mySourceX);
        EXPECT_EQ(300, high->mySourceY);
        EXPECT_EQ(-128, high->myXOffset);
        EXPECT_EQ(nullptr, font.findGlyph(u'B'));
        // The special table is asked first.
        EXPECT_EQ(2, font.charWidth(0xFFFE));
        EXPECT_EQ(4, font.charWidth(u' '));
        EXPECT_EQ(0, font.charWidth(u'B'));
        EXPECT_EQ(8, font.lineHeight());
        EXPECT_EQ(9, font.glyphHeight());
    }
}

// Counts come from the header and are not lowered to what the data holds: the cut font still
// reports 63 glyphs and 2 specials. Negative counts are taken as 0. Reading beyond the data gives
// zeros.
TEST(FontLoad, OutsideInputGivesEmptyOrZeroedTablesNeverAFault)
{
    struct Case {
        const char* name;
        Bytes bytes;
        int32_t glyphs;
        int32_t specials;
    };
    Bytes cut = fixedFont().build();
    // The header and a record are 12 bytes each, so 12 + 36 + 5 = 53 bytes remain.
    cut.resize(12 + 12 * 3 + 5);  // three whole glyph records and part of a fourth
    // One glyph is written, but counts(3, 0) makes the header claim three.
    Bytes shortUtf = FontWriter().format(2).glyph(u'A', 0, 0, 6, 8, 0, 0, 6).counts(3, 0).build();
    const Case cases[] = {
        {"nothing", Bytes(), 0, 0},
        {"part of a header", Bytes{2, 0, 0}, 0, 0},
        {"negative counts", fixedFont().counts(-5, -1).build(), 0, 0},
        {"cut records", cut, 63, 2},
        {"fewer codes than glyphs", shortUtf, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapFont font;
        font.load(c.bytes.empty() ? nullptr : c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        // True even for empty input: a call to load is enough, unlike the font in the next test,
        // which was never loaded.
        EXPECT_TRUE(font.hasHeader());
        EXPECT_EQ(c.glyphs, font.glyphCount());
        EXPECT_EQ(c.specials, font.specialCount());
        // No result is checked; measuring over the short tables just has to return.
        font.measure(u"AB .", -1, -1, nullptr);
    }
    // Records past the end read as zeros.
    BitmapFont font;
    font.load(cut.data(), static_cast<int32_t>(cut.size()));
    // Index 2 is the last whole record. Index 10 lies completely past the cut, so both its code
    // and its advance are 0.
    EXPECT_EQ(6, font.glyphs()[2].myAdvance);
    EXPECT_EQ(0, font.glyphs()[10].myAdvance);
    EXPECT_EQ(0, font.glyphs()[10].myCode);
}

TEST(FontLoad, FontWithoutDataMeasuresZeroAndDrawsNothing)
{
    RecordingCanvas canvas;
    BitmapFont font;
    EXPECT_FALSE(font.hasHeader());
    // Starting from -1 shows that measure writes the count even when it returns early; a 0 here
    // would prove nothing.
    int32_t fit = -1;
    EXPECT_EQ(0, font.measure(u"ABC", -1, -1, &fit));
    EXPECT_EQ(0, fit);
    EXPECT_EQ(0, font.lineHeight());
    font.draw(u"ABC", -1, 0, 0, -1, -1);
    EXPECT_EQ("", canvas.myLog);
}

// Each character adds its advance and the spacing, and the spacing after the last one is taken
// back at the end: "AB" gives 6 + 1 + 6 + 1 - 1 = 13. The fit count includes characters that have
// no glyph.
TEST(FontMeasure, CountsLimitsAndSpacing)
{
    struct Case {
        int8_t spacing;
        const char16_t* text;
        int32_t count;
        int32_t maxWidth;
        int32_t width;
        int32_t fit;
    };
    // The limit is tested before the last spacing is taken back, so "AB" does not fit in 13
    // although its width is 13. With spacing -2 and a limit of 10, A uses 4 and leaves 6, just
    // enough for B's advance. With a limit of 9 it leaves 5, B is refused, and the result is 4 + 2
    // = 6.
    const Case cases[] = {
        {1, u"AB", -1, -1, 13, 2},                               // both advances plus one spacing
        {1, u"A", -1, -1, 6, 1},                                 // one advance, no spacing
        {1, u"ABC", 0, -1, 0, 0},                                // count 0
        {1, u"ABC", 2, -1, 13, 2},                               // count stops before the terminator
        {1, u"ABC", -1, 0, 0, 0},                                // nothing fits in 0
        {1, u"AB", -1, 13, 6, 1},                                // the second needs 6 + 1 more: 7 > 13 - 7
        {1, u"AB", -1, 14, 13, 2},  {-2, u"AB", -1, 10, 10, 2},  // with negative spacing the advance alone must fit
        {-2, u"AB", -1, 9, 6, 1},                                // one glyph: its advance, the spacing taken back
        {1, u"A?B", -1, -1, 14, 3},                              // an unknown character measures 0 and adds the spacing
        {1, u"A B", -1, -1, 20, 3},                              // space is a special of advance 6
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.spacing) << " " << c.count << " " << c.maxWidth);
        BitmapFont font;
        loadFont(font, fixedFont(c.spacing));
        int32_t fit = -1;
        EXPECT_EQ(c.width, font.measure(c.text, c.count, c.maxWidth, &fit));
        EXPECT_EQ(c.fit, fit);
    }
}

TEST(FontMeasure, LineHeightTakesNegativeExtraSpacing)
{
    BitmapFont font;
    loadFont(font, fixedFont(0, -3));
    // Glyph height 8 plus the extra -3; the glyph height itself is unaffected.
    EXPECT_EQ(5, font.lineHeight());
    EXPECT_EQ(8, font.glyphHeight());
    EXPECT_EQ(CharClass_End, FontFace::charClass(0));
    EXPECT_EQ(CharClass_Tab, FontFace::charClass(9));
    EXPECT_EQ(CharClass_Newline, FontFace::charClass(10));
    EXPECT_EQ(CharClass_Space, FontFace::charClass(32));
    // The low byte of 0x120 is 32, the code of a space, so the class must be taken from the whole
    // 16-bit code.
    EXPECT_EQ(CharClass_Other, FontFace::charClass(0x120));
}

// The log holds one entry for each glyph drawn: pen position, source position in the glyph image,
// and size. Drawing starts at (10, 20) with spacing 1, so after the 6 wide A the pen is at 17, and
// after a space at 17 + 6 + 1 = 24.
TEST(FontDraw, GlyphsSpecialsUnknownsAndLimits)
{
    struct Case {
        const char16_t* text;
        int32_t count;
        int32_t maxWidth;
        int32_t maxHeight;
        std::string log;
    };
    const std::string a = std::to_string(cellOf(u'A'));
    const std::string b = std::to_string(cellOf(u'B'));
    // An unknown character leaves the pen alone here, while measure adds the spacing for it: "A?B"
    // measures 14, but B is drawn at 17 as in "AB". With a maximum width of 10 the right limit is
    // x = 20, so B, starting at 17, keeps 3 columns. With 4 the limit is 14 and B is still logged,
    // with width 0.
    const Case cases[] = {
        {u"AB", -1, -1, -1, "(10,20:" + a + ",0,6x8)(17,20:" + b + ",0,6x8)"},
        {u"AB", 1, -1, -1, "(10,20:" + a + ",0,6x8)"},
        {u"AB", 0, -1, -1, ""},
        // The special moves the pen by its advance and the spacing; an unknown does not move it.
        {u"A B", -1, -1, -1, "(10,20:" + a + ",0,6x8)(24,20:" + b + ",0,6x8)"},
        {u"A?B", -1, -1, -1, "(10,20:" + a + ",0,6x8)(17,20:" + b + ",0,6x8)"},
        // The glyph that crosses the limit is cut; one wholly beyond gets width 0.
        {u"AB", -1, 10, 5, "(10,20:" + a + ",0,6x5)(17,20:" + b + ",0,3x5)"},
        {u"AB", -1, 4, -1, "(10,20:" + a + ",0,4x8)(17,20:" + b + ",0,0x8)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        RecordingCanvas canvas;
        BitmapFont font;
        loadFont(font, fixedFont(1));
        // The address of a local int is passed as the image, which works only as long as nothing
        // looks inside it. The test just checks that the canvas receives the same pointer.
        int image = 0;
        font.setImage(reinterpret_cast<Object*>(&image));
        font.draw(c.text, c.count, 10, 20, c.maxWidth, c.maxHeight);
        EXPECT_EQ(c.log, canvas.myLog);
        // Whatever the draw opens on the canvas it has to close again, also when the count is 0
        // and no glyph is drawn.
        EXPECT_TRUE(canvas.myBalanced);
        EXPECT_EQ(0, canvas.myDepth);
        if (!c.log.empty()) {
            EXPECT_EQ(reinterpret_cast<Object*>(&image), canvas.myImage);
            EXPECT_EQ(0, canvas.myFlip);
        }
    }
}

// The special table wins over the glyph table when drawing too. A moves the pen by its special
// advance of 2, not by the glyph's 6, and puts nothing on the canvas, so B lands at x = 2.
TEST(FontDraw, CodeInBothTablesMovesThePenAndDrawsNothing)
{
    RecordingCanvas canvas;
    BitmapFont font;
    loadFont(font, fixedFont().special(u'A', 2));
    int image = 0;
    font.setImage(reinterpret_cast<Object*>(&image));
    font.draw(u"AB", -1, 0, 0, -1, -1);
    EXPECT_EQ("(2,0:" + std::to_string(cellOf(u'B')) + ",0,6x8)", canvas.myLog);
}

TEST(FontDraw, GlyphRectanglesOutsideTheImageAreNotDrawn)
{
    FontWriter w;
    w.metrics(8, 0, 0);
    w.glyph(u'a', 0, 0, 6, 8, 0, 0, 6).glyph(u'b', 60, 0, 6, 8, 0, 0, 6).glyph(u'c', -1, 0, 6, 8, 0, 0, 6);
    w.glyph(u'd', 0, 1, 6, 8, 0, 0, 6).glyph(u'e', 0, 0, -6, -8, 0, 0, 6);
    // The image size is given as 64 x 8, so b reaches 60 + 6 = 66, and d reaches 1 + 8 = 9 with
    // its top at 1.
    RecordingCanvas canvas(64, 8);
    BitmapFont font;
    loadFont(font, w);
    int image = 0;
    font.setImage(reinterpret_cast<Object*>(&image));
    // Four advances of 6 put e at x = 24, which shows that the three skipped glyphs still moved
    // the pen.
    font.draw(u"abcde", -1, 0, 0, -1, -1);
    // b crosses the right edge, c starts left of it, d runs below it; e has a negative size,
    // which draws an empty rectangle. The pen moves for every glyph.
    EXPECT_EQ("(0,0:0,0,6x8)(24,0:0,0,0x0)", canvas.myLog);

    // With no image, or no canvas, nothing is drawn.
    BitmapFont bare;
    loadFont(bare, w);
    bare.draw(u"abc", -1, 0, 0, -1, -1);
    // The canvas log accumulates, so the unchanged text means that the font without an image added
    // nothing.
    EXPECT_EQ("(0,0:0,0,6x8)(24,0:0,0,0x0)", canvas.myLog);
    {
        // The recording canvas is put back afterwards, so the rest of the test and the canvas's
        // own cleanup find it registered as before.
        GlyphCanvas* previous = setGlyphCanvas(nullptr);
        font.draw(u"abc", -1, 0, 0, -1, -1);
        setGlyphCanvas(previous);
    }
}

// Fonts are loaded when first asked for and kept: a second request gives the same face. Ids
// outside the table give null, whereas an id in the table whose resources are missing gives a face
// that measures 0.
TEST(FontService, LoadsOnFirstUseHoldsTheImageAndReleasesTheData)
{
    const uint32_t dataId = FontTable[0].myDataId;
    ArchiveWriter archive;
    archive.addDirectory(DirectoryWriter()).addBlob(static_cast<uint16_t>(dataId & 0x7FFF), fixedFont(1, 3).build());
    TextWorld world;
    ASSERT_TRUE(world.open(archive.build()));
    // Creating the service registers it, so findFontService() returns it without a further call.
    FontService* service = new FontService();
    EXPECT_EQ(service, findFontService());
    EXPECT_EQ(nullptr, service->font(2));
    EXPECT_EQ(nullptr, service->font(-1));

    FontFace* face = service->font(0);
    ASSERT_NE(nullptr, face);
    EXPECT_EQ(TypeId_BitmapFont, face->typeId());
    EXPECT_EQ(13, face->measure(u"AB", -1, -1, nullptr));
    // Glyph height 8 plus the extra line spacing of 3 passed to fixedFont.
    EXPECT_EQ(11, face->lineHeight());
    // The face has copied what it needs by now, so the font data is no longer mapped although the
    // face stays in use.
    EXPECT_EQ(nullptr, world.myManager->mapped(dataId));
    EXPECT_EQ(face, service->font(0));

    // A font whose resources are missing is an empty face.
    FontFace* hud = service->font(1);
    ASSERT_NE(nullptr, hud);
    EXPECT_EQ(0, hud->measure(u"AB", -1, -1, nullptr));

    // Releasing twice must be harmless. The next request loads the font again; the new pointer is
    // not compared with the old one, because the memory may be reused at the same address.
    service->releaseFont(0);
    service->releaseFont(0);
    FontFace* again = service->font(0);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(13, again->measure(u"AB", -1, -1, nullptr));
}

}  // namespace
