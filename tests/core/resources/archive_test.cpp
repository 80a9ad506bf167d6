// The data archive's lookups, entry streams over archive entries and resource packs.
#include "core/resources/EntryInputStream.h"
#include "core/resources/ResourceArchive.h"
#include "core/resources/ResourcePack.h"
#include "tests/core/resources/archive_fixture.h"
#include "core/runtime/ListenerList.h"
#include "core/resources/ResourceReader.h"
#include "tools/writer/ByteWriter.h"
#include "tests/support/TestRoot.h"

#include <gtest/gtest.h>

namespace {

// Checks reading from the bottom up: finding an entry by key in the archive's id table, streaming
// an entry's payload with or without inflation, and finding entries inside a resource pack. The
// tests write a small archive or pack in memory, open it and compare what comes back with the
// bytes that went in. Payloads count upwards from a chosen start, so a value read back tells which
// entry and which position it came from. Tables that the writers would not produce are patched or
// written by hand.
Bytes countingBytes(uint32_t n, uint8_t start = 0)
{
    Bytes b(n);
    for (uint32_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(start + i);
    return b;
}

TEST(ArchiveLookup, PlainKeysFindTheirEntryWhateverTheHighBits)
{
    ArchiveWriter w;
    w.addBlob(5, countingBytes(3)).addBlob(9, countingBytes(4)).addBlob(12, countingBytes(5));
    OpenArchive a;
    ASSERT_TRUE(a.open(w.build()));
    EXPECT_FALSE(a.myArchive.hasRanges());
    EXPECT_EQ(1, a.myArchive.indexOf(9));
    EXPECT_EQ(-1, a.myArchive.indexOf(7));
    EXPECT_EQ(1, a.myArchive.indexOf(0x03000009u));
    // Only the low 15 bits are the key: 0xFFFF8009 loses bit 15 along with the upper half and
    // leaves 9, the second entry.
    EXPECT_EQ(1, a.myArchive.indexOf(0xFFFF8009u));
    EXPECT_EQ(0u, a.myArchive.entrySize(7));
    EXPECT_EQ(0u, a.myArchive.entryType(7));
    EXPECT_FALSE(a.myArchive.seekToEntry(7));
    EXPECT_EQ(TypeId_DataBlob, a.myArchive.entryType(12));
}

TEST(ArchiveLookup, FirstMatchingRangeWins)
{
    // Two runs of keys give two ranges; they are then rewritten to overlap.
    ArchiveWriter w;
    w.useRanges(true);
    for (uint16_t k = 0; k < 40; ++k)
        w.addBlob(k, countingBytes(1));
    for (uint16_t k = 1000; k < 1010; ++k)
        w.addBlob(k, countingBytes(1));
    Bytes bytes = w.build();
    // A range record is the first key (32 bits), the number of keys and the index of its first
    // entry (16 bits each). The patched records map keys 100 to 102 to entries 10 to 12 and keys
    // 101 to 105 to entries 40 to 44, all within the 50 entries written.
    const uint32_t table = w.layout().myIdTableOffset;
    patchU32(bytes, table, 100);
    patchU16(bytes, table + 4, 3);
    patchU16(bytes, table + 6, 10);
    patchU32(bytes, table + 8, 101);
    patchU16(bytes, table + 12, 5);
    patchU16(bytes, table + 14, 40);
    OpenArchive a;
    ASSERT_TRUE(a.open(bytes));
    EXPECT_TRUE(a.myArchive.hasRanges());
    // Key 101 lies in both ranges; the first gives 10 + 1 = 11, where the second would give 40.
    EXPECT_EQ(11, a.myArchive.indexOf(101));
    // 104 is past the first range, so the search has to go on to the second: 40 + (104 - 101) =
    // 43.
    EXPECT_EQ(43, a.myArchive.indexOf(104));
    EXPECT_EQ(10, a.myArchive.indexOf(0x7F000000u | 100));
    EXPECT_EQ(-1, a.myArchive.indexOf(99));
    // 106 is one past the second range's last key, 101 + 5 - 1 = 105.
    EXPECT_EQ(-1, a.myArchive.indexOf(106));
}

TEST(ArchiveLookup, EntrySizesComeFromConsecutiveRecords)
{
    ArchiveWriter w;
    w.addBlob(1, countingBytes(10)).addBlob(2, countingBytes(20)).addBlob(3, countingBytes(7));
    const ArchiveLayout layout = w.layout();
    OpenArchive a;
    ASSERT_TRUE(a.open(w.build()));
    EXPECT_EQ(3u, a.myArchive.entryCount());
    // One offset more than there are entries: the last one closes entry 3, whose size could not be
    // worked out otherwise.
    ASSERT_EQ(4u, layout.myEntryOffsets.size());
    EXPECT_EQ(layout.myEntryOffsets[3] - layout.myEntryOffsets[2], a.myArchive.entrySize(3));
    EXPECT_EQ(11u, a.myArchive.entrySize(3));  // 4 header bytes and 7 payload bytes

    // Entry 2 takes 4 + 20 = 24 bytes, so asking for 64 succeeds but leaves the filler from index
    // 24 on. The entry's header is part of what readEntry copies.
    Bytes buffer(64, 0xEE);
    ASSERT_TRUE(a.myArchive.readEntry(2, buffer.data(), 64));
    EXPECT_EQ(4u, buffer[0]);     // header length, low byte
    EXPECT_EQ(0xEE, buffer[24]);  // min(entry size, n) bytes only
}

TEST(ArchiveLookup, EmptyArchiveOpensAndFindsNothing)
{
    OpenArchive a;
    ASSERT_TRUE(a.open(ArchiveWriter().build()));
    EXPECT_EQ(0u, a.myArchive.entryCount());
    EXPECT_EQ(-1, a.myArchive.indexOf(0));
    EXPECT_FALSE(a.myArchive.seekToEntry(0));
}

TEST(ArchiveLookup, MissingFileFailsAndCloseReleasesTheFile)
{
    OpenArchive a;
    EXPECT_FALSE(a.myArchive.open(u"absent.big", &a.myFiles));
    ASSERT_TRUE(a.open(ArchiveWriter().addBlob(1, countingBytes(2)).build()));
    // An open archive keeps one stream on its file, and the earlier failed open has left none
    // behind.
    EXPECT_EQ(1, a.myFiles.openStreams());
    a.myArchive.close();
    EXPECT_EQ(0, a.myFiles.openStreams());
    EXPECT_EQ(-1, a.myArchive.indexOf(1));
}

TEST(ArchiveLookup, TheRootFindsItsArchiveAndManager)
{
    TestRoot root;
    EXPECT_EQ(nullptr, findArchive());
    EXPECT_EQ(nullptr, findResourceManager());
    OpenManager* m = new OpenManager();
    // OpenManager also opens the manager, which needs a directory entry, so even this tiny archive
    // carries an empty one. The blob's four bytes are the big-endian integer 0x0102.
    ASSERT_TRUE(m->open(ArchiveWriter().addDirectory(DirectoryWriter()).addBlob(1, Bytes{0, 0, 1, 2}).build()));
    ASSERT_TRUE(addArchiveToRegistry(root.registry(), &m->myArchive));
    EXPECT_EQ(&m->myArchive, findArchive());
    root.setResourceManager(&m->myManager);
    EXPECT_EQ(&m->myManager, findResourceManager());
    {
        // The reader is released and gone before the archive and manager it reads through are
        // taken down.
        ResourceReader reader(0x03000001);  // through the root's manager
        EXPECT_EQ(0x0102, reader.readInt());
        reader.release();
    }
    // The archive is a member of m, so the registry has to let go of it, and the root of the
    // manager, before m is deleted; otherwise both would keep pointers into freed memory.
    EXPECT_EQ(&m->myArchive, removeArchiveFromRegistry(root.registry()));
    EXPECT_EQ(nullptr, findArchive());
    EXPECT_EQ(nullptr, removeArchiveFromRegistry(root.registry()));
    root.setResourceManager(nullptr);
    delete m;
}

// --- Entry streams ---------------------------------------------------------------------------------

struct HeaderCase {
    const char* myName;
    Bytes myEntry;
    bool myOpens;
    uint32_t myAvailable;
};

// Builds an entry byte by byte, so that its header may be wrong. Behind the 4 fixed bytes each
// byte holds its own offset: with a header length of 6 the first payload byte reads as 6. The
// final resize matters only for totals below 4, where it cuts into the header itself.
Bytes rawHeader(uint32_t headerLength, uint32_t flags, uint32_t total)
{
    ByteWriter w;
    w.u16(headerLength).u8(flags).u8(0);
    while (w.size() < total)
        w.u8(w.size());
    Bytes b = w.data();
    b.resize(total);
    return b;
}

TEST(EntryStream, HeaderLengthsAndSizes)
{
    // Available bytes are the entry's size less its header length, 10 - 6 = 4 in the second case.
    // An entry with nothing behind its header is refused. So is the deflated one: 4 header bytes
    // and two 4-byte size words use up all 12 and leave no compressed data.
    const HeaderCase cases[] = {
        {"stored, header 4", rawHeader(4, 0, 10), true, 6},
        {"stored, header 6", rawHeader(6, 0, 10), true, 4},
        {"entry of 3 bytes", rawHeader(4, 0, 3), false, 0},
        {"header as long as the entry", rawHeader(10, 0, 10), false, 0},
        {"header below 4", rawHeader(2, 0, 10), false, 0},
        {"deflated, too short for its size words", rawHeader(4, 0x80, 12), false, 0},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.myName);
        OpenArchive a;
        // Entry 8 puts 40 more bytes behind the entry under test, so the file does not end there
        // and only the entry's own size can stop the stream.
        ASSERT_TRUE(a.open(ArchiveWriter()
                               .addRawEntry(7, TypeId_DataBlob, c.myEntry)
                               .addRawEntry(8, TypeId_DataBlob, rawHeader(4, 0, 40))
                               .build()));
        EntryInputStream s;
        EXPECT_EQ(c.myOpens, s.openArchiveEntry(&a.myArchive, 7, true));
        EXPECT_EQ(c.myAvailable, s.available());
        if (c.myOpens) {
            const uint32_t headerLength = c.myEntry[0];
            EXPECT_EQ(c.myEntry[headerLength], s.readU8());
        } else {
            EXPECT_TRUE(s.hasError());
            EXPECT_FALSE(s.isOpen());
        }
    }
}

TEST(EntryStream, NeverReadsPastItsEntry)
{
    OpenArchive a;
    ASSERT_TRUE(a.open(ArchiveWriter().addBlob(1, countingBytes(6, 10)).addBlob(2, countingBytes(6, 50)).build()));
    EntryInputStream s;
    ASSERT_TRUE(s.openArchiveEntry(&a.myArchive, 1, true));
    Bytes got(6);
    s.read(got.data(), 6);
    EXPECT_EQ(countingBytes(6, 10), got);
    EXPECT_FALSE(s.hasError());
    // Preset to a value other than 0, so the check below shows that a failed read clears its
    // target.
    uint8_t one = 0xAA;
    s.read(&one, 1);  // the next entry's bytes are right behind, but not this entry's
    EXPECT_TRUE(s.hasError());
    EXPECT_EQ(0, one);
    EXPECT_EQ(0u, s.available());
}

TEST(EntryStream, AskingForMoreThanAvailableReadsNothing)
{
    OpenArchive a;
    ASSERT_TRUE(a.open(ArchiveWriter().addBlob(1, countingBytes(8, 1)).build()));
    EntryInputStream s;
    ASSERT_TRUE(s.openArchiveEntry(&a.myArchive, 1, true));
    Bytes got(9, 0xAA);
    s.read(got.data(), 9);
    EXPECT_TRUE(s.hasError());
    // The read is all or nothing: although 8 of the 9 bytes exist, the whole target is zeroed and
    // the position does not move.
    EXPECT_EQ(Bytes(9, 0), got);
    EXPECT_EQ(0u, s.position());
    // Reopening starts from a clean stream.
    ASSERT_TRUE(s.openArchiveEntry(&a.myArchive, 1, true));
    EXPECT_EQ(1u, s.readU8());
}

TEST(EntryStream, DeflatedEntriesInflateUnlessInflationIsRefused)
{
    const Bytes payload = countingBytes(700, 3);
    OpenArchive a;
    EntryOptions deflated;
    deflated.myDeflate = true;
    deflated.myHeaderLength = 6;
    ASSERT_TRUE(a.open(ArchiveWriter().addBlob(4, payload, deflated).build()));
    EntryInputStream s;
    ASSERT_TRUE(s.openArchiveEntry(&a.myArchive, 4, true));
    EXPECT_TRUE(s.isDeflated());
    EXPECT_EQ(700u, s.available());
    Bytes got(700);
    s.read(got.data(), 700);
    EXPECT_FALSE(s.hasError());
    EXPECT_EQ(payload, got);

    ASSERT_TRUE(s.openArchiveEntry(&a.myArchive, 4, false));
    // Without inflation the stream starts right behind the 6 header bytes and shows the entry as
    // stored: first the unpacked size, then the packed size, then the compressed data.
    EXPECT_EQ(a.myArchive.entrySize(4) - 6, s.available());
    EXPECT_EQ(700u, s.readU32());
    EXPECT_EQ(deflateBytes(payload).size(), s.readU32());
}

// --- Packs ---------------------------------------------------------------------------------------

bool loadPack(ResourcePack& pack, const Bytes& bytes)
{
    MemoryInputStream in;
    in.setBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return pack.load(in, TypeId_ResourcePack);
}

TEST(Pack, ConsecutiveKeysStartAtTheBaseKey)
{
    PackWriter w(0x8000 | 0x2000);
    w.add(40, countingBytes(2), 11).add(41, countingBytes(3), 22).add(42, countingBytes(4), 33);
    ResourcePack pack;
    ASSERT_TRUE(loadPack(pack, w.build()));
    EXPECT_EQ(3, pack.count());
    EXPECT_EQ(1, pack.indexOf(41));
    EXPECT_EQ(1, pack.indexOf(0x21FF8000u | 41));  // bits 15 and above are not the key
    EXPECT_EQ(22u, pack.extraValue(41));
    // 4 entry header bytes and 3 payload bytes.
    EXPECT_EQ(7u, pack.entrySize(41));
    EXPECT_EQ(-1, pack.indexOf(43));
}

TEST(Pack, SixteenBitTableOfOneEntry)
{
    // flags 0, count 1, key 7, offset 12, endOffset 15, then the entry's 3 bytes.
    ByteWriter w;
    w.u16(0).u16(1).u16(7).u16(12).u32(15).u8(1).u8(2).u8(3);
    ResourcePack pack;
    ASSERT_TRUE(loadPack(pack, w.data()));
    EXPECT_EQ(0, pack.indexOf(7));
    EXPECT_EQ(3u, pack.entrySize(7));
    EXPECT_EQ(0u, pack.extraValue(7));  // no extras: no data type
    uint8_t copy[3] = {};
    ASSERT_TRUE(pack.copyEntry(7, copy));
    EXPECT_EQ(3, copy[2]);
}

TEST(Pack, WideOffsetsDuplicateKeysAndEntryStreams)
{
    PackWriter w(0x4000 | 0x2000);
    EntryOptions deflated;
    deflated.myDeflate = true;
    // The keys 9, 9, 3 are neither unique nor sorted. Lookup has to return the first 9, with extra
    // value 5 and the 300-byte payload, and still find the 3 behind it.
    w.add(9, countingBytes(300, 1), 5, deflated).add(9, countingBytes(2), 6).add(3, countingBytes(4, 8), 7);
    ResourcePack pack;
    ASSERT_TRUE(loadPack(pack, w.build()));
    EXPECT_EQ(0, pack.indexOf(9));
    EXPECT_EQ(5u, pack.extraValue(9));
    EntryInputStream s;
    ASSERT_TRUE(s.openPackEntry(&pack, 9, true));
    Bytes got(300);
    s.read(got.data(), 300);
    EXPECT_EQ(countingBytes(300, 1), got);
    ASSERT_TRUE(s.openPackEntry(&pack, 3, true));
    EXPECT_EQ(4u, s.available());
    EXPECT_EQ(8u, s.readU8());
    EXPECT_FALSE(s.openPackEntry(&pack, 4, true));
    EXPECT_FALSE(s.openPackEntry(nullptr, 3, true));
}

TEST(Pack, MalformedTablesAndOffsets)
{
    // The blocks load into the same pack one after another, so each load has to replace what the
    // one before left.
    ResourcePack pack;
    {
        ByteWriter w;  // claims 1000 entries in a block of 12 bytes
        w.u16(0).u16(1000).u16(7).u16(12).u32(15);
        EXPECT_FALSE(loadPack(pack, w.data()));
        EXPECT_EQ(0, pack.count());
    }
    {
        ByteWriter w;  // one entry whose end lies past the block
        w.u16(0).u16(1).u16(7).u16(12).u32(4000).u8(1).u8(2).u8(3);
        // Loading accepts this table, since only the entry's end is out of range; the entry is
        // refused when it is asked for.
        ASSERT_TRUE(loadPack(pack, w.data()));
        EXPECT_EQ(0u, pack.entrySize(7));
        MemoryInputStream m;
        EXPECT_FALSE(pack.openEntry(7, m));
    }
    {
        ByteWriter w;  // offsets descending
        // The table takes 4 + 2 * 4 + 4 = 16 bytes. Entry 1 would run from 20 back to 16 and
        // counts as empty, while entry 2 runs from 16 to the end offset 24 and keeps its 8 bytes.
        w.u16(0).u16(2).u16(1).u16(20).u16(2).u16(16).u32(24);
        for (int i = 0; i < 10; ++i)
            w.u8(i);
        ASSERT_TRUE(loadPack(pack, w.data()));
        EXPECT_EQ(0u, pack.entrySize(1));
        EXPECT_EQ(8u, pack.entrySize(2));
    }
    MemoryInputStream empty;
    EXPECT_FALSE(pack.load(empty, 0));
}

}  // namespace
