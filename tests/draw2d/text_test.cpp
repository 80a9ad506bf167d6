// Text resources, the Font handle, wrapping and placeholders, over a fixed-width written font
// (letters 6 pixels, space 6, no spacing).
#include "core/text/String.h"
#include "core/resources/ValueString.h"
#include "draw2d/Font.h"
#include "draw2d/TextLayout.h"
#include "tests/draw2d/text_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks how text is wrapped, anchored, measured, filled with arguments and loaded by resource id.
// The layout tests use FixedFont, whose 6-pixel characters let the expected widths be worked out
// by hand. The resource test builds a small archive with two languages through twoLanguages and
// opens it in a TextWorld. Results come back as ValueString, so str and lines turn them into
// standard strings that can be compared and printed; a string without characters becomes an empty
// one.
std::u16string str(const ValueString& v)
{
    return v.chars() ? std::u16string(v.chars(), static_cast<size_t>(v.length())) : std::u16string();
}

std::vector<std::u16string> lines(const Array<ValueString>& a)
{
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < a.length(); ++i)
        out.push_back(str(*a.at(i)));
    return out;
}

// myFont is built on the address of myFace, so the two belong together and the face must live as
// long as the font is used. The glyphs are loaded in the constructor body, once both members
// exist.
struct FixedFont {
    BitmapFont myFace;
    Font myFont{&myFace};
    explicit FixedFont(int8_t spacing = 0) { loadFont(myFace, fixedFont(spacing)); }
};

TEST(TextWrap, Lines)
{
    using L = std::vector<std::u16string>;
    struct Case {
        const char16_t* text;
        int32_t width;
        L expected;
    };
    const char16_t cjk[] = {0x4E00, 0x4E01, 0x4E02, 0};
    // Each character is 6 pixels, so "abcd" is 24 and fits a limit of 24 exactly, while "abcd
    // efgh" is 54 and breaks at 30. One newline ends a line and is dropped, but the first of two
    // in a row stays on the line before it.
    const Case cases[] = {
        {u"abc", 60, {u"abc"}},
        {u"", 60, {u""}},
        {u"abcd efgh", 30, {u"abcd", u"efgh"}},
        {u"ab cd ef", 36, {u"ab cd", u"ef"}},
        {u"abcd\n\nefgh", 60, {u"abcd\n", u"efgh"}},
        {u"\nabcd efgh", 30, {u"", u"abcd", u"efgh"}},
        {u"ab\ncd", 60, {u"ab", u"cd"}},
        // A word wider than the line is cut after what fits; the rest goes on.
        {u"abcdefghij", 24, {u"abcd", u"efgh", u"ij"}},
        // Not even one character fits: the word stays whole.
        {u"ab cd", 4, {u"ab", u"cd"}},
        // Leading spaces are trimmed and the cut counts them: nothing is repeated or lost.
        {u"ab  cdefghij", 24, {u"ab", u"cdef", u"ghij"}},
        {u" abcdefghij", 24, {u"abcd", u"efgh", u"ij"}},
        // Two leading spaces end a first candidate of their own: an empty line comes first.
        {u"  abcdefgh", 24, {u"", u"abcd", u"efgh"}},
        {u"abcd   ", 24, {u"abcd"}},
        {u"a b", 0, {u"a", u"b"}},
    };
    FixedFont f;
    for (const Case& c : cases) {
        // The trace shows the number of expected lines as a row of hashes, because the UTF-16 text
        // cannot go into a narrow string directly.
        SCOPED_TRACE(std::string(c.expected.size(), '#'));
        EXPECT_EQ(c.expected, lines(wrapText(c.text, c.width, &f.myFont)));
    }
    // CJK characters break between any two; the font does not know them (width 0), so a width
    // limit below zero forces every break.
    EXPECT_EQ(3u, lines(wrapText(cjk, -1, &f.myFont)).size());
    // The total width 0 equals the limit and stays on one line, so a line breaks only when it is
    // wider than the limit.
    EXPECT_EQ(1u, lines(wrapText(cjk, 0, &f.myFont)).size());
    const ValueString text(u"abcd efgh");
    EXPECT_EQ((L{u"abcd", u"efgh"}), lines(wrapString(text, 30, &f.myFont)));
    // Without a font nothing can be measured, and the text comes back as one line whatever the
    // limit.
    EXPECT_EQ((L{u"abcd efgh"}), lines(wrapText(u"abcd efgh", 30, nullptr)));
}

