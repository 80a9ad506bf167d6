// "properties.dat" parsing, queries, the missing-file fallback and the version texts.
#include "core/base/Memory.h"
#include "core/streams/MemoryInputStream.h"
#include "core/files/Properties.h"
#include "core/text/String.h"
#include "tools/writer/ByteWriter.h"
#include "tests/support/MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<const char*, const char*>>;

// The fatal assertion needs a void function and leaves only this helper, not the calling test. The
// byte vector must outlive the load, since the stream is given its address. Callers judge the
// outcome by the table alone.
void loadText(Properties& properties, const std::string& text)
{
    std::vector<uint8_t> bytes = ByteWriter().text(text).data();
    MemoryInputStream in;
    ASSERT_TRUE(in.setBuffer(bytes.data(), static_cast<uint32_t>(bytes.size())));
    properties.load(in);
}

TEST(PropertiesFile, ParsesLines)
{
    struct Case {
        const char* name;
        // A std::string with an explicit length, because one case has zero bytes inside the text.
        std::string text;
        Pairs present;  // key -> value
        // Catches entries that the list above does not name, such as a comment or an empty value
        // taken for a property.
        int32_t count;
    };
    // An equals sign is preferred over a colon wherever it stands, unless it is the last
    // character. So "k:v=w" splits into "k:v" and "w", while "k:v=" falls back to the colon and
    // gives "k" and "v=".
    const Case cases[] = {
        {"first key wins, colon separator", "a = 1\na = 2\nb:yes\n", {{"a", "1"}, {"b", "yes"}}, 2},
        {"equals sign before colon", "url=x:y\n", {{"url", "x:y"}}, 1},
        {"equals sign after colon still first", "k:v=w\n", {{"k:v", "w"}}, 1},
        {"equals sign as last character is not a separator", "k:v=\n", {{"k", "v="}}, 1},
        {"comments, empty lines, empty keys and values",
         "# c=1\n! d=2\n\n e = \n = f\nnovalue\ng=h\n",
         {{"g", "h"}},
         1},
        {"final line without line feed", "a=1\nb=2", {{"a", "1"}, {"b", "2"}}, 2},
        {"CR LF reads like LF",
         "a=1\r\nk:v=\r\nsp = two words \r\n",
         {{"a", "1"}, {"k", "v="}, {"sp", "two words"}},
         3},
        {"tabs and form feeds trimmed", "\tkey\f=\t value\t\n", {{"key", "value"}}, 1},
        {"zero bytes dropped", std::string("a\0b=c\0d\n", 8), {{"ab", "cd"}}, 1},
        {"keys are case-sensitive", "Key=1\nkey=2\n", {{"Key", "1"}, {"key", "2"}}, 2},
        {"a comment sign later in the line is text", "a=#1\n", {{"a", "#1"}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Properties properties;
        loadText(properties, c.text);
        EXPECT_EQ(properties.count(), c.count);
        for (const auto& kv : c.present) {
            ASSERT_TRUE(properties.has(kv.first)) << kv.first;
            EXPECT_STREQ(properties.getString(kv.first), kv.second);
        }
    }
}

TEST(PropertiesFile, LoadReplacesTheTable)
{
    Properties properties;
    loadText(properties, "a=1\n");
    loadText(properties, "b=2\n");
    EXPECT_FALSE(properties.has("a"));
    EXPECT_TRUE(properties.has("b"));
}

TEST(PropertiesFile, AllocationFailuresDropEntriesCleanly)
{
    // Each pass lets n allocations succeed and fails the next, so every allocation of the load
    // gets its turn. The loop ends with the first pass in which nothing failed; the bound of 200
    // stops it if that never comes.
    for (int32_t n = 0;; ++n) {
        ASSERT_LT(n, 200);
        Properties properties;
        bool fired;
        {
            MemFailGuard guard(n);
            loadText(properties, "a=1\nlong key with words = a longer value than the rest\nb=2\n");
            // Read while the guard still exists. The checks come after its scope, so they cannot
            // run into the injected failure.
            fired = guard.fired();
        }
        // Whatever was kept is whole.
        if (properties.has("a")) {
            EXPECT_STREQ(properties.getString("a"), "1");
        }
        if (properties.has("b")) {
            EXPECT_STREQ(properties.getString("b"), "2");
        }
        // Entries may be missing after a failure, so the full count is demanded only from the pass
        // without one.
        if (!fired) {
            EXPECT_EQ(properties.count(), 3);
            break;
        }
    }
}

TEST(PropertiesFile, TypedQueries)
{
    Properties properties;
    loadText(properties, "on=true\nupper=True\nn=42\nneg=-7\ntext=abc\n");
    EXPECT_TRUE(properties.getBool("on"));
    // Only the lower-case word counts as true. An absent key also gives false, so has() is needed
    // to tell the two apart.
    EXPECT_FALSE(properties.getBool("upper"));
    EXPECT_FALSE(properties.getBool("absent"));
    EXPECT_EQ(properties.getInt("n"), 42);
    EXPECT_EQ(properties.getInt("neg"), -7);
    EXPECT_EQ(properties.getInt("absent"), 0);
    EXPECT_EQ(properties.getString("absent"), nullptr);
    EXPECT_EQ(properties.getString(nullptr), nullptr);
    // add() keeps to the parser's rules: the first value of a key stays, and an empty key or value
    // is refused.
    EXPECT_FALSE(properties.add("n", "1"));
    EXPECT_FALSE(properties.add("", "1"));
    EXPECT_FALSE(properties.add("x", ""));
    EXPECT_FALSE(properties.add(nullptr, "1"));
    EXPECT_TRUE(properties.add("x", "1"));
    EXPECT_EQ(properties.indexOf(0x12345678u), -1);
}

// Handed to the callback as its user data; the call count shows whether the fallback was asked at
// all.
struct FallbackProbe {
    int calls = 0;
    bool answer = true;
};

// Fills the table being loaded directly; the returned flag becomes the result of the load.
bool fallbackLoads(Properties& properties, void* userData)
{
    FallbackProbe* probe = static_cast<FallbackProbe*>(userData);
    ++probe->calls;
    properties.add("FROM", "archive");
    return probe->answer;
}

TEST(PropertiesFile, MissingFileAsksTheFallback)
{
    MemoryFileSystem fs;
    FallbackProbe probe;
    // The registration outlasts single loads and holds the address of a local, so it must be
    // cleared before this test returns.
    setPropertiesFallback(fallbackLoads, &probe);
    Properties properties;

    EXPECT_TRUE(loadPropertiesFile(properties, u"properties.dat", &fs));
    EXPECT_EQ(probe.calls, 1);
    EXPECT_STREQ(properties.getString("FROM"), "archive");

    fs.put(u"properties.dat", ByteWriter().text("Zuvo-Test-Localisation=true\n").data());
    // A file that exists wins: the fallback is not called again, and the entry it added earlier is
    // gone because loading replaces the table.
    EXPECT_TRUE(loadPropertiesFile(properties, u"properties.dat", &fs));
    EXPECT_EQ(probe.calls, 1);
    EXPECT_FALSE(properties.has("FROM"));
    EXPECT_TRUE(properties.getBool("Zuvo-Test-Localisation"));

    // An empty file is there: no properties, and the archive is not asked.
    fs.put(u"properties.dat", {});
    // Success therefore does not promise any entries, only that the file was there.
    EXPECT_TRUE(loadPropertiesFile(properties, u"properties.dat", &fs));
    EXPECT_EQ(properties.count(), 0);
    EXPECT_EQ(probe.calls, 1);

    setPropertiesFallback(nullptr, nullptr);
    MemoryFileSystem none;
    // With no fallback registered a missing file is a failure.
    EXPECT_FALSE(loadPropertiesFile(properties, u"properties.dat", &none));
    EXPECT_EQ(properties.count(), 0);
}

TEST(VersionTexts, VersionAndBuildTag)
{
    String version;
    versionString(version);
    EXPECT_EQ(std::u16string(version.chars()), u"1.0");
    String tag;
    buildTagString(tag);
    std::u16string t(tag.chars());
    const std::u16string prefix = u"\n\n\n\n\n\n$Name: QUORVEL_20090324-1103_B $\n";
    // A backward search from position 0 can only match there, so this is a test for the prefix.
    EXPECT_EQ(t.rfind(prefix, 0), 0u);
    // "Mmm dd yyyy hh:mm:ss" follows.
    ASSERT_EQ(t.size(), prefix.size() + 20u);
    // "Mmm dd yyyy" takes 11 characters, which puts the space at offset 11, the first colon at 14
    // and the length at 20. Only this shape is checked, not the date itself.
    EXPECT_EQ(t[prefix.size() + 11], u' ');
    EXPECT_EQ(t[prefix.size() + 14], u':');
}

}  // namespace
