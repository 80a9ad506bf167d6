/*
 * Pins down how three string classes behave on ordinary, empty, null and out-of-range input, and
 * when memory runs out. The text overloads turn a value into a standard string and show a null
 * pointer as "<null>", which keeps "no text" apart from "empty text" in the comparisons. Byte
 * substrings are also checked against a slow reference walk. The classes differ on purpose-built
 * cases: String and ByteString take an inclusive substring end and keep their text when an append
 * fails, while ValueString takes an exclusive end and becomes empty.
 */
#include "core/text/ByteString.h"
#include "core/base/Memory.h"
#include "core/streams/MemoryInputStream.h"
#include "core/text/String.h"
#include "core/resources/ValueString.h"
#include "tools/writer/ByteWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Copies up to the first zero unit, so it says nothing about the stored length; tests that care
// check length() as well.
std::u16string text(const String& s) { return s.chars() ? std::u16string(s.chars()) : u"<null>"; }
std::u16string text(const ValueString& s) { return s.chars() ? std::u16string(s.chars()) : u"<null>"; }
std::string text(const ByteString& s) { return s.c_str() ? std::string(s.c_str()) : "<null>"; }

// The substring walk spelled out position by position, as a reference for the optimised form.
std::string referenceSubstring(const std::string& s, int32_t first, int32_t last)
{
    int64_t length = static_cast<int64_t>(s.size());
    if (length <= 0)
        return "";
    int64_t f = first < 0 ? 0 : first;
    // A negative last means "walk back to position 0". For (2, -1) the span is -2 and the count 3,
    // giving "cba"; for (0, -1) the span is 0, so one character is still taken.
    int64_t span = last < 0 ? -f : last - f;
    int64_t step = span < 0 ? -1 : 1;
    int64_t count = (span < 0 ? -span : span) + 1;
    std::string out;
    for (int64_t i = 0, p = f; i < count; ++i, p += step) {
        // Positions past the terminator are skipped rather than ending the walk. A backward walk
        // from 9 over seven characters skips 9 and 8, then meets the terminator at 7 and stops
        // with nothing collected.
        if (p < 0 || p > length)
            continue;
        char c = p == length ? '\0' : s[static_cast<size_t>(p)];
        if (c == '\0')
            break;
        out += c;
    }
    return out;
}

TEST(String, AppendAndAssign)
{
    String s;
    EXPECT_EQ(s.typeId(), TypeId_String);
    EXPECT_EQ(s.chars(), nullptr);
    // Appending null leaves the string without text, whereas appending an empty text gives it a
    // real, zero-length one.
    s.append(nullptr);
    EXPECT_EQ(s.chars(), nullptr);
    s.append(u"");
    ASSERT_NE(s.chars(), nullptr);
    EXPECT_EQ(s.length(), 0);
    // Narrow bytes widen one to one, so the byte E9 becomes the single unit U+00E9 and is not
    // decoded as UTF-8.
    s.append(u"ab").appendNarrow("c\xE9");
    EXPECT_EQ(text(s), u"abc\u00E9");
    EXPECT_EQ(s.length(), 4);
    // Source and destination are the same object, so the old four units must stay readable until
    // they have been copied behind themselves.
    s.appendString(s);  // its own text
    EXPECT_EQ(text(s), u"abc\u00E9abc\u00E9");
    String copy(s);
    copy.assignNarrow("xy");
    EXPECT_EQ(text(copy), u"xy");
    // Reassigning the copy must not reach back into s, which keeps its eight units.
    EXPECT_EQ(s.length(), 8);
    copy.assignNarrow("");
    EXPECT_EQ(copy.length(), 0);
    copy.assignString(s);
    EXPECT_EQ(text(copy), text(s));
    copy.clear();
    EXPECT_EQ(copy.chars(), nullptr);
    EXPECT_EQ(text(String(u"ab") + "cd"), u"abcd");
    EXPECT_EQ(text(u"x" + String()), u"x");
    // Joining two null strings stays null; ValueString's concat gives an empty text for the same
    // input.
    EXPECT_EQ(text(String() + String()), u"<null>");
}

