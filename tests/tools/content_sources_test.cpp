// The content sources a person edits: each reader names the file and line of every mistake and
// keeps the rest; levels become pieces, objects and a mask in which only ground is solid.
#include "tools/content/Art.h"
#include "tools/content/ArtIcons.h"
#include "tools/content/Levels.h"
#include "tools/content/Sources.h"
#include "tools/content/SpriteSheet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

class SourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        myDir = std::filesystem::temp_directory_path() /
                ("quorvel-sources-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(myDir);
    }
    void TearDown() override { std::filesystem::remove_all(myDir); }

    std::string write(const std::string& name, const std::string& text)
    {
        const std::string path = (myDir / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::filesystem::path myDir;
};

bool mentions(const std::vector<std::string>& errors, const std::string& part)
{
    for (const std::string& e : errors)
        if (e.find(part) != std::string::npos)
            return true;
    return false;
}

TEST_F(SourcesTest, TextsUnescapeAndReportBadLines)
{
    const std::string path = write("t.txt",
                                   "# comment\n@name Deutsch\n21FF0128 Spiel\\nen\\s  \n21FF0128 "
                                   "again\nnonsense\n21FF0129 \n21FF0130 Grüße|Titel\n");
    TextSource source;
    std::vector<std::string> errors;
    EXPECT_FALSE(readTextSource(path, &source, &errors));
    EXPECT_EQ(u"Deutsch", source.myName);
    EXPECT_EQ(u"again", source.myTexts[0x21FF0128]);  // the later line wins, the repeat is reported
    EXPECT_EQ(u"Grüße|Titel", source.myTexts[0x21FF0130]);
    EXPECT_TRUE(mentions(errors, "t.txt:4: text 21FF0128 given twice"));
    EXPECT_TRUE(mentions(errors, "t.txt:5: wants a text id and a text"));
    EXPECT_TRUE(mentions(errors, "t.txt:6:"));
    TextSource escaped;
    std::vector<std::string> none;
    ASSERT_TRUE(readTextSource(write("e.txt", "@name X\n1 a\\nb\\s\n"), &escaped, &none));
    EXPECT_EQ(u"a\nb ", escaped.myTexts[1]);  // "\s" keeps a trailing space that trimming drops
}

TEST_F(SourcesTest, MelodiesAndLevelsReportBadLines)
{
    Melody melody;
    std::vector<std::string> errors;
    EXPECT_FALSE(readMelody(write("m.txt", "C5/1\ntempo 999\nvoice saw 50\nvoice sine 50\nC5/1 H2/1 r/0 A4/0.5\n"),
                            &melody, &errors));
    EXPECT_TRUE(mentions(errors, "m.txt:1: notes before the first voice"));
    EXPECT_TRUE(mentions(errors, "m.txt:2: tempo"));
    EXPECT_TRUE(mentions(errors, "m.txt:3: voice"));
    EXPECT_TRUE(mentions(errors, "bad note H2/1"));
    EXPECT_TRUE(mentions(errors, "bad note r/0"));
    ASSERT_EQ(1u, melody.myVoices.size());
    ASSERT_EQ(2u, melody.myVoices[0].myNotes.size());  // C5 and A4 kept
    EXPECT_EQ(72, melody.myVoices[0].myNotes[0].myMidi);
    EXPECT_EQ(69, melody.myVoices[0].myNotes[1].myMidi);

    LevelSource level;
    errors.clear();
    EXPECT_FALSE(readLevelSource(write("l.txt", "theme x\nskill 4\nwobble 1\nmap\n...\n"), &level, &errors));
    EXPECT_TRUE(mentions(errors, "l.txt:1: theme wants 1 numbers"));
    EXPECT_TRUE(mentions(errors, "l.txt:2: skill wants 2 numbers"));
    EXPECT_TRUE(mentions(errors, "l.txt:3: unknown line wobble"));
    EXPECT_TRUE(mentions(errors, "map without end"));
}

TEST_F(SourcesTest, LevelMaskHoldsGroundButNotWater)
{
    // A palette without names: every colour is black, which is still a drawn (solid) pixel.
    Palette palette;
    ContentArchive archive;
    const ArtContext art{palette, archive};
    const Canvas tiles = themeTiles(art, 0);
    LevelSource source;
    source.myName = "water";
    source.myMap = {"........", "........", "........", "........", "........",
                    "........", "........", ".E.W..X.", "########"};
    LevelBuilder level;
    std::vector<std::string> errors;
    ASSERT_TRUE(buildLevel(source, tiles, &level, &errors)) << errors.front();
    ASSERT_EQ(256, level.width());
    ASSERT_EQ(288, level.height());
    const Bytes mask = level.mask();
    auto solid = [&mask](int32_t x, int32_t y) {
        const int32_t p = x + y * 256;
        return (mask[static_cast<size_t>(p / 8)] >> (p % 8) & 1) != 0;
    };
    EXPECT_TRUE(solid(10, 256));    // the bottom row of solid tiles
    EXPECT_FALSE(solid(100, 240));  // the water of tile 26 (its zone) is no ground
    EXPECT_FALSE(solid(100, 230));  // nor is the air above it
    // Objects: the entrance at its cell, the exit standing with its box six pixels into the floor.
    const Bytes objects = level.objects();
    ASSERT_EQ(6u + 2 * 5u, objects.size());
    EXPECT_EQ(0, objects[6]);
    EXPECT_EQ(1, objects[11]);
    const int32_t exitY = static_cast<int16_t>(objects[12] << 8 | objects[13]);
    EXPECT_EQ(256 + 6 - 56, exitY);

    source.myMap[7][3] = 'Q';
    source.myTheme = 1;
    source.myMap[8][0] = 'W';  // water is a theme 0 and 2 tile
    errors.clear();
    EXPECT_FALSE(buildLevel(source, themeTiles(art, 1), &level, &errors));
    EXPECT_TRUE(mentions(errors, "'Q'"));
    EXPECT_TRUE(mentions(errors, "'W' is no tile of theme 1"));
}

TEST(SkillIconTest, EverySkillHasAShapeOfItsOwnAtBothSizes)
{
    // With a palette without names every colour is black: only the shapes can tell icons apart.
    Palette palette;
    ContentArchive archive;
    const ArtContext art{palette, archive};
    for (const int32_t size : {18, 22}) {
        std::vector<std::vector<bool>> shapes;
        for (int32_t skill = 0; skill < 14; ++skill) {
            Canvas c(size, size);
            drawSkillIcon(art, c, skill, 0, 0, size);
            std::vector<bool> shape;
            for (int32_t y = 0; y < size; ++y)
                for (int32_t x = 0; x < size; ++x)
                    shape.push_back(c.at(x, y) != Canvas_Key);
            shapes.push_back(shape);
        }
        // Two icons differ in at least a third of the pixels that either of them covers.
        for (size_t a = 0; a < shapes.size(); ++a)
            for (size_t b = a + 1; b < shapes.size(); ++b) {
                int32_t either = 0;
                int32_t differ = 0;
                for (size_t i = 0; i < shapes[a].size(); ++i) {
                    either += shapes[a][i] || shapes[b][i];
                    differ += shapes[a][i] != shapes[b][i];
                }
                EXPECT_GE(differ * 3, either) << "skills " << a << " and " << b << " at size " << size;
            }
    }
}

TEST(SpriteSheetTest, IdenticalPicturesShareARegionAndMirrorsAPart)
{
    Canvas a(4, 3, 0x102030), b(4, 3, 0x405060);
    SpriteSheet s;
    s.addFrame(a, 0, -3);
    s.addFrame(b, 0, -3);
    s.addFrame(a, 0, -3);
    s.addFrame(a, 0, -3, true);
    s.addSequence({0, 1, 2, 3}, 50);
    EXPECT_EQ(8, s.sheet().width());  // two distinct pictures side by side
    const Bytes bytes = s.animation().build();
    // Mode 1, narrow, two regions (two rectangles of four bytes), then three parts: the two
    // pictures as they are and the first mirrored (transform 2).
    ASSERT_GT(bytes.size(), 4u + 8u + 2u + 6u);
    EXPECT_EQ(1, bytes[0]);
    EXPECT_EQ(2, bytes[3]);
    const size_t parts = 4 + 1 + 8;  // the part count follows the icon count and the two rectangles
    EXPECT_EQ(3, bytes[parts + 1]);
    EXPECT_EQ(0, bytes[parts + 2]);  // part 0: region 0 as it is
    EXPECT_EQ(0, bytes[parts + 3]);
    EXPECT_EQ(0, bytes[parts + 6]);  // part 2: region 0 ...
    EXPECT_EQ(2, bytes[parts + 7]);  // ... mirrored
    EXPECT_EQ(std::vector<int32_t>{4}, s.sequenceLengths());
}

}  // namespace