TEST(TextWrap, WidthsMatchMeasuringEachLineWithSpacing)
{
    // Candidates extend the last width; with spacing that must equal a fresh measure.
    FixedFont f(2);
    const char16_t* text = u"the quick brown fox jumps over the lazy dog and keeps running far away";
    // With spacing 2, n characters take 8n - 2 pixels. At 20 two fit (14) and three do not (22),
    // and at 47 "running" (54) is too wide, so these limits cut inside words. From 60 on every
    // word fits whole.
    for (int32_t width : {20, 47, 60, 95, 150}) {
        const Array<ValueString> wrapped = wrapText(text, width, &f.myFont);
        std::u16string joined;
        for (int32_t i = 0; i < wrapped.length(); ++i) {
            const ValueString& line = *wrapped.at(i);
            EXPECT_LE(f.myFont.stringWidth(line), width) << width;
            joined += str(line);
        }
        // Spaces at a break are dropped, so both sides are compared without spaces. This still
        // catches a letter that is lost, repeated or out of order.
        std::u16string letters;
        for (const char16_t* p = text; *p; ++p)
            if (*p != u' ')
                letters += *p;
        std::u16string joinedLetters;
        for (char16_t c : joined)
            if (c != u' ')
                joinedLetters += c;
        EXPECT_EQ(letters, joinedLetters) << width;
    }
}

