/*
 * Tests the debug helpers: hex dumps, bounded logging, assertions and text copying. The fixture
 * installs a sink that appends each reported line to a vector, so the tests compare exact text.
 * The assertion that traps runs as a death test with its own sink.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/Debug.h"

namespace {

class DebugTest : public ::testing::Test {
protected:
    void SetUp() override { setDebugSink(&DebugTest::collect, &myLines); }
    // The sink holds a pointer to myLines, so it must be removed before the fixture is destroyed.
    void TearDown() override { setDebugSink(nullptr, nullptr); }

    static void collect(void* user, const char* text) { static_cast<std::vector<std::string>*>(user)->push_back(text); }

    std::vector<std::string> myLines;
};

TEST_F(DebugTest, HexDumpOfAShortGroup)
{
    const uint8_t bytes[] = {0x41, 0x42, 0x00, 0x7F, 0x20};
    hexDump("sprite", bytes, 5);
    // Five of eight columns are filled, so the padding is 3 * 3 = 9 blanks; 0x00 and 0x7F print as
    // dots, 0x20 as itself.
    ASSERT_EQ(myLines.size(), 1u);
    // Each byte and its blank, three blanks per missing byte, two blanks, the characters.
    EXPECT_EQ(myLines[0], "sprite: 0000: 41 42 00 7f 20 " + std::string(9, ' ') + "  " + "AB.. ");
}

TEST_F(DebugTest, HexDumpLinesAndLabels)
{
    uint8_t bytes[16];
    for (int k = 0; k < 16; ++k)
        bytes[k] = static_cast<uint8_t>('a' + k);
    hexDump("averyverylonglabel", bytes, 16);
    ASSERT_EQ(myLines.size(), 2u);
    // The label is cut to nine characters, and the second line's offset is 8.
    EXPECT_EQ(myLines[0], "averyvery: 0000: 61 62 63 64 65 66 67 68   abcdefgh");
    EXPECT_EQ(myLines[1], "averyvery: 0008: 69 6a 6b 6c 6d 6e 6f 70   ijklmnop");
    myLines.clear();
    hexDump("x", bytes, 0);
    EXPECT_TRUE(myLines.empty());
}

TEST_F(DebugTest, HexDumpOfPercentSignsIsNotUsedAsAFormat)
{
    // The dumped bytes end up in the line; "%s%n" there must come out literally.
    const uint8_t bytes[] = {'%', 's', '%', 'n'};
    hexDump("fmt", bytes, 4);
    ASSERT_EQ(myLines.size(), 1u);
    EXPECT_EQ(myLines[0], "fmt: 0000: 25 73 25 6e " + std::string(12 + 2, ' ') + "%s%n");
}

TEST_F(DebugTest, LogIsBoundedToItsBuffer)
{
    const std::string longText(5000, 'z');
    debugLog("[%s]", longText.c_str());
    ASSERT_EQ(myLines.size(), 1u);
    // One byte of the buffer goes to the terminator.
    EXPECT_EQ(myLines[0].size(), DebugBufferSize - 1);
    EXPECT_EQ(myLines[0].substr(0, 3), "[zz");
}

TEST_F(DebugTest, AssertWithATrueConditionDoesNothing)
{
    assertFailed(1, "file.cpp", 3);
    EXPECT_TRUE(myLines.empty());
}

TEST(DebugDeathTest, AssertWithAFalseConditionLogsAndTraps)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The statement runs in a child process, so the sink is set inside it and writes to stderr,
    // where the pattern is matched.
    EXPECT_DEATH(
        {
            setDebugSink([](void*, const char* text) { fprintf(stderr, "%s\n", text); }, nullptr);
            assertFailed(0, "game.cpp", 42);
        },
        "ASSERT FAILED - File: game.cpp, Line: 42");
}

TEST(DebugTextTest, CopyTextAlwaysTerminates)
{
    char buffer[6] = {'#', '#', '#', '#', '#', '#'};
    copyText(buffer, "abcdefgh", 4);
    // Size 4 means three characters plus the terminator; the explicit length 6 also compares the
    // bytes after it, which must stay '#'.
    EXPECT_EQ(std::string(buffer, 6), std::string("abc\0##", 6));
    copyText(buffer, "ab", 0);  // size 0 touches nothing
    EXPECT_EQ(buffer[0], 'a');
}

}  // namespace