TEST(String, FailedAllocationLeavesTheTextAsItWas)
{
    String s(u"keep");
    {
        // The guard makes an allocation fail while it is in scope. The inner block ends it before
        // the text is checked, and fired() confirms that the append really hit the failure.
        MemFailGuard fail(0);
        s.append(u"more");
        EXPECT_TRUE(fail.fired());
    }
    EXPECT_EQ(text(s), u"keep");
    ByteString b("keep");
    {
        MemFailGuard fail(0);
        b.append("more");
    }
    EXPECT_EQ(text(b), "keep");
}

// The end index is inclusive, so (1, 3) yields three units. A negative first counts as 0, an end
// past the text is cut, and a start at the terminator or beyond gives an empty text in either
// direction.
TEST(String, SubstringWalk)
{
    const struct {
        int32_t first, last;
        const char16_t* expected;
    } cases[] = {{1, 3, u"bcd"}, {3, 1, u"dcb"}, {2, -1, u"cba"}, {4, 99, u"ef"}, {0, -1, u"a"},
                 {-3, 1, u"ab"}, {6, 2, u""},    {9, 7, u""},     {5, 5, u"f"},   {7, 9, u""}};
    String s(u"abcdef");
    for (const auto& c : cases)
        EXPECT_EQ(text(s.substring(c.first, c.last)), c.expected) << c.first << "," << c.last;
    EXPECT_EQ(String().substring(0, 3).length(), 0);
}

TEST(ByteString, SubstringMatchesThePositionWalk)
{
    // Indexes from -3 to 10 cover positions before the text, on the terminator and beyond it for
    // each length, the longest text having seven characters. That makes 14 x 14 pairs per text.
    for (const std::string& s : {std::string(""), std::string("a"), std::string("=v"), std::string("abcdefg")})
        for (int32_t first = -3; first <= 10; ++first)
            for (int32_t last = -3; last <= 10; ++last)
                EXPECT_EQ(text(ByteString(s.c_str()).substring(first, last)), referenceSubstring(s, first, last))
                    << '"' << s << "\" " << first << "," << last;
}

TEST(String, SearchesAndTrim)
{
    String s(u"a=b=c");
    EXPECT_EQ(s.find(u"=", 0), 1);
    EXPECT_EQ(s.find(u"=", 2), 3);
    EXPECT_EQ(s.find(u"b=c", 0), -1);  // would end on the last unit: not tried
    // An empty needle matches at the start index up to and including the length, here 5, but not
    // past it.
    EXPECT_EQ(s.find(u"", 5), 5);
    EXPECT_EQ(s.find(u"", 6), -1);
    EXPECT_EQ(s.find(u"=", -4), 1);
    // Occurrences count from 1, and 0 gives the last one, which in this text is also the second.
    EXPECT_EQ(s.nthIndexOf(2, u'='), 3);
    EXPECT_EQ(s.nthIndexOf(0, u'='), 3);
    EXPECT_EQ(s.nthIndexOf(3, u'='), -1);
    // Finds the first unit that differs from the given one. A negative start counts as 0, and a
    // start past the end finds nothing.
    EXPECT_EQ(s.indexNotOf(-2, u'a'), 1);
    EXPECT_EQ(String(u"aaa").indexNotOf(0, u'a'), -1);
    EXPECT_EQ(s.indexNotOf(9, u'a'), -1);
    EXPECT_EQ(text(String(u"\t a b\r\n\f").trimmed()), u"a b");
    String blank = String(u" \t\n").trimmed();
    EXPECT_EQ(blank.length(), 0);
}

