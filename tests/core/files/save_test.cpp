// Paths, whole files, the safe save under injected faults, and the save slots.
#include "core/files/FileSystem.h"
#include "core/base/Memory.h"
#include "core/files/Path.h"
#include "core/files/SaveFile.h"
#include "core/text/String.h"
#include "tests/support/MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Turns a string without storage into an empty one, so a null pointer never reaches the
// std::u16string constructor.
std::u16string text(const String& s)
{
    return s.chars() != nullptr ? std::u16string(s.chars(), static_cast<size_t>(s.length())) : std::u16string();
}

TEST(Paths, JoinDirectoryAndName)
{
    struct Case {
        std::u16string directory;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"", u"save0"},  // no directory: the bare name
        {u"\\Program Files\\Game", u"\\Program Files\\Game\\save0"},
    };
    for (const Case& c : cases) {
        // The in-memory file system reports this one directory for both the application and the
        // data path, hence one expected value. With no directory the name must not gain a leading
        // separator, which would point to the root.
        MemoryFileSystem fs(c.directory);
        String app;
        String data;
        makeAppDirPath(app, u"save0", &fs);
        makeDataDirPath(data, u"save0", &fs);
        EXPECT_EQ(text(app), c.expected);
        EXPECT_EQ(text(data), c.expected);
    }
}

TEST(Paths, SplitAtTheLastSeparator)
{
    struct Case {
        const char16_t* path;
        std::u16string directory;
        std::u16string name;
    };
    // Both kinds of slash separate, and the last of either kind decides: "a\b/c" gives "a\b" and
    // "c". The separator itself belongs to neither half, so "\save1" and "save1" both give an
    // empty directory.
    const Case cases[] = {
        {u"\\Game\\save1", u"\\Game", u"save1"},
        {u"/tmp/x/save1", u"/tmp/x", u"save1"},
        {u"a\\b/c", u"a\\b", u"c"},
        {u"save1", u"", u"save1"},
        {u"\\save1", u"", u"save1"},
        {u"dir\\", u"dir", u""},
        {nullptr, u"", u""},
    };
    for (const Case& c : cases) {
        String directory;
        String name;
        directoryOfPath(directory, c.path);
        fileNameOfPath(name, c.path);
        EXPECT_EQ(text(directory), c.directory);
        EXPECT_EQ(text(name), c.name);
    }
}

TEST(Paths, LastOccurrenceOfAUnit)
{
    const char16_t* text = u"a\\b\\c";
    EXPECT_EQ(wideStrRChr(text, u'\\'), text + 3);
    EXPECT_EQ(wideStrRChr(text, u'a'), text);
    EXPECT_EQ(wideStrRChr(text, u'x'), nullptr);
    // The terminator counts as part of the text, as with strrchr: after five units it is found at
    // index 5.
    EXPECT_EQ(wideStrRChr(text, 0), text + 5);
    EXPECT_EQ(wideStrRChr(nullptr, u'a'), nullptr);
}

TEST(WholeFiles, ZeroLengthsAndMissingFiles)
{
    MemoryFileSystem fs;
    uint8_t buffer[4] = {};
    // Nothing to read, or nowhere to put it, succeeds without the file having to exist.
    EXPECT_TRUE(readFileBytes(u"missing", buffer, 0, &fs));
    EXPECT_TRUE(readFileBytes(u"missing", nullptr, 4, &fs));
    EXPECT_FALSE(readFileBytes(u"missing", buffer, 4, &fs));
    // Writing is stricter than reading: zero bytes are refused, and no empty file is created.
    EXPECT_FALSE(writeFileBytes(u"out", buffer, 0, &fs));
    EXPECT_FALSE(fs.has(u"out"));
    const uint8_t bytes[] = {1, 2, 3};
    EXPECT_TRUE(writeFileBytes(u"out", bytes, 3, &fs));
    EXPECT_TRUE(readFileBytes(u"out", buffer, 3, &fs));
    EXPECT_FALSE(readFileBytes(u"out", buffer, 4, &fs));  // only 3 bytes there
    EXPECT_EQ(fs.openStreams(), 0);
}

// One value for each stage of a safe save, in the order they run: create the temporary file, write
// it, flush it, put it in the target's place.
enum Fault { Fault_None, Fault_OpenTemp, Fault_ShortWrite, Fault_Flush, Fault_Replace };

