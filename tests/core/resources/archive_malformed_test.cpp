// Malformed archives, entries, packs, directories and sounds fail cleanly (the sanitizer build
// shows there is no memory fault on the way).
#include "tests/core/resources/archive_fixture.h"
#include "tools/writer/ByteWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Damages a well-formed archive in one spot per case and checks that the archive, or just the
// entry that was hit, is refused while the rest keeps working. baseWriter describes the starting
// archive, a Mutation or a direct patch changes the built bytes at offsets taken from the writer's
// ArchiveLayout, and an OpenManager opens the result. The bytes are built anew for each case, so
// damage does not add up.
constexpr uint16_t BlobKey = 0x10;
constexpr uint16_t SoundKey = 0x11;
constexpr uint16_t PackKey = 0x12;
constexpr uint16_t ListKey = 0x13;

ArchiveWriter baseWriter(bool ranges, const DirectoryWriter& directory = DirectoryWriter())
{
    EntryOptions deflated;
    deflated.myDeflate = true;
    Bytes blob(2000);
    // 7 is odd, so the pattern repeats only after 256 bytes: the blob does deflate, yet its
    // compressed data reach well past the stretch that the corruption case flips.
    for (size_t i = 0; i < blob.size(); ++i)
        blob[i] = static_cast<uint8_t>(i * 7);
    PackWriter pack;
    pack.addText(1, u"text", true);
    ArchiveWriter w;
    w.useRanges(ranges)
        .addDirectory(directory)
        .addBlob(BlobKey, blob, deflated)
        .addSound(SoundKey, fixtureBytes("tone8k.ogg"))
        .addPack(PackKey, pack)
        .addIntList(ListKey, {1, 2, 3});
    return w;
}

// Gives the file offset where the entry's header begins. Pass a key that was written: for another
// one the result is 0, and a patch relative to it lands in the file header.
uint32_t entryOffset(const ArchiveLayout& layout, uint16_t key)
{
    for (size_t i = 0; i < layout.myKeys.size(); ++i) {
        if (layout.myKeys[i] == key)
            return layout.myEntryOffsets[i];
    }
    return 0;
}

using Mutation = std::function<void(Bytes&, const ArchiveLayout&)>;

struct Case {
    const char* myName;
    bool myRanges;
    Mutation myMutate;
    uint16_t myFailingKey;  // 0: the open itself fails
};

TEST(ArchiveMalformed, EachFailsCleanly)
{
    // In the file header the id table's offset is at 8 and its count at 12, the entry table's
    // offset at 16 and its count at 20, so cutting at 20 loses the last word. A range record takes
    // 8 bytes: 0x20000000 of them make 2^32 bytes, which is 0 in 32-bit arithmetic. An entry
    // begins with its 16-bit header length; behind the blob's 4 header bytes come the unpacked
    // size (+4) and the packed size (+8).
    const Case cases[] = {
        {"truncated header", false, [](Bytes& b, const ArchiveLayout&) { b.resize(20); }, 0},
        {"huge id count", false, [](Bytes& b, const ArchiveLayout&) { patchU32(b, 12, 0xFFFFFFFFu); }, 0},
        {"huge range count", true, [](Bytes& b, const ArchiveLayout&) { patchU32(b, 12, 0x20000000u); }, 0},
        {"huge entry count", false, [](Bytes& b, const ArchiveLayout&) { patchU32(b, 20, 0xFFFFFFFFu); }, 0},
        {"id table past the end", false, [](Bytes& b, const ArchiveLayout&) { patchU32(b, 8, 0xFFFFFFF0u); }, 0},
        {"entry table past the end", false,
         [](Bytes& b, const ArchiveLayout&) { patchU32(b, 16, static_cast<uint32_t>(b.size())); }, 0},
        {"header length below 4", false,
         [](Bytes& b, const ArchiveLayout& l) { patchU16(b, entryOffset(l, ListKey), 2); }, ListKey},
        {"header length beyond the entry", false,
         [](Bytes& b, const ArchiveLayout& l) { patchU16(b, entryOffset(l, ListKey), 0xFFFF); }, ListKey},
        {"corrupt zlib data", false,
         [](Bytes& b, const ArchiveLayout& l) {
             // The header and both size words end at 12 and the two zlib header bytes at 14, so
             // starting at 20 keeps them intact and puts the damage inside the compressed stream.
             for (uint32_t i = 20; i < 60; ++i)
                 b[entryOffset(l, BlobKey) + i] ^= 0x5C;
         },
         BlobKey},
        {"packed size beyond the entry", false,
         [](Bytes& b, const ArchiveLayout& l) { patchU32(b, entryOffset(l, BlobKey) + 8, 0x10000000u); }, BlobKey},
        {"forged unpacked size", false,
         [](Bytes& b, const ArchiveLayout& l) { patchU32(b, entryOffset(l, BlobKey) + 4, 0xFFFFFFF0u); }, BlobKey},
        {"unpacked size above the data", false,
         [](Bytes& b, const ArchiveLayout& l) { patchU32(b, entryOffset(l, BlobKey) + 4, 2001); }, BlobKey},
        {"truncated Ogg", false,
         [](Bytes& b, const ArchiveLayout& l) {
             // The sound entry shrinks to a third: the entry table's next offset moves down
             // and the bytes behind it stay where they are (the next entry starts later).
             const uint32_t start = entryOffset(l, SoundKey);
             const uint32_t end = entryOffset(l, PackKey);
             // Zeroes the last two thirds in place: a sound at 100 to 999 would lose bytes 400 to
             // 999. The entry keeps its length and the first third of its data.
             for (uint32_t i = start + (end - start) / 3; i < end; ++i)
                 b[i] = 0;
         },
         SoundKey},
        {"pack table past its bytes", false,
         [](Bytes& b, const ArchiveLayout& l) { patchU16(b, entryOffset(l, PackKey) + 4 + 2, 0xFFFF); }, PackKey},
        {"int list longer than its entry", false,
         [](Bytes& b, const ArchiveLayout& l) { patchU16(b, entryOffset(l, ListKey) + 4, 0xFFFF); }, ListKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.myName);
        ArchiveWriter w = baseWriter(c.myRanges);
        Bytes bytes = w.build();
        c.myMutate(bytes, w.layout());
        OpenManager m;
        const bool opened = m.open(bytes);
        if (c.myFailingKey == 0) {
            EXPECT_FALSE(opened);
            EXPECT_FALSE(m.myArchive.isOpen());
            continue;
        }
        ASSERT_TRUE(opened);
        Resource* r = nullptr;
        EXPECT_EQ(ResourceLoad_Failed, m.myManager.load(0x03000000u | c.myFailingKey, &r));
        EXPECT_EQ(nullptr, r);
        EXPECT_EQ(nullptr, m.myManager.mapped(0x03000000u | c.myFailingKey));
        // The other entries still load.
        for (uint16_t key : {BlobKey, SoundKey, PackKey, ListKey}) {
            if (key != c.myFailingKey) {
                EXPECT_NE(ResourceLoad_Failed, m.myManager.load(0x03000000u | key, &r)) << key;
            }
        }
    }
}

