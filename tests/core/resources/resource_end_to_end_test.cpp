// A whole archive as the game uses it: directory, two languages, packs, blob, int list, alias,
// sound, properties fallback, and data read big-endian through a reader.
#include "core/files/Properties.h"
#include "core/resources/ResourceReader.h"
#include "core/resources/SoundResource.h"
#include "core/text/String.h"
#include "tests/core/resources/archive_fixture.h"
#include "tools/writer/ByteWriter.h"

#include <gtest/gtest.h>

namespace {

// Writes one archive with every kind of content the tests need and reads it back through the
// manager, the way a program would. gameArchive builds it; the first test then walks through
// languages and texts, shared use of one blob, an int list and a decoded sound, and closes the
// manager. The second test opens the archive alone and uses its entry 0 in place of a properties
// file. The ids above the builders have to match the keys and the order in which gameArchive adds
// things.
constexpr uint32_t EnglishPack = 0x0A000030u;
constexpr uint32_t FrenchPack = 0x0A000031u;
constexpr uint32_t LevelId = 0x09000040u;
constexpr uint32_t TableId = 0x03000041u;
constexpr uint32_t SoundId = 0x03000042u;
constexpr uint32_t AliasToLevel = 0x06010000u;  // alias word 0
constexpr uint32_t TitleText = 0x21FF0101u;
constexpr uint32_t QuitText = 0x21FF0102u;

Bytes levelBytes()
{
    ByteWriter w(true);  // level data are big-endian
    // 7 bytes in front of the filler: an integer, the 16-bit value -10 (0xFFF6) and a boolean
    // true. The end-to-end test reads them in this order.
    w.u32(0x00010002).u16(0xFFF6).u8(1);
    for (int i = 0; i < 3000; ++i)
        w.u8(i % 13);
    return w.data();
}

Bytes gameArchive()
{
    EntryOptions deflated;
    deflated.myDeflate = true;
    deflated.myLevel = 9;
    PackWriter english;
    // The two packs cover different paths: the English one is deflated as a whole and holds a
    // deflated text as well, the French one is stored plain with one deflated text inside.
    english.addText(0x101, u"Quorvel", true, deflated).addText(0x102, u"Quit game", true);
    PackWriter french(0x8000 | 0x4000 | 0x2000);
    french.addText(0x101, u"Quorvel \u00e9dition", false).addText(0x102, u"Quitter", false, deflated);
    DirectoryWriter directory;
    // LevelId is the first alias added, which makes it alias word 0, the one that AliasToLevel
    // names.
    directory.alias(LevelId).languageSizes(4, 16);
    directory.language(EnglishPack, u"English", Bytes{1, 2, 3, 4}).language(FrenchPack, u"Fran\u00e7ais");
    directory.pack(EnglishPack).pack(FrenchPack);
    ByteWriter properties;
    properties.text("Zuvo-Test-Localisation=false\nname=archive\n");
    ArchiveWriter w;
    w.useRanges(true)
        .addDirectory(directory, deflated)
        .addEntry(0, 0, properties.data())
        .addPack(0x30, english, deflated)
        .addPack(0x31, french)
        .addBlob(0x40, levelBytes(), deflated)
        .addIntList(0x41, {7, 8, 9})
        .addSound(0x42, fixtureBytes("tone8k.ogg"));
    return w.build();
}

std::u16string loadText(ResourceManager& manager, uint32_t id)
{
    Resource* r = nullptr;
    if (manager.load(id, &r) == ResourceLoad_Failed || r->typeId() != TypeId_TextResource)
        return u"<none>";
    const String* s = static_cast<TextResource*>(r)->text();
    // The characters are copied before the release, because dropping the last use deletes the
    // resource and the String with it.
    std::u16string text(s->chars(), static_cast<size_t>(s->length()));
    manager.release(&r);
    EXPECT_EQ(nullptr, r);
    return text;
}

TEST(ResourceEndToEnd, WrittenArchiveLoadsAsTheGameUsesIt)
{
    OpenManager m;
    ASSERT_TRUE(m.open(gameArchive()));
    ResourceManager& manager = m.myManager;
    ASSERT_EQ(2u, manager.languageCount());
    EXPECT_EQ(std::u16string(u"Fran\u00e7ais"), std::u16string(manager.languageName(1)));
    EXPECT_EQ(4, manager.languageData(0)[3]);

    // Texts in both languages, then the localisation test.
    ASSERT_TRUE(manager.selectLanguage(0));
    EXPECT_EQ(u"Quorvel", loadText(manager, TitleText));
    EXPECT_EQ(u"Quit game", loadText(manager, QuitText));
    ASSERT_TRUE(manager.selectLanguage(1));
    EXPECT_EQ(u"Quorvel \u00e9dition", loadText(manager, TitleText));
    EXPECT_EQ(u"Quitter", loadText(manager, QuitText));
    manager.setLocalisationTest(true);
    EXPECT_EQ(u"0x21ff0102", loadText(manager, QuitText).substr(0, 10));
    manager.setLocalisationTest(false);

    // Use counts of the deflated blob, through its alias and its own id.
    Resource* level = nullptr;
    ASSERT_EQ(ResourceLoad_Loaded, manager.load(AliasToLevel, &level));
    // The alias and the blob's own id lead to one object, so the second load only adds a use.
    ASSERT_EQ(ResourceLoad_AlreadyLoaded, manager.load(LevelId, &level));
    EXPECT_EQ(2, level->useCount());
    {
        ResourceReader reader(static_cast<int32_t>(LevelId), &manager);
        // The reader holds a use of its own until its release, which brings the count back to 2.
        EXPECT_EQ(3, level->useCount());
        EXPECT_EQ(0x00010002, reader.readInt());
        EXPECT_EQ(-10, reader.readInt16());
        EXPECT_TRUE(reader.readBoolean());
        // 3007 bytes in all, less the 4 + 2 + 1 read so far.
        EXPECT_EQ(3000u, reader.available());
        reader.release();
    }
    EXPECT_TRUE(manager.release(&level));
    // A release that leaves uses behind keeps the caller's pointer; the one that drops the last
    // use sets it to null.
    EXPECT_NE(nullptr, level);
    EXPECT_TRUE(manager.release(&level));
    EXPECT_EQ(nullptr, level);
    EXPECT_EQ(nullptr, manager.mapped(LevelId));

    Resource* table = nullptr;
    ASSERT_EQ(ResourceLoad_Loaded, manager.load(TableId, &table));
    EXPECT_EQ(9u, static_cast<IntListResource*>(table)->list()->at(2));
    manager.release(&table);

    // The sound decodes to the count vorbis-tools' decoder gives for the same file.
    Resource* sound = nullptr;
    ASSERT_EQ(ResourceLoad_Loaded, manager.load(SoundId, &sound));
    const DataBlob* pcm = resourceBlob(sound);
    ASSERT_NE(nullptr, pcm);
    EXPECT_EQ(DataType_Pcm16, pcm->dataType());
    // Two bytes for each 16-bit sample.
    EXPECT_EQ(static_cast<uint32_t>(fixtureSampleCount() * 2), pcm->size());
    manager.release(&sound);

    manager.close();
    EXPECT_EQ(0u, manager.languageCount());
    EXPECT_FALSE(manager.localisationTest());
}

TEST(ResourceEndToEnd, PropertiesFallBackToArchiveEntryZero)
{
    OpenArchive a;
    ASSERT_TRUE(a.open(gameArchive()));
    // The file system here has no properties.dat, so the load succeeds only through this fallback.
    // The pointer outlives the call, so it has to be cleared before the archive goes away.
    setArchivePropertiesFallback(&a.myArchive);
    Properties properties;
    EXPECT_TRUE(loadPropertiesFile(properties, u"properties.dat", &a.myFiles));
    EXPECT_STREQ("archive", properties.getString("name"));
    EXPECT_FALSE(properties.getBool("Zuvo-Test-Localisation"));
    setArchivePropertiesFallback(nullptr);
    Properties none;
    EXPECT_FALSE(loadPropertiesFile(none, u"properties.dat", &a.myFiles));
}

}  // namespace