TEST(SafeSave, TheOldFileSurvivesEveryFault)
{
    struct Case {
        const char* name;
        Fault fault;
        bool saved;
    };
    const Case cases[] = {
        {"no fault", Fault_None, true},           {"temporary file cannot be created", Fault_OpenTemp, false},
        {"short write", Fault_ShortWrite, false}, {"flush fails", Fault_Flush, false},
        {"replace fails", Fault_Replace, false},
    };
    const std::vector<uint8_t> oldBytes = {1, 2, 3, 4, 5, 6};
    const std::vector<uint8_t> newBytes = {9, 8, 7, 6, 5, 4, 3, 2};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFileSystem fs;
        fs.put(u"\\Game\\save1", oldBytes);
        fs.myFailOpenWrite = c.fault == Fault_OpenTemp;
        // Five bytes of the eight get through, so the temporary file is cut short; -1 sets no
        // limit.
        fs.myWriteBudget = c.fault == Fault_ShortWrite ? 5 : -1;
        fs.myFailFlush = c.fault == Fault_Flush;
        fs.myFailReplace = c.fault == Fault_Replace;
        EXPECT_EQ(saveFileSafely(u"\\Game\\save1", newBytes.data(), static_cast<uint32_t>(newBytes.size()), &fs),
                  c.saved);
        // The target holds either all the old bytes or all the new ones, never a mixture.
        EXPECT_EQ(fs.get(u"\\Game\\save1"), c.saved ? newBytes : oldBytes);
        EXPECT_FALSE(fs.has(u"\\Game\\save1.tmp"));
        EXPECT_EQ(fs.paths().size(), 1u);
        // The target itself is never opened for writing. That is what keeps the old save whole
        // until the replacement.
        ASSERT_EQ(fs.myWriteOpens.size(), 1u);
        EXPECT_EQ(fs.myWriteOpens[0], u"\\Game\\save1.tmp");
        EXPECT_EQ(fs.openStreams(), 0);
    }
}

TEST(SafeSave, AllocationFailuresLoseNothing)
{
    const std::vector<uint8_t> oldBytes = {1, 2, 3};
    const uint8_t newBytes[] = {4, 5, 6, 7};
    // Fails each allocation of the save in turn, until a pass completes without a failure.
    for (int32_t n = 0;; ++n) {
        ASSERT_LT(n, 100);
        MemoryFileSystem fs(u"\\Game");
        fs.put(u"\\Game\\save1", oldBytes);
        // Armed only after the old file is in place, so the setup uses up none of the n
        // allocations.
        MemFailGuard guard(n);
        const bool saved = saveDataFileSafely(u"save1", newBytes, sizeof(newBytes), &fs);
        const bool fired = guard.fired();
        // The guard lives until the end of the pass, so the injection is switched off by hand
        // before the checks allocate anything.
        memSetFailAfter(-1);
        EXPECT_EQ(fs.get(u"\\Game\\save1"), saved ? std::vector<uint8_t>(newBytes, newBytes + 4) : oldBytes);
        EXPECT_EQ(fs.paths().size(), 1u);
        // A pass without a failure must have saved; every other pass must report that it did not,
        // even though the old file is intact.
        if (!fired) {
            EXPECT_TRUE(saved);
            break;
        }
        EXPECT_FALSE(saved);
    }
}

TEST(SafeSave, BareNameKeepsTheTemporaryFileBesideIt)
{
    MemoryFileSystem fs;
    const uint8_t bytes[] = {42};
    EXPECT_TRUE(saveFileSafely(u"save0", bytes, 1, &fs));
    ASSERT_EQ(fs.myWriteOpens.size(), 1u);
    // A name without a directory simply gets the suffix; no separator is put in front.
    EXPECT_EQ(fs.myWriteOpens[0], u"save0.tmp");
    EXPECT_EQ(fs.get(u"save0"), std::vector<uint8_t>({42}));
    EXPECT_EQ(fs.paths().size(), 1u);
}

// Each target has a temporary file of its own: a target called "temp.dat" survives a failed
// save, and two targets of one directory do not share one.
TEST(SafeSave, EachTargetHasItsOwnTemporaryFile)
{
    MemoryFileSystem fs;
    fs.put(u"\\Game\\temp.dat", {1, 2});
    // The suffix is added to the whole name, so the temporary file here is "temp.dat.tmp", and
    // cleaning it up after the failed replace does not touch the target.
    fs.myFailReplace = true;
    const uint8_t bytes[] = {7};
    EXPECT_FALSE(saveFileSafely(u"\\Game\\temp.dat", bytes, 1, &fs));
    EXPECT_EQ(fs.get(u"\\Game\\temp.dat"), std::vector<uint8_t>({1, 2}));
    fs.myFailReplace = false;
    EXPECT_TRUE(saveFileSafely(u"\\Game\\save0", bytes, 1, &fs));
    EXPECT_TRUE(saveFileSafely(u"\\Game\\save1", bytes, 1, &fs));
    // The first open belongs to the failed save, so the two saves to compare are at 1 and 2.
    ASSERT_EQ(fs.myWriteOpens.size(), 3u);
    EXPECT_NE(fs.myWriteOpens[1], fs.myWriteOpens[2]);
    EXPECT_EQ(fs.paths().size(), 3u);
}

// An empty save is a removal and may be repeated: a target that is already gone still counts as
// success, and no temporary file is created on the way.
TEST(SafeSave, NothingToSaveDeletesTheTarget)
{
    MemoryFileSystem fs;
    fs.put(u"save2", {1});
    EXPECT_TRUE(saveFileSafely(u"save2", nullptr, 0, &fs));
    EXPECT_FALSE(fs.has(u"save2"));
    EXPECT_TRUE(saveFileSafely(u"save2", nullptr, 0, &fs));  // nothing there: still done
    EXPECT_TRUE(fs.myWriteOpens.empty());
}