// A bad entry offset or a range past the entry table costs only the entries it touches: the
// archive opens, those entries (or keys) are refused when read, and the others still load.
TEST(ArchiveMalformed, BadEntriesAreRefusedOneByOne)
{
    // Records follow key order: blob 0, sound 1, pack 2, list 3, directory 4, with the offset at
    // +4 of 8 bytes. An entry ends where the next begins, so a bad offset in record 1 spoils the
    // blob's end as well as the sound's start. Giving record 2 the blob's offset makes the sound
    // end before it starts. Keys 0x10 to 0x13 share the first range, whose first index (+6)
    // becomes 0xFFF0; key 278 lies outside it, so the directory is still found.
    const struct {
        const char* myName;
        bool myRanges;
        Mutation myMutate;
        std::vector<uint16_t> myRefused;
        std::vector<uint16_t> myLoaded;  // the entry between them, if any, holds stray bytes
    } cases[] = {
        {"offset past the end of the file",
         false,
         [](Bytes& b, const ArchiveLayout& l) { patchU32(b, l.myEntryTableOffset + 8 * 1 + 4, 0x7FFFFFF0u); },
         {BlobKey, SoundKey},
         {PackKey, ListKey}},
        {"descending offsets",
         false,
         [](Bytes& b, const ArchiveLayout& l) { patchU32(b, l.myEntryTableOffset + 8 * 2 + 4, l.myEntryOffsets[0]); },
         {SoundKey},
         {BlobKey, ListKey}},
        {"range naming entries beyond the table",
         true,
         [](Bytes& b, const ArchiveLayout& l) { patchU16(b, l.myIdTableOffset + 6, 0xFFF0); },
         {BlobKey, SoundKey, PackKey, ListKey},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.myName);
        ArchiveWriter w = baseWriter(c.myRanges);
        Bytes bytes = w.build();
        c.myMutate(bytes, w.layout());
        OpenManager m;
        ASSERT_TRUE(m.open(bytes));
        uint8_t first[4];
        Resource* r = nullptr;
        for (uint16_t key : c.myRefused) {
            const uint32_t id = 0x03000000u | key;
            EXPECT_EQ(0u, m.myArchive.entrySize(id)) << key;
            EXPECT_FALSE(m.myArchive.seekToEntry(id)) << key;
            EXPECT_FALSE(m.myArchive.readEntry(id, first, 4)) << key;
            EXPECT_EQ(ResourceLoad_Failed, m.myManager.load(id, &r)) << key;
        }
        for (uint16_t key : c.myLoaded) {
            EXPECT_NE(ResourceLoad_Failed, m.myManager.load(0x03000000u | key, &r)) << key;
        }
    }
}

TEST(ArchiveMalformed, DirectoriesWhoseCountsDoNotFit)
{
    // Four counts and sizes fill payload bytes 0 to 15; the one language adds a 4-byte id, 4 data
    // bytes and 4 name bytes, which puts the pack count at 28.
    const struct {
        const char* myName;
        uint32_t myOffset;  // inside the directory payload
        uint32_t myValue;
    } cases[] = {
        {"alias count", 0, 0x40000000u},
        {"language count", 4, 0x01000000u},
        {"language data size", 8, 0x7FFFFFFFu},
        {"language name size", 12, 0x7FFFFFFFu},
        {"pack count", 16 + 4 + 4 + 4, 0x40000000u},
    };
    DirectoryWriter directory;
    directory.languageSizes(4, 4).language(0x0A000001u, u"a").pack(0x0A000001u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.myName);
        ArchiveWriter w = baseWriter(false, directory);
        Bytes bytes = w.build();
        // 278 is the key of the directory entry, and the 4 skips its entry header.
        patchU32(bytes, entryOffset(w.layout(), 278) + 4 + c.myOffset, c.myValue);
        OpenManager m;
        EXPECT_FALSE(m.open(bytes));
        EXPECT_EQ(0u, m.myManager.languageCount());
    }
}

}  // namespace
