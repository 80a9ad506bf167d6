/*
 * Checks case mapping, conversion between byte strings and 16-bit strings, and the search for a
 * string's last matching character. Case mapping is compared with the C library over whole ranges,
 * while the conversions use short strings with known code units. Both the size query and the real
 * conversion are exercised, along with a target that is too small and input that is not
 * well-formed UTF-8.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>
#include <string>

#include "platform/ceapi/ceText.h"

namespace {

// The C library's case tables in a UTF-8 locale are the independent reference for the ranges the
// substitute claims to map.
TEST(TextTest, CaseMappingMatchesTheCLibraryOnTheCoveredRanges)
{
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    // The pointer from setlocale may be overwritten by the next call, so the name is copied before
    // the locale changes.
    const std::string saved = previous != nullptr ? previous : "C";
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
        GTEST_SKIP() << "no C.UTF-8 locale";
    const std::pair<uint32_t, uint32_t> ranges[] = {{0, 0x17F}, {0x386, 0x3CE}, {0x400, 0x45F}};
    for (const auto& range : ranges) {
        for (uint32_t c = range.first; c <= range.second; ++c) {
            SCOPED_TRACE(c);
            const uint32_t upper = static_cast<uint32_t>(std::towupper(static_cast<wint_t>(c)));
            const uint32_t lower = static_cast<uint32_t>(std::towlower(static_cast<wint_t>(c)));
            // A mapping above 0xFFFF would not fit a WCHAR; in that case the character is expected
            // back unchanged.
            EXPECT_EQ(ceToUpper16(static_cast<WCHAR>(c)), upper <= 0xFFFF ? upper : c);
            EXPECT_EQ(ceToLower16(static_cast<WCHAR>(c)), lower <= 0xFFFF ? lower : c);
        }
    }
    // The locale is process-wide, so it is put back for the tests that follow.
    std::setlocale(LC_CTYPE, saved.c_str());
    EXPECT_EQ(ceToUpper16(0x4E2D), 0x4E2D);
}

TEST(TextTest, ConversionRoundTripsAndReportsSizes)
{
    const char utf8[] = "K\xC3\xA4se \xE2\x82\xAC \xF0\x9F\x98\x80";
    WCHAR wide[32];
    // A null target of size 0 asks for the needed length, and a source length of -1 makes the
    // terminator count.
    const int needed = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    EXPECT_EQ(needed, 10);  // K a s e space euro space two surrogates terminator
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 32), needed);
    EXPECT_EQ(wide[1], 0xE4);
    EXPECT_EQ(wide[5], 0x20AC);
    // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower ten,
    // 0x200, give 0xDE00.
    EXPECT_EQ(wide[7], 0xD83D);
    EXPECT_EQ(wide[8], 0xDE00);
    char back[32];
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, back, 32, nullptr, nullptr), static_cast<int>(sizeof(utf8)));
    EXPECT_STREQ(back, utf8);

    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 3), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    // Latin-1 code page: bytes are code points; wider characters become the default.
    const char latin[] = {'a', static_cast<char>(0xE9), 0};
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, latin, -1, wide, 32), 3);
    EXPECT_EQ(wide[1], 0xE9);
    const WCHAR mixed[] = {u'x', 0x20AC, 0};
    BOOL usedDefault = FALSE;
    // The explicit length of 2 leaves the terminator out, so the result is 2 rather than 3.
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, mixed, 2, back, 32, nullptr, &usedDefault), 2);
    EXPECT_EQ(back[1], '?');
    EXPECT_TRUE(usedDefault);
}

TEST(TextTest, IllFormedUtf8BecomesReplacementCharacters)
{
    // In these cases each offending byte yields one U+FFFD: two for the overlong pair, three for
    // the surrogate.
    const struct {
        const char* bytes;
        std::u16string expected;
    } cases[] = {
        {"\xC3", u"\xFFFD"},                      // cut short
        {"\xC0\xAF", u"\xFFFD\xFFFD"},            // overlong
        {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},  // encoded surrogate
        {"a\x80z", u"a\xFFFDz"},                  // stray continuation
    };
    for (const auto& c : cases) {
        WCHAR wide[16];
        const int n = MultiByteToWideChar(CP_UTF8, 0, c.bytes,
                                          static_cast<int>(std::char_traits<char>::length(c.bytes)), wide, 16);
        EXPECT_EQ(std::u16string(wide, static_cast<size_t>(n)), c.expected) << c.bytes;
    }
}

TEST(TextTest, LastCharacterSearch)
{
    const WCHAR text[] = u"\\a\\b";
    EXPECT_EQ(ceWideStrRChr(text, u'\\'), text + 2);
    EXPECT_EQ(ceWideStrRChr(text, u'z'), nullptr);
    // Searching for zero finds the terminator, as strrchr does.
    EXPECT_EQ(ceWideStrRChr(text, 0), text + 4);
    EXPECT_EQ(ceWideLength(text), 4u);
}

}  // namespace
