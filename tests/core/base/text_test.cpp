/*
 * Covers text conversion between UTF-8, Latin-1 bytes and 16-bit units, along with number parsing,
 * case mapping and formatting. Converters that terminate their output count the terminator in the
 * capacity, and several report the length the whole text would need even when the output is cut,
 * so a returned count does not prove that everything was stored. Many tests fill the output with a
 * marker such as '#' or 0xEE to reveal writes past the limit. The case-mapping test changes the C
 * locale for the process and restores it at the end.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#include "core/base/Text.h"

namespace {

std::u16string decoded(const std::vector<uint8_t>& bytes, int32_t capacity, int32_t* result)
{
    // The extra element lies beyond the capacity passed to the decoder, and the returned string
    // ends at the first zero, so a decoded zero unit hides what follows it.
    std::vector<char16_t> out(static_cast<size_t>(capacity) + 1, u'#');
    *result = decodeUtf8(bytes.data(), static_cast<int32_t>(bytes.size()), out.data(), capacity);
    return std::u16string(out.data());
}

TEST(Utf8Test, DecodeCases)
{
    struct Case {
        std::vector<uint8_t> bytes;
        int32_t capacity;
        int32_t result;
        std::u16string text;
    };
    // In the four malformed rows the result is 1, matching the unit decoded before the bad byte,
    // while the text comes back empty.
    const Case cases[] = {
        {{0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}, 8, 3, u"A\u00E9\u20AC"},
        {{0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}, 3, 3, u"A\u00E9"},  // last unit lost to the terminator
        {{0x41, 0x80}, 8, 1, u""},                                 // stray continuation byte
        {{0x41, 0xE2, 0x82}, 8, 1, u""},                           // cut off by the end
        {{0x41, 0xC3, 0x41}, 8, 1, u""},                           // wrong following byte
        {{0x41, 0xF0, 0x9F, 0x98, 0x80}, 8, 1, u""},               // no 4-byte forms
        {{0xC0, 0x80, 0x42}, 8, 2, std::u16string(u"")},           // overlong zero accepted (text ends at it)
    };
    for (const Case& c : cases) {
        int32_t result = -1;
        EXPECT_EQ(decoded(c.bytes, c.capacity, &result), c.text);
        EXPECT_EQ(result, c.result);
    }
}

TEST(Utf8Test, DecodeRejectsMissingBuffers)
{
    const uint8_t bytes[] = {0x41};
    char16_t out[4] = {u'#', u'#', 0, 0};
    EXPECT_EQ(decodeUtf8(nullptr, 1, out, 4), 0);
    EXPECT_EQ(decodeUtf8(bytes, 1, nullptr, 4), 0);
    EXPECT_EQ(decodeUtf8(bytes, 1, out, 0), 0);
    EXPECT_EQ(out[0], u'#');  // nothing written
}

TEST(Utf8Test, EveryUnitRoundTripsAndMatchesTheByteForm)
{
    // Surrogate values are included: each unit is encoded on its own in three bytes instead of
    // being joined with a partner.
    for (uint32_t u = 0; u <= 0xFFFF; ++u) {
        const char16_t unit = static_cast<char16_t>(u);
        uint8_t bytes[8] = {};
        const int32_t length = encodeUtf8(&unit, 1, bytes, 8);
        ASSERT_EQ(length, utf8Length(&unit, 1));
        // Zero takes the two-byte form, as do 0x80 to 0x7FF; 0x20AC, for instance, needs three.
        const int32_t expected = (u >= 1 && u <= 0x7F) ? 1 : (u <= 0x7FF ? 2 : 3);
        ASSERT_EQ(length, expected) << std::hex << u;
        // The lead byte announces the length; the rest are continuation bytes.
        if (length == 2) {
            ASSERT_EQ(bytes[0] & 0xE0, 0xC0);
        }
        if (length == 3) {
            ASSERT_EQ(bytes[0] & 0xF0, 0xE0);
        }
        for (int32_t k = 1; k < length; ++k)
            ASSERT_EQ(bytes[k] & 0xC0, 0x80);
        char16_t back[2] = {0xFFFF, 0xFFFF};
        ASSERT_EQ(decodeUtf8(bytes, length, back, 2), 1) << std::hex << u;
        ASSERT_EQ(back[0], unit) << std::hex << u;
        ASSERT_EQ(countUtf8Chars(bytes, length), 1);
    }
}

TEST(Utf8Test, EncodeStopsBeforeTheLastThreeBytesButReportsTheWholeLength)
{
    const char16_t text[] = u"abcdef";
    uint8_t bytes[6];
    std::memset(bytes, 0xEE, sizeof bytes);
    EXPECT_EQ(encodeUtf8(text, 6, bytes, 6), 6);
    // Positions 0, 1, 2 are below 6 - 3; nothing more is written.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 3), "abc");
    EXPECT_EQ(bytes[3], 0xEE);
    // Capacity 2 is below the three-byte reserve, so this is refused with 0 instead of reporting
    // the length.
    EXPECT_EQ(encodeUtf8(text, 6, bytes, 2), 0);
    EXPECT_EQ(encodeUtf8(nullptr, 6, bytes, 6), 0);
    const char16_t zero = 0;
    // Unit 0 becomes 0xC0 0x80, so encoded text contains no zero byte that could be taken for its
    // end.
    EXPECT_EQ(encodeUtf8(&zero, 1, bytes, 6), 2);
    EXPECT_EQ(bytes[0], 0xC0);
    EXPECT_EQ(bytes[1], 0x80);
}

TEST(Utf8Test, CountCharsIsZeroForMalformedBytes)
{
    const uint8_t good[] = {0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC};
    const uint8_t cut[] = {0x41, 0xE2, 0x82};
    EXPECT_EQ(countUtf8Chars(good, 6), 3);
    EXPECT_EQ(countUtf8Chars(cut, 3), 0);
    EXPECT_EQ(countUtf8Chars(good, 0), 0);
}

TEST(Utf8Test, RecordsCarryALengthPrefix)
{
    const char16_t text[] = u"A\u00E9";
    uint8_t record[16] = {};
    // Two prefix bytes plus 1 for A and 2 for U+00E9; the prefix holds the payload length 3, low
    // byte first.
    EXPECT_EQ(utf8RecordLength(text, 2), 5);
    ASSERT_EQ(encodeUtf8Record(text, 2, record, 16), 5);
    EXPECT_EQ(record[0], 3);
    EXPECT_EQ(record[1], 0);
    EXPECT_EQ(countUtf8RecordChars(record, 5), 2);
    char16_t out[8];
    EXPECT_EQ(decodeUtf8Record(record, 5, out, 8), 2);
    EXPECT_EQ(std::u16string(out), u"A\u00E9");
    // Two bytes hold the prefix alone, so the 3 payload bytes it announces are out of reach and
    // the record is rejected.
    EXPECT_EQ(decodeUtf8Record(record, 2, out, 8), 0);
    EXPECT_EQ(countUtf8RecordChars(record, 2), 0);
    EXPECT_EQ(encodeUtf8Record(text, 2, record, 2), 0);
}

TEST(TextTest, ParseHexAndInt)
{
    struct Case {
        const char* text;
        int32_t hex;
        int32_t decimal;
    };
    // The two parsers differ at the front: parseInt skips spaces and takes a sign, parseHex does
    // neither. Both stop at the first foreign character, so "1bZ" gives 0x1b = 27 and 1, and
    // "0x10" gives 0 because x ends it.
    const Case cases[] = {
        {"1bZ", 27, 1},       {"x1", 0, 0}, {"FF", 255, 0},      {"0x10", 0, 0}, {"", 0, 0},
        {"  -42abc", 0, -42}, {"+7", 0, 7}, {"ffffffff", -1, 0}, {"12", 18, 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseHex(c.text), c.hex) << c.text;
        EXPECT_EQ(parseInt(c.text), c.decimal) << c.text;
    }
    EXPECT_EQ(parseHex(nullptr), 0);
    EXPECT_EQ(parseInt(nullptr), 0);
}

TEST(TextTest, CopiesAndComparisons)
{
    char narrow[16];
    narrowCopy(narrow, "ab");
    narrowConcat(narrow, "cd");
    EXPECT_STREQ(narrow, "abcd");
    EXPECT_EQ(narrowLength(narrow), 4);
    EXPECT_EQ(compareNarrow("abc", "abc"), 0);
    EXPECT_LT(compareNarrow("abc", "abd"), 0);
    // 0xE9 counts as 233, above 'e' at 101; as a signed char it would be negative and sort first.
    EXPECT_GT(compareNarrow("\xE9", "e"), 0);  // unsigned bytes

    char16_t wide[16];
    wideCopy(wide, u"ab");
    wideConcat(wide, u"\u20AC");
    EXPECT_EQ(std::u16string(wide), u"ab\u20AC");
    EXPECT_EQ(wideLength(wide), 3);
    EXPECT_EQ(compareWide(u"ab", u"ab"), 0);
    EXPECT_LT(compareWide(u"ab", u"abc"), 0);

    char16_t n[4] = {u'#', u'#', u'#', u'#'};
    wideCopyN(n, u"wxyz", 3);
    EXPECT_EQ(std::u16string(n, 3), std::u16string(u"wx\0", 3));
    EXPECT_EQ(n[3], u'#');
}

TEST(TextTest, NarrowWideConversionIsLatin1AndBounded)
{
    char16_t wide[8];
    narrowToWide(wide, "a\xE9");
    EXPECT_EQ(std::u16string(wide), u"a\u00E9");
    char narrow[8];
    wideToNarrowCopy(narrow, u"a\u00E9\u20AC");
    EXPECT_STREQ(narrow, "a\xE9?");
    char small[4] = {'#', '#', '#', '#'};
    wideToNarrow(small, u"abcdef", 3);
    EXPECT_EQ(std::string(small, 4), std::string("ab\0#", 4));
}

TEST(TextTest, CaseMappingMatchesUnicodeWithoutTheLocale)
{
    // The C library's wide case mapping under a UTF-8 locale is the independent reference; the
    // engine's own table must agree over the ranges it covers and never consult the locale.
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    // Copied because a later setlocale call may overwrite the string it returned.
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        GTEST_SKIP() << "no C.UTF-8 locale";
    const std::pair<uint32_t, uint32_t> ranges[] = {{0x0000, 0x017F}, {0x0386, 0x03CE}, {0x0400, 0x045F}};
    for (const auto& range : ranges) {
        for (uint32_t u = range.first; u <= range.second; ++u) {
            // EXPECT lets the loop go on after a mismatch, so the function still reaches the line
            // that restores the locale.
            EXPECT_EQ(static_cast<uint32_t>(toUpperUnit(static_cast<char16_t>(u))),
                      static_cast<uint32_t>(std::towupper(static_cast<wint_t>(u))))
                << std::hex << u;
            EXPECT_EQ(static_cast<uint32_t>(toLowerUnit(static_cast<char16_t>(u))),
                      static_cast<uint32_t>(std::towlower(static_cast<wint_t>(u))))
                << std::hex << u;
        }
    }
    std::setlocale(LC_CTYPE, "C");
    EXPECT_EQ(toUpperUnit(u'\u00E9'), u'\u00C9');  // the "C" locale would leave it
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(TextTest, InPlaceCaseConversion)
{
    char16_t text[] = u"Stra\u00DFe \u0161\u00FF \u0434a";
    // Sharp s has no single-unit capital in this mapping and stays as it is, so the text keeps its
    // length in place; U+00FF maps outside Latin-1 to U+0178.
    EXPECT_EQ(std::u16string(toUpperInPlace(text)), u"STRA\u00DFE \u0160\u0178 \u0414A");
    EXPECT_EQ(std::u16string(toLowerInPlace(text)), u"stra\u00DFe \u0161\u00FF \u0434a");
    EXPECT_EQ(toUpperInPlace(nullptr), nullptr);
}

TEST(FormatTest, WideFormatsFollowTheHandsetConventions)
{
    char16_t out[64];
    EXPECT_EQ(formatWide(out, 64, u"%d", -12), 3);
    EXPECT_EQ(std::u16string(out), u"-12");
    formatWide(out, 64, u"0x%8.8x", 0xBEEFu);
    EXPECT_EQ(std::u16string(out), u"0x0000beef");
    formatWide(out, 64, u"%s.%s", u"1", u"\u00E92");
    EXPECT_EQ(std::u16string(out), u"1.\u00E92");
    // In these wide formats %s reads 16-bit text and %S narrow text; swapping them would misread
    // the argument.
    formatWide(out, 64, u"File: %S, Line: %i", "a.cpp", 12);
    EXPECT_EQ(std::u16string(out), u"File: a.cpp, Line: 12");
    // A width of 5 pads "ab" on the left, -4 pads "cd" on the right, .2 cuts "xyz" to two units,
    // and %*d takes its width 3 from the arguments.
    formatWide(out, 64, u"[%5s|%-4S|%.2s|%c%C|%%|%lld|%*d]", u"ab", "cd", u"xyz", u'\u20AC', 'q', 1LL << 40, 3, 7);
    EXPECT_EQ(std::u16string(out), u"[   ab|cd  |xy|\u20ACq|%|1099511627776|  7]");
    formatWide(out, 64, u"%s%S", static_cast<const char16_t*>(nullptr), static_cast<const char*>(nullptr));
    EXPECT_EQ(std::u16string(out), u"(null)(null)");
}

// The plain decimal conversions are written without the C library; their text must be the one
// it writes, at the ends of the range too. The cut at a small capacity stays as for any text.
TEST(FormatTest, PlainDecimalsAreTheCLibrarysText)
{
    // The lowest int is written as a subtraction because 2147483648 does not fit an int literal.
    const int values[] = {0, 7, -1, 10, -10, 99, 999, 12345, -2147483647 - 1, 2147483647};
    for (int v : values) {
        char expected[32];
        for (const char* form : {"%d", "%i", "%u"}) {
            const std::u16string wide = form[1] == 'd' ? u"<%d>" : form[1] == 'i' ? u"<%i>" : u"<%u>";
            if (form[1] == 'u')
                std::snprintf(expected, sizeof expected, "<%u>", static_cast<unsigned int>(v));
            else
                std::snprintf(expected, sizeof expected, "<%d>", v);
            char16_t out[32];
            const int32_t n = formatWide(out, 32, wide.c_str(), v);
            EXPECT_EQ(std::u16string(expected, expected + std::strlen(expected)), std::u16string(out)) << form << v;
            EXPECT_EQ(static_cast<int32_t>(std::strlen(expected)), n) << form << v;
        }
    }
    char16_t small[4];
    char16_t full[32];
    // Both calls return 6, the full length of -12345, though the small buffer keeps -12 and a
    // terminator.
    const int32_t whole = formatWide(full, 32, u"%d", -12345);
    EXPECT_EQ(whole, formatWide(small, 4, u"%d", -12345));
    EXPECT_EQ(std::u16string(full, full + 3), std::u16string(small));
}

TEST(FormatTest, LongTextIsCutNotOverrun)
{
    const std::u16string longWide(1000, u'w');
    char16_t out[16];
    out[15] = u'#';
    // 1000 letters and 2 brackets make 1002; capacity 10 stores '<', 8 letters and the terminator.
    EXPECT_EQ(formatWide(out, 10, u"<%s>", longWide.c_str()), 1002);
    EXPECT_EQ(std::u16string(out), std::u16string(u"<") + std::u16string(8, u'w'));
    EXPECT_EQ(out[15], u'#');
    // A null buffer with capacity 0 measures the text without writing.
    EXPECT_EQ(formatWide(nullptr, 0, u"%d", 12345), 5);

    const std::string longNarrow(1000, 'n');
    char narrow[8];
    EXPECT_EQ(formatNarrow(narrow, sizeof narrow, "%s", longNarrow.c_str()), 1000);
    EXPECT_EQ(std::string(narrow), std::string(7, 'n'));
    // A huge width is clamped rather than overrunning the scratch space.
    char16_t wide[300];
    formatWide(wide, 300, u"%999d", 1);
    EXPECT_EQ(wideLength(wide), 200);
}

}  // namespace