TEST(TextWrap, BreakPositions)
{
    struct Case {
        std::u16string text;
        int32_t pos;
        int32_t next;
    };
    // The result is the index where the next candidate starts, after the space that ended this
    // one, or the text length at the end: "ab cd" gives 3, then 5. Literals with \x4E00 are split
    // because the letters c and d after it would be read as more hex digits.
    const Case cases[] = {
        {u"ab cd", 0, 3},
        {u"ab cd", 3, 5},
        {u" ab cd", 0, 4},  // a leading space is skipped
        {u"  ab", 0, 2},
        {u"ab\x4E00"
         u"cd",
         0, 2},  // breaks before a CJK character
        {u"\x4E00"
         u"cd",
         0, 1},  // and after it
        {u"abc", 1, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.next, nextBreakPosition(c.text.c_str(), c.pos)) << c.pos;
    // Each value here has a neighbour one step away in the second list, such as 0x2E80 and 0x2E7F
    // or 0xAC00 and 0xAC01, so a range limit that is off by one fails.
    const int32_t inside[] = {0x2E80, 0xAC00, 0xF900, 0xFB00, 0xFF00, 0xFFE0};
    const int32_t outside[] = {0x2E7F, 0xAC01, 0xF8FF, 0xFB01, 0xFEFF, 0xFFE1, 'a'};
    for (int32_t ch : inside)
        EXPECT_TRUE(isCjkBreakChar(ch)) << ch;
    for (int32_t ch : outside)
        EXPECT_FALSE(isCjkBreakChar(ch)) << ch;
}

TEST(TextAnchor, AnchorsMoveTheBox)
{
    struct Case {
        int32_t anchor;
        int32_t x;
        int32_t y;
    };
    // A box 7 wide and 11 high named at (100, 50).
    const Case cases[] = {
        {Anchor_TopLeft, 100, 50},
        {Anchor_HCenter | Anchor_Top, 97, 50},
        {Anchor_Right | Anchor_Top, 93, 50},
        {Anchor_HCenter | Anchor_Right, 97, 50},
        {Anchor_Left | Anchor_VCenter, 100, 45},
        {Anchor_Left | Anchor_Bottom, 100, 39},
        {Anchor_VCenter | Anchor_Bottom, 100, 45},
    };
    for (const Case& c : cases) {
        int32_t x = 100;
        int32_t y = 50;
        anchorTopLeft(7, 11, c.anchor, &x, &y);
        EXPECT_EQ(c.x, x) << c.anchor;
        EXPECT_EQ(c.y, y) << c.anchor;
    }
}

TEST(TextAnchor, FontHandleMeasuresThroughItsFace)
{
    FixedFont f(1);
    // Spacing goes between characters and not after the last one: 6 + 1 + 6 = 13. The line height
    // is the font's 8 plus its line spacing of 2.
    EXPECT_EQ(13, f.myFont.stringWidth(ValueString(u"AB")));
    EXPECT_EQ(13, f.myFont.wideStringWidth(u"AB"));
    EXPECT_EQ(0, f.myFont.stringWidth(ValueString()));
    EXPECT_EQ(6, f.myFont.charWidth(u'A'));
    EXPECT_EQ(10, f.myFont.lineHeight());
    Font none(nullptr);
    EXPECT_EQ(0, none.wideStringWidth(u"AB"));
    EXPECT_EQ(0, none.lineHeight());
    // Without a font service there is no face.
    EXPECT_EQ(nullptr, Font(0).face());
    EXPECT_EQ(0, fontStringWidth(0, ValueString(u"AB")));
}

TEST(TextArgs, Substitution)
{
    struct Case {
        const char16_t* text;
        std::vector<std::u16string> args;
        std::u16string expected;
    };
    // Arguments are put in by rising index, and each replaces only the first place that names it,
    // so the second %0S stays. The whole number has to match: %1S does not touch %10S, which takes
    // the eleventh argument.
    const Case cases[] = {
        {u"a %1S b %0S c %0S", {u"x", u"y"}, u"a Y b X c %0S"},
        {u"no place", {u"x"}, u"no place"},
        {u"%0S and %1S", {u"%1S", u"z"}, u"Z and %1S"},  // a placeholder brought in is replaced in turn
        {u"%10S %1S", {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j", u"k"}, u"K B"},
        {u"", {u"x"}, u""},
    };
    for (const Case& c : cases) {
        Array<ValueString> args(static_cast<int32_t>(c.args.size()));
        for (size_t i = 0; i < c.args.size(); ++i)
            args.at(static_cast<int32_t>(i))->assignWide(c.args[i].c_str());
        const ValueString result = substituteArgs(ValueString(c.text), args);
        if (c.expected.empty())
            EXPECT_TRUE(result.isEmpty());
        else
            EXPECT_EQ(c.expected, str(result));
        // Every argument is upper case afterwards, placeholder or not.
        for (int32_t i = 0; i < args.length(); ++i) {
            ValueString upper(*args.at(i));
            upper.toUpperCase();
            EXPECT_TRUE(args.at(i)->equals(upper));
        }
    }
    ValueString rep(u"q");
    EXPECT_EQ(u"aQc", str(replaceFirst(ValueString(u"abc"), ValueString(u"b"), rep)));
    // replaceFirst turns the replacement itself to upper case, so the caller's string is changed
    // too.
    EXPECT_EQ(u"Q", str(rep));
}

constexpr uint32_t EnglishPack = 0x0A000030u;
constexpr uint32_t FrenchPack = 0x0A000031u;
constexpr int32_t TitleText = 0x21FF0101;
constexpr int32_t MissingText = 0x21FF0177;

// Both packs hold entry 0x101, so one text id gives a different string depending on the language
// chosen. The order of the language calls sets the index for selectLanguage: English is 0, French
// 1.
Bytes twoLanguages()
{
    PackWriter english;
    english.addText(0x101, u"Quorvel %0S", true);
    PackWriter french(0x8000 | 0x2000);
    french.addText(0x101, u"\u00e9dition %0S", false);
    DirectoryWriter directory;
    directory.language(EnglishPack, u"English")
        .language(FrenchPack, u"Fran\u00e7ais")
        .pack(EnglishPack)
        .pack(FrenchPack);
    ArchiveWriter w;
    w.addDirectory(directory).addPack(0x30, english).addPack(0x31, french);
    return w.build();
}

TEST(TextResources, LanguagesLocalisationTestAndMissingTexts)
{
    TextWorld world;
    ASSERT_TRUE(world.open(twoLanguages()));
    ResourceManager& manager = *world.myManager;
    ASSERT_TRUE(manager.selectLanguage(0));

    String s(u"old");
    // loadText replaces what the string held, while assignTextResource adds to its end. For a
    // missing text the first leaves the string empty and the second leaves it unchanged.
    loadText(s, TitleText);
    EXPECT_EQ(u"Quorvel %0S", std::u16string(s.chars()));
    assignTextResource(s, TitleText);
    EXPECT_EQ(u"Quorvel %0SQuorvel %0S", std::u16string(s.chars()));
    assignTextResource(s, MissingText);
    EXPECT_EQ(u"Quorvel %0SQuorvel %0S", std::u16string(s.chars()));
    loadText(s, MissingText);
    EXPECT_EQ(0, s.length());
    // Loading a text leaves no mapping of it behind in the manager.
    EXPECT_EQ(nullptr, manager.mapped(static_cast<uint32_t>(TitleText)));

    // fromTextId gives upper case, unlike loadText, and this includes letters outside ASCII such
    // as the French initial.
    EXPECT_EQ(u"QUORVEL %0S", str(ValueString::fromTextId(TitleText)));
    ASSERT_TRUE(manager.selectLanguage(1));
    EXPECT_EQ(u"\u00c9DITION %0S", str(ValueString::fromTextId(TitleText)));
    Array<ValueString> args(1);
    args.at(0)->assignWide(u"deux");
    EXPECT_EQ(u"\u00c9DITION DEUX", str(substituteArgs(ValueString::fromTextId(TitleText), args)));

    manager.setLocalisationTest(true);
    // In this mode the text starts with its own id, "0X" and eight hex digits, so the first 10
    // characters are compared.
    EXPECT_EQ(u"0X21FF0101", str(ValueString::fromTextId(TitleText)).substr(0, 10));
    manager.setLocalisationTest(false);

    for (int32_t none : {0, -1, 0x7FFF, MissingText})
        EXPECT_TRUE(ValueString::fromTextId(none).isEmpty()) << none;
}

}  // namespace