// A file system on which a file left behind cannot be opened for writing again (say it was left
// read-only), though it can still be removed.
class StuckFileSystem : public MemoryFileSystem {
public:
    using MemoryFileSystem::MemoryFileSystem;
    // Refuses only writing, and only while the file exists. Once it has been removed the same path
    // opens normally, so a save can succeed only by deleting the leftover before it opens its
    // temporary file.
    FileStream* open(const char16_t* path, int32_t mode) override
    {
        if (mode == FileMode_Write && path != nullptr && std::u16string(path) == myStuck && has(path))
            return nullptr;
        return MemoryFileSystem::open(path, mode);
    }
    // Full path of the file that refuses to be written; set after construction, before the save.
    std::u16string myStuck;
};

// A save killed after writing its temporary file leaves it behind; whatever comes next for the
// target removes it first.
TEST(SafeSave, ATemporaryFileLeftByACutShortSaveIsRemovedByTheNextSaveOrRemoval)
{
    // The ways a target can be touched next. Each must clear the leftover, including the save that
    // fails and the calls that only delete.
    enum Next { Next_Save, Next_SaveOverAStuckFile, Next_SaveFails, Next_Remove, Next_DeleteSlot };
    struct Case {
        const char* name;
        Next next;
        std::vector<uint8_t> after;  // the target's bytes afterwards; empty: no target
    } cases[] = {
        {"next save", Next_Save, {7, 7}},
        {"next save over a temporary file it cannot write", Next_SaveOverAStuckFile, {7, 7}},
        {"next save fails", Next_SaveFails, {1}},
        {"removal of the target", Next_Remove, {}},
        {"deleting the slot", Next_DeleteSlot, {}},
    };
    const uint8_t bytes[] = {7, 7};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StuckFileSystem fs(u"\\Game");
        fs.put(u"\\Game\\save1", {1});
        fs.put(u"\\Game\\save1.tmp", {9, 9, 9});
        if (c.next == Next_SaveOverAStuckFile)
            fs.myStuck = u"\\Game\\save1.tmp";
        // The replace is the last stage, so this save has already dealt with the leftover when it
        // fails, and the old byte 1 must remain.
        fs.myFailReplace = c.next == Next_SaveFails;
        switch (c.next) {
        case Next_Remove: EXPECT_TRUE(saveDataFileSafely(u"save1", nullptr, 0, &fs)); break;
        // Takes a slot number instead of a name, so it must arrive at the same "save1" in the data
        // directory and at its temporary file.
        case Next_DeleteSlot: deleteSaveSlot(1, &fs); break;
        default: EXPECT_EQ(saveDataFileSafely(u"save1", bytes, sizeof bytes, &fs), c.next != Next_SaveFails); break;
        }
        EXPECT_FALSE(fs.has(u"\\Game\\save1.tmp"));
        EXPECT_EQ(fs.has(u"\\Game\\save1"), !c.after.empty());
        if (!c.after.empty()) {
            EXPECT_EQ(fs.get(u"\\Game\\save1"), c.after);
        }
        EXPECT_EQ(fs.openStreams(), 0);
    }
}

TEST(SaveSlots, RoundTripAndNames)
{
    MemoryFileSystem fs(u"\\Game");
    char16_t name[16];
    // The slot number follows "save" in decimal without padding; "save12" and its terminator take
    // 7 of the 16 units.
    saveSlotName(12, name);
    EXPECT_EQ(std::u16string(name), u"save12");

    EXPECT_FALSE(saveSlotExists(1, &fs));
    // A missing slot reads as an empty array. That does not clash with a stored one, since writing
    // an empty array deletes the slot.
    EXPECT_EQ(readSaveSlot(1, &fs).length(), 0);

    ByteArray bytes(5);
    for (int32_t i = 0; i < 5; ++i)
        *bytes.at(i) = static_cast<uint8_t>(0x10 + i);
    EXPECT_TRUE(writeSaveSlot(1, bytes, &fs));
    // The slot functions place the file in the data directory under the slot's name, the same path
    // the safe save tests use.
    EXPECT_TRUE(fs.has(u"\\Game\\save1"));
    EXPECT_TRUE(saveSlotExists(1, &fs));
    ByteArray back = readSaveSlot(1, &fs);
    ASSERT_EQ(back.length(), 5);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(*back.at(i), 0x10 + i);

    EXPECT_TRUE(writeSaveSlot(1, ByteArray(), &fs));  // an empty array deletes the slot
    EXPECT_FALSE(saveSlotExists(1, &fs));
    EXPECT_TRUE(writeSaveSlot(3, bytes, &fs));
    // Deleting by number must have the same effect as writing an empty array to the slot.
    deleteSaveSlot(3, &fs);
    EXPECT_FALSE(saveSlotExists(3, &fs));
    EXPECT_EQ(fs.openStreams(), 0);
}

}  // namespace
