// The platform file system and file streams on real files, and the engine's safe save and save
// slots over them, with the system calls failing on demand.
#include "core/files/FileInputStream.h"
#include "core/files/FileSystem.h"
#include "core/files/SaveFile.h"
#include "core/text/String.h"
#include "platform/ceapi/ceSystem.h"
#include "platform/wince/WinCEFileSystem.h"
#include "tests/support/TestRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Runs the file system on a real directory named by an environment variable. That directory is
// wiped before and after each test, so it must hold nothing worth keeping.
class RealFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* dir = std::getenv("QV_TEST_FILES_DIR");
        ASSERT_NE(dir, nullptr);
        myDir = dir;
        // Cleared first as well, since files left by a run that broke off would show up in
        // listing().
        fs::remove_all(myDir);
        fs::create_directories(myDir);
        mySystem.reset(static_cast<WinCEFileSystem*>(createFileSystem()));
        ASSERT_NE(mySystem, nullptr);
    }
    void TearDown() override
    {
        // Faults go first, so that none is still set while the file system is taken down.
        ceClearFaults();
        mySystem.reset();
        fs::remove_all(myDir);
    }

    // The game's form of a path: the application directory, a backslash, the name.
    std::u16string path(const char* name) const
    {
        std::u16string p = mySystem->appDirectory();
        p += u"\\";
        // Widens one character at a time, which is right for plain ASCII names only.
        for (const char* c = name; *c != 0; ++c)
            p += static_cast<char16_t>(*c);
        return p;
    }
    void plant(const char* name, const Bytes& bytes) const
    {
        // Plain C++ streams, here and in contents(), keep the set-up and the checks independent of
        // the file system under test. An existing file is replaced, and the stream closes on
        // return.
        std::ofstream out(myDir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Bytes contents(const char* name) const
    {
        std::ifstream in(myDir / name, std::ios::binary);
        // A missing file reads as empty, just like a file of no bytes.
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> listing() const
    {
        // Directory order is not specified, so the tests compare a listing only when they expect a
        // single name, and otherwise only its size.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(myDir))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // Declared before mySystem and so destroyed after it: the map is there for as long as the file
    // system is registered.
    TestRoot myRoot;  // the service map the file system registers in
    fs::path myDir;
    std::unique_ptr<WinCEFileSystem> mySystem;
};

TEST_F(RealFiles, DirectoriesAndSeparator)
{
    std::u16string app = mySystem->appDirectory();
    std::u16string host = app;
    std::replace(host.begin(), host.end(), u'\\', u'/');  // the system names it with backslashes
    EXPECT_EQ(fs::path(host), myDir);
    EXPECT_EQ(std::u16string(mySystem->dataDirectory()), app);
    EXPECT_EQ(std::u16string(mySystem->separator()), u"\\");
    EXPECT_EQ(findFileSystem(), mySystem.get());
}

TEST_F(RealFiles, OpenModes)
{
    EXPECT_EQ(mySystem->open(nullptr, FileMode_Read), nullptr);
    EXPECT_EQ(mySystem->open(path("missing").c_str(), FileMode_Read), nullptr);
    // 3 is none of the known modes, so nothing is opened.
    EXPECT_EQ(mySystem->open(path("other").c_str(), 3), nullptr);

    plant("file", {1, 2, 3, 4});
    FileStream* update = mySystem->open(path("file").c_str(), FileMode_Update);
    ASSERT_NE(update, nullptr);
    const uint8_t nine[] = {9};
    EXPECT_EQ(update->write(nine, 1), 1u);
    mySystem->close(update);
    EXPECT_EQ(contents("file"), Bytes({9, 2, 3, 4}));  // update writes over from the start

    FileStream* write = mySystem->open(path("file").c_str(), FileMode_Write);
    ASSERT_NE(write, nullptr);
    mySystem->close(write);
    EXPECT_EQ(contents("file"), Bytes());  // write truncates

    for (int32_t mode : {FileMode_Write, FileMode_Update}) {
        FileStream* created = mySystem->open(path("new").c_str(), mode);
        ASSERT_NE(created, nullptr);
        delete created;  // deleting the stream closes it too
        // exists() refuses a file that is still open for writing, so this also shows that deleting
        // the stream closed it.
        EXPECT_TRUE(mySystem->exists(path("new").c_str()));
        EXPECT_TRUE(mySystem->remove(path("new").c_str()));
    }
}

TEST_F(RealFiles, SeekTellAndReadingPastTheEnd)
{
    plant("file", {10, 11, 12, 13, 14});
    FileStream* file = mySystem->open(path("file").c_str(), FileMode_Read);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->seek(2, 7));  // an unknown origin seeks from the start
    EXPECT_EQ(file->tell(), 2);
    // The file has 5 bytes, so one before the end is 4. Two back from there is 2, where a read of
    // 8 gets just the 3 bytes left, beginning with 12. At the end a read gives 0, not an error.
    EXPECT_TRUE(file->seek(-1, SeekOrigin_End));
    EXPECT_EQ(file->tell(), 4);
    EXPECT_TRUE(file->seek(-2, SeekOrigin_Current));
    uint8_t buffer[8] = {};
    EXPECT_EQ(file->read(buffer, 8), 3u);
    EXPECT_EQ(buffer[0], 12);
    EXPECT_EQ(file->read(buffer, 8), 0u);
    // A position before the start of the file is refused.
    EXPECT_FALSE(file->seek(-100, SeekOrigin_Begin));
    mySystem->close(file);
    EXPECT_EQ(mySystem->fileSize(path("file").c_str()), 5);
    EXPECT_EQ(mySystem->fileSize(path("missing").c_str()), 0);
}

TEST_F(RealFiles, ProbesRenameAndRemove)
{
    plant("a", {1});
    plant("b", {2});
    FileStream* writer = mySystem->open(path("a").c_str(), FileMode_Update);
    ASSERT_NE(writer, nullptr);
    EXPECT_FALSE(mySystem->exists(path("a").c_str()));  // the probe may only share reading
    mySystem->close(writer);
    EXPECT_TRUE(mySystem->exists(path("a").c_str()));

    EXPECT_FALSE(mySystem->rename(path("a").c_str(), path("b").c_str()));  // never onto a file
    EXPECT_FALSE(mySystem->rename(nullptr, path("b").c_str()));
    EXPECT_TRUE(mySystem->rename(path("a").c_str(), path("c").c_str()));
    EXPECT_EQ(contents("c"), Bytes({1}));
    // Replace is the call that may land on an existing file. It moves the source, so removing "c"
    // afterwards fails.
    EXPECT_TRUE(mySystem->replace(path("c").c_str(), path("b").c_str()));
    EXPECT_EQ(contents("b"), Bytes({1}));
    EXPECT_FALSE(mySystem->remove(path("c").c_str()));
    EXPECT_FALSE(mySystem->remove(nullptr));
    // A replace whose source is missing leaves the target as it was, and no backup behind.
    EXPECT_FALSE(mySystem->replace(path("c").c_str(), path("b").c_str()));
    EXPECT_EQ(contents("b"), Bytes({1}));
    EXPECT_EQ(listing(), std::vector<std::string>({"b"}));
}

TEST_F(RealFiles, InputStreamsShareOneOpenFile)
{
    plant("file", {1, 2, 3, 4, 5, 6});
    FileStream* file = mySystem->open(path("file").c_str(), FileMode_Read);
    ASSERT_NE(file, nullptr);
    // Each input stream keeps its own position in the shared file. The reads alternate on purpose:
    // b starts at byte 0 although a has read two bytes, and a then goes on at its third byte.
    // Values are read high byte first, so bytes 1 and 2 make 0x0102.
    FileInputStream a(true);
    FileInputStream b(true);
    ASSERT_TRUE(a.attach(file));
    ASSERT_TRUE(b.attach(file));
    EXPECT_EQ(a.readU16(), 0x0102u);
    EXPECT_EQ(b.readU32(), 0x01020304u);
    EXPECT_EQ(a.readU32(), 0x03040506u);
    EXPECT_EQ(b.readU16(), 0x0506u);
    EXPECT_FALSE(a.hasError() || b.hasError());
    // The attached streams leave closing to the test, which opened the file.
    mySystem->close(file);

    FileInputStream owned;
    EXPECT_TRUE(owned.open(path("file").c_str()));  // through the registered service
    plant("empty", {});
    // An empty file is refused, even by a stream that has just opened another one.
    EXPECT_FALSE(owned.open(path("empty").c_str()));
}

TEST_F(RealFiles, SaveSlotsRoundTrip)
{
    ByteArray bytes(8);
    for (int32_t i = 0; i < 8; ++i)
        *bytes.at(i) = static_cast<uint8_t>(i * 3);
    for (int32_t slot = 0; slot < 4; ++slot)
        EXPECT_TRUE(writeSaveSlot(slot, bytes));
    EXPECT_EQ(contents("save3"), Bytes({0, 3, 6, 9, 12, 15, 18, 21}));
    ByteArray back = readSaveSlot(2);
    ASSERT_EQ(back.length(), 8);
    EXPECT_EQ(*back.at(7), 21);
    // Saving an empty array deletes the slot, which leaves three of the four files.
    EXPECT_TRUE(writeSaveSlot(2, ByteArray()));
    EXPECT_FALSE(saveSlotExists(2));
    EXPECT_EQ(listing().size(), 3u);  // save0, save1, save3: no temp.dat left
}

TEST_F(RealFiles, SafeSaveKeepsTheOldFileWhenACallFails)
{
    struct Case {
        const char* name;
        CeCall call;
    };
    // One case for each system call the save relies on, from creating the temporary file to moving
    // it into place.
    const Case cases[] = {
        {"temporary file cannot be created", CeCall_CreateFile},
        {"write fails", CeCall_WriteFile},
        {"flush fails", CeCall_FlushFileBuffers},
        {"move fails", CeCall_MoveFile},
    };
    const Bytes oldBytes = {1, 2, 3};
    const uint8_t newBytes[] = {7, 7, 7, 7};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plant("save1", oldBytes);
        // With -1 the fault stays until ceClearFaults, so trying the call again inside the save
        // cannot get round it.
        ceInjectFault(c.call, 112 /* disk full */, -1);
        // A bare name is enough here: the file ends up in the application directory, where
        // contents() finds it.
        EXPECT_FALSE(saveDataFileSafely(u"save1", newBytes, sizeof(newBytes)));
        ceClearFaults();
        EXPECT_EQ(contents("save1"), oldBytes);
        // The temporary file must be gone too, not only the old bytes kept.
        EXPECT_EQ(listing(), std::vector<std::string>({"save1"}));
    }
    // The same save works once the faults are cleared, so the failures above came from the
    // injected calls.
    EXPECT_TRUE(saveDataFileSafely(u"save1", newBytes, sizeof(newBytes)));
    EXPECT_EQ(contents("save1"), Bytes(newBytes, newBytes + 4));
}

}  // namespace