// The tag picks the decoding: UTF-8 bytes or raw 16-bit units. Malformed UTF-8 still returns true
// but yields an empty text, losing the valid "A" in front of it. Five raw bytes give two units and
// the odd byte is dropped. An unknown tag or an empty stream returns false and leaves null.
TEST(String, ReadFromStream)
{
    const struct {
        std::vector<uint8_t> bytes;
        uint32_t tag;
        bool result;
        std::u16string expected;
    } cases[] = {
        {ByteWriter().u8(0x41).u8(0xC3).u8(0xA9).data(), TextEncoding_Utf8, true, u"A\u00E9"},
        {ByteWriter().u8(0x41).u8(0xFF).data(), TextEncoding_Utf8, true, u""},
        {ByteWriter().utf8(u"Gr\u00FC\u00DFe \u20AC").data(), TextEncoding_Utf8, true, u"Gr\u00FC\u00DFe \u20AC"},
        {ByteWriter().u16(0x0041).u16(0x20AC).data(), TypeId_String, true, u"A\u20AC"},
        {ByteWriter().u16(0x0041).u16(0x0042).u8(0x43).data(), TypeId_String, true, u"AB"},
        {ByteWriter().u16(0x0041).data(), 0x12345678u, false, u"<null>"},
        {{}, TypeId_String, false, u"<null>"},
    };
    for (const auto& c : cases) {
        MemoryInputStream in;
        in.setBuffer(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        // Starts with a text so that the failing rows prove the old content is dropped and not
        // kept.
        String s(u"old");
        EXPECT_EQ(s.readFrom(in, c.tag), c.result);
        EXPECT_EQ(text(s), c.expected) << c.bytes.size() << " bytes, tag " << std::hex << c.tag;
    }
    // The swap flag does not apply: raw units are always little-endian.
    std::vector<uint8_t> bytes = ByteWriter().u16(0x20AC).data();
    MemoryInputStream swapped(true);
    swapped.setBuffer(bytes.data(), 2);
    String s;
    ASSERT_TRUE(s.readFrom(swapped, TypeId_String));
    EXPECT_EQ(text(s), u"\u20AC");
    EXPECT_EQ(s.length(), 1);
    // Only what is still available is read.
    std::vector<uint8_t> tail = ByteWriter().text("xyAB").data();
    MemoryInputStream in;
    in.setBuffer(tail.data(), 4);
    in.skip(2);
    ByteString b;
    ASSERT_TRUE(b.readFrom(in, TypeId_ByteString));
    EXPECT_EQ(text(b), "AB");
    EXPECT_FALSE(b.readFrom(in, TypeId_ByteString));  // nothing left
    // Attaches the data again so that the next refusal comes from the tag and not from an
    // exhausted stream.
    in.setBuffer(tail.data(), 4);
    EXPECT_FALSE(b.readFrom(in, TypeId_String));
}

TEST(String, ReadFailsCleanlyWhenMemoryRunsOut)
{
    std::vector<uint8_t> bytes = ByteWriter().utf8(u"abc").data();
    // Runs the same read with two guard values, so that the failure strikes at different
    // allocations. Both must leave null, never the old text or a half-built one.
    for (int32_t n = 0; n < 2; ++n) {
        MemoryInputStream in;
        in.setBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
        String s(u"old");
        // Declared after the string so that building "old" is not the allocation that fails.
        MemFailGuard fail(n);
        EXPECT_FALSE(s.readFrom(in, TextEncoding_Utf8));
        EXPECT_EQ(s.chars(), nullptr);
    }
}

TEST(ByteString, FindTrimAndAt)
{
    ByteString kv("a=b");
    EXPECT_EQ(kv.typeId(), TypeId_ByteString);
    EXPECT_EQ(kv.find("=", 0), 1);
    EXPECT_EQ(ByteString("ab=").find("=", 0), -1);  // a separator at the end is not seen
    EXPECT_EQ(kv.find("", 0), 0);
    EXPECT_EQ(kv.find("", 4), -1);
    EXPECT_EQ(kv.find(nullptr, 0), -1);
    EXPECT_EQ(text(ByteString(" \t \t").trimmed()), "");
    EXPECT_EQ(text(ByteString(" key \r\n").trimmed()), "key");
    EXPECT_EQ(text(ByteString("=v").substring(0, -1)), "=");
    // at() returns a signed value: the byte E9 is 233, and 233 - 256 = -23.
    EXPECT_EQ(ByteString("\xE9").at(0), -23);
    ByteString s;
    s.append(nullptr);
    EXPECT_EQ(s.c_str(), nullptr);
    s.assign("x").appendString(ByteString("yz"));
    EXPECT_EQ(text(s), "xyz");
    EXPECT_EQ(text("<" + s + ">"), "<xyz>");
    EXPECT_EQ(ByteString("abcb").nthIndexOf(2, 'b'), 3);
    EXPECT_EQ(ByteString("abcb").nthIndexOf(0, 'b'), 3);
    EXPECT_EQ(ByteString("abcb").indexNotOf(0, 'a'), 1);
    // Assigning through a reference to the same object must not free the text before it is copied.
    const ByteString& alias = s;
    s = alias;
    EXPECT_EQ(text(s), "xyz");
}

TEST(ValueString, ConstructionAndAssignment)
{
    EXPECT_EQ(ValueString().chars(), nullptr);
    EXPECT_EQ(ValueString(static_cast<const char16_t*>(nullptr)).chars(), nullptr);
    EXPECT_EQ(text(ValueString("caf\xE9")), u"caf\u00E9");
    // The second argument is an upper limit on the units copied, with one exception: 0 takes the
    // whole text.
    EXPECT_EQ(text(ValueString(u"abcdef", 3)), u"abc");
    EXPECT_EQ(text(ValueString(u"abc", 0)), u"abc");
    EXPECT_EQ(text(ValueString(u"ab", 5)), u"ab");  // stops at the end of the text
    ValueString v;
    v.assignInt(-42);
    EXPECT_EQ(text(v), u"-42");
    EXPECT_EQ(v.length(), 3);
    // The smallest value has no positive counterpart in 32 bits, so a conversion that simply
    // negated its input would overflow here.
    v.assignInt(INT32_MIN);
    EXPECT_EQ(text(v), u"-2147483648");
    v.assignChar(u'x');
    EXPECT_EQ(text(v), u"x");
    v.assignChar(0);
    EXPECT_TRUE(v.isEmpty());
    ValueString a(u"abc");
    ValueString b(a);
    b.toUpperCase();
    EXPECT_EQ(text(a), u"abc");  // copies share nothing
    a = b;
    EXPECT_EQ(text(a), u"ABC");
    const ValueString& alias = a;
    a = alias;
    EXPECT_EQ(text(a), u"ABC");
    a.assign(ValueString());
    EXPECT_EQ(a.chars(), nullptr);
    EXPECT_EQ(ValueString::fromInt(7).toInt(), 7);
    // Leading space is skipped, the sign is honoured, and parsing stops at the first unit that is
    // not a digit.
    EXPECT_EQ(ValueString(u" -12x").toInt(), -12);
    EXPECT_EQ(ValueString(u"9").digitValue(), 9);
}

TEST(ValueString, AppendAndConcat)
{
    ValueString v(u"ab");
    v.appendWide(u"");
    EXPECT_EQ(text(v), u"ab");
    v.appendWide(nullptr);
    v.append(ValueString());
    EXPECT_EQ(text(v), u"ab");
    v.appendInt(12);
    v.appendNarrow("-x");
    // Appending the value to itself doubles its six units to twelve, so the source must survive
    // the growth of its own text.
    v.append(v);
    EXPECT_EQ(text(v), u"ab12-xab12-x");
    EXPECT_EQ(text(ValueString().concat(ValueString())), u"");
    EXPECT_EQ(text(ValueString(u"a").concatWide(u"b")), u"ab");
    EXPECT_EQ(text(ValueString().concat(ValueString(u"z"))), u"z");
    ValueString kept(u"kept");
    {
        MemFailGuard fail(0);
        kept.appendWide(u"more");
    }
    EXPECT_TRUE(kept.isEmpty());  // a text that cannot be allocated leaves the value empty
}

TEST(ValueString, Comparisons)
{
    // A null value equals nothing, not even another null, while two empty texts are equal. An
    // empty prefix likewise never counts as a match in startsWith.
    EXPECT_FALSE(ValueString().equals(ValueString()));
    EXPECT_TRUE(ValueString(u"a").equals(ValueString(u"a")));
    EXPECT_TRUE(ValueString(u"").equals(ValueString(u"")));
    EXPECT_FALSE(ValueString(u"a").equals(ValueString(u"ab")));
    EXPECT_TRUE(ValueString(u"ab").isSameText(ValueString(u"ab")));
    EXPECT_TRUE(ValueString(u"ab").equalsWide(u"ab"));
    EXPECT_FALSE(ValueString().equalsWide(u""));
    EXPECT_TRUE(ValueString(u"abc").startsWith(u"ab"));
    EXPECT_FALSE(ValueString(u"abc").startsWith(ValueString(u"bc")));
    EXPECT_FALSE(ValueString(u"abc").startsWith(u""));
}

TEST(ValueString, Searches)
{
    // The needle "bcdbcx" matches five units from index 1 and then meets the end of the text, so
    // the comparison must stop there. Unlike String's find, a match that ends on the last unit
    // counts: "bc" from 2 is found at 4. An empty needle is never found.
    ValueString s(u"abcdbc");
    const struct {
        const char16_t* needle;
        int32_t start, expected;
    } cases[] = {{u"bc", 0, 1},  {u"bc", 2, 4},      {u"bc", 5, -1}, {u"", 0, -1},         {u"cx", 0, -1},
                 {u"bcd", 0, 1}, {u"bcdbcx", 0, -1}, {u"c", -3, 2},  {u"abcdbcabc", 0, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(s.indexOfWideFrom(c.needle, c.start), c.expected) << c.start;
    EXPECT_EQ(ValueString(u"abcd").indexOf(ValueString(u"bc")), 1);
    EXPECT_EQ(ValueString(u"abcd").indexOf(ValueString()), -1);
    EXPECT_EQ(s.indexOfChar(u'c'), 2);
    EXPECT_EQ(s.indexOfCharFrom(u'c', 3), 5);
    EXPECT_EQ(s.indexOfCharFrom(u'c', 6), -1);
    EXPECT_EQ(s.indexOfCharFrom(u'c', 60), -1);  // past the text: never read beyond it
    EXPECT_EQ(s.indexOfCharFrom(u'a', -1), 0);
    EXPECT_EQ(ValueString().indexOfChar(u'a'), -1);
}

TEST(ValueString, Substrings)
{
    ValueString s(u"abcd");
    // Here the end is exclusive. Equal indexes give a real empty text, while a start above the end
    // gives null.
    ValueString same = s.substring(2, 2);
    EXPECT_NE(same.chars(), nullptr);
    EXPECT_EQ(same.length(), 0);
    EXPECT_EQ(text(s.substring(1, 3)), u"bc");
    EXPECT_EQ(s.substring(3, 1).chars(), nullptr);
    EXPECT_EQ(text(s.substring(2, 40)), u"cd");
    EXPECT_EQ(text(s.substring(-2, 1)), u"a");
    EXPECT_EQ(text(s.substringFrom(1)), u"bcd");
    EXPECT_EQ(text(s.substringFrom(4)), u"");
    EXPECT_EQ(text(s.substringFrom(9)), u"");
    EXPECT_EQ(*s.unitPointer(3), u'd');
}

TEST(ValueString, TrimAndCaseChangeTheValueItself)
{
    ValueString v(u"  a b  ");
    // The call trims v in place and also returns the result, so both hold "a b" afterwards. Only
    // spaces are removed; tabs and line ends stay, unlike String's trimmed().
    ValueString t = v.trimmed();
    EXPECT_EQ(text(t), u"a b");
    EXPECT_EQ(t.length(), 3);
    EXPECT_EQ(text(v), u"a b");
    EXPECT_EQ(v.length(), 3);
    ValueString tabs(u"\ta \n");
    EXPECT_EQ(text(tabs.trimmed()), u"\ta \n");
    ValueString spaces(u"   ");
    EXPECT_EQ(spaces.trimmed().length(), 0);
    EXPECT_EQ(spaces.length(), 0);
    EXPECT_TRUE(spaces.isEmpty());

    // Case changes map unit to unit, so the sharp s stays as it is: its usual capital form is two
    // letters and would alter the length. U+00E9 and U+0161 do have single-unit capitals.
    ValueString word(u"stra\u00DFe \u00E9t\u00E9 \u0161");
    ValueString upper = word.toUpperCase();
    EXPECT_EQ(text(upper), u"STRA\u00DFE \u00C9T\u00C9 \u0160");
    EXPECT_EQ(text(word), text(upper));
    EXPECT_EQ(text(word.toLowerCase()), u"stra\u00DFe \u00E9t\u00E9 \u0161");
    ValueString none;
    EXPECT_EQ(none.toUpperCase().chars(), nullptr);
}

}  // namespace
