/*
 * Checks the Win32 file calls of the substitute against real files in the test's temporary
 * directory. The files are prepared and inspected with the standard library through writeHost and
 * readHost, so a fault in the calls under test cannot hide itself, while open goes through
 * CreateFileW with a backslash path. Tests read GetLastError straight after the call concerned,
 * since a later call may change it. Covered are creation rules, seeking, sharing, moving, bad
 * handles, injected faults and the module path.
 */
#include <fstream>
#include <iterator>

#include "tests/platform/ceapi/CeTestEnv.h"

namespace {

class FileTest : public CeTest {
protected:
    // Binary mode keeps the bytes exact. The stream closes on return, so the content is on disk
    // before a test opens the file through the layer.
    void writeHost(const std::string& name, const std::string& bytes)
    {
        std::ofstream out(hostPath(name), std::ios::binary);
        out << bytes;
    }
    // A missing file reads as an empty string, so tests that must tell it from an empty file check
    // for existence as well.
    std::string readHost(const std::string& name)
    {
        std::ifstream in(hostPath(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The share argument says what this handle lets other handles do while it is open, not what it
    // does itself.
    HANDLE open(const std::string& name, DWORD access, DWORD share, DWORD creation)
    {
        return CreateFileW(path(name).c_str(), access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
};

TEST_F(FileTest, CreationRulesFollowTheDisposition)
{
    // One row: the disposition, whether the file is there beforehand, and the expected handle,
    // error code and final content.
    struct Case {
        DWORD creation;
        bool exists;
        bool opens;
        DWORD error;
        const char* contentsAfter;  // null: no file
    };
    // CREATE_ALWAYS and OPEN_ALWAYS report ERROR_ALREADY_EXISTS on an existing file although they
    // succeed, which is how a caller learns that it was there. The values 0 and 7 are no
    // dispositions and must leave the disk untouched.
    const Case cases[] = {
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, "abc"},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "abc"},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "abc"},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
        {0, true, false, ERROR_INVALID_PARAMETER, "abc"},
        {7, false, false, ERROR_INVALID_PARAMETER, nullptr},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index);
        // Each row gets its own file name, so no row sees what an earlier one left.
        const std::string name = "f" + std::to_string(index++);
        if (c.exists)
            writeHost(name, "abc");
        HANDLE h = open(name, GENERIC_WRITE, FILE_SHARE_READ, c.creation);
        // Checked on success too. The second row expects ERROR_SUCCESS right after a row that
        // failed, so a successful open has to clear the old code.
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(h));
        }
        EXPECT_EQ(std::filesystem::exists(hostPath(name)), c.contentsAfter != nullptr);
        if (c.contentsAfter != nullptr) {
            EXPECT_EQ(readHost(name), c.contentsAfter);
        }
    }
}

TEST_F(FileTest, UpdateWritesOverTheStartAndReadsStopAtTheEnd)
{
    writeHost("save1", "0123456789");
    // OPEN_ALWAYS keeps the ten bytes and starts at position 0, so the write below replaces "01"
    // and leaves the rest.
    HANDLE h = open("save1", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "ab", 2, &n, nullptr));
    EXPECT_EQ(n, 2u);
    // Moving by 0 from the current position is the way to ask where the handle stands.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 2u);
    // Three back from the end of ten bytes is position 7.
    EXPECT_EQ(SetFilePointer(h, -3, nullptr, FILE_END), 7u);
    char buffer[8] = {};
    // Eight bytes are asked for but three remain; the short read succeeds and n gives the true
    // count.
    ASSERT_TRUE(ReadFile(h, buffer, 8, &n, nullptr));
    EXPECT_EQ(std::string(buffer, n), "789");
    // At the end a read still succeeds, and a count of 0 is the only sign of it.
    ASSERT_TRUE(ReadFile(h, buffer, 8, &n, nullptr));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(GetFileSize(h, nullptr), 10u);
    EXPECT_TRUE(FlushFileBuffers(h));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(readHost("save1"), "ab23456789");
}

TEST_F(FileTest, SeekFailuresLeaveThePositionAndReportTheError)
{
    writeHost("data", "xyz");
    HANDLE h = open("data", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
    // 2 - 5 would be position -3. The failed seeks here must not move the handle, which the query
    // below confirms by finding 2 again.
    EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    // 7 is none of the three seek origins.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 2u);
    // Beyond the end is allowed and reads nothing.
    EXPECT_EQ(SetFilePointer(h, 100, nullptr, FILE_BEGIN), 100u);
    char c = 0;
    // Starts at 1 so that the 0 expected below must have been written by the call.
    DWORD n = 1;
    EXPECT_TRUE(ReadFile(h, &c, 1, &n, nullptr));
    EXPECT_EQ(n, 0u);
    // Writing through a read-only handle is refused.
    EXPECT_FALSE(WriteFile(h, "q", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(CloseHandle(h));
}

TEST_F(FileTest, SharingAmongOpenHandles)
{
    writeHost("shared", "abc");
    // Sharing is checked both ways: a new handle's access must be allowed by the open ones, and
    // their access by the new one.
    HANDLE writer = open("shared", GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    // A reader that allows only reading cannot join a writer: the existence probe's case.
    EXPECT_EQ(open("shared", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // A refused CREATE_ALWAYS does not truncate.
    EXPECT_EQ(open("shared", GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(readHost("shared"), "abc");
    // Joins because it also allows writing, which the open writer needs, while the writer allows
    // reading.
    HANDLE reader = open("shared", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    // Neither open handle grants delete sharing, so the file cannot be removed until both are
    // closed.
    EXPECT_FALSE(DeleteFileW(path("shared").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(CloseHandle(reader));
    EXPECT_TRUE(CloseHandle(writer));
    // The same request that was refused above now succeeds, so closing the handles lifted their
    // limits.
    HANDLE again = open("shared", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    // Two readers that both share reading coexist.
    HANDLE second = open("shared", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_NE(second, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(again));
    EXPECT_TRUE(CloseHandle(second));
    EXPECT_TRUE(DeleteFileW(path("shared").c_str()));
}

TEST_F(FileTest, MoveNeverReplacesAndDeleteReportsMissingFiles)
{
    writeHost("temp.dat", "new");
    writeHost("save0", "old");
    // The target exists, so the move fails and both files stay. Deleting the target first makes
    // the same move succeed.
    EXPECT_FALSE(MoveFileW(path("temp.dat").c_str(), path("save0").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(readHost("save0"), "old");
    EXPECT_TRUE(DeleteFileW(path("save0").c_str()));
    EXPECT_TRUE(MoveFileW(path("temp.dat").c_str(), path("save0").c_str()));
    EXPECT_EQ(readHost("save0"), "new");
    EXPECT_FALSE(std::filesystem::exists(hostPath("temp.dat")));
    EXPECT_FALSE(DeleteFileW(path("temp.dat").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(MoveFileW(path("temp.dat").c_str(), path("x").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // Null names must fail and not crash; no particular error code is required.
    EXPECT_FALSE(DeleteFileW(nullptr));
    EXPECT_FALSE(MoveFileW(nullptr, path("x").c_str()));
}

TEST_F(FileTest, ReplacingMoveSwapsTheTargetOrLeavesItWhole)
{
    writeHost("temp.dat", "new");
    writeHost("save0", "old");
    EXPECT_TRUE(MoveFileExW(path("temp.dat").c_str(), path("save0").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(readHost("save0"), "new");
    EXPECT_FALSE(std::filesystem::exists(hostPath("temp.dat")));

    // A missing source, an open target or an injected fault: the target keeps its bytes.
    EXPECT_FALSE(MoveFileExW(path("temp.dat").c_str(), path("save0").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A new source is needed because the successful move above consumed the first one.
    writeHost("temp.dat", "newer");
    // This handle shares reading only, which blocks replacing the file under it.
    HANDLE reader = open("save0", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(MoveFileExW(path("temp.dat").c_str(), path("save0").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // Closed before the fault is set, so that the next failure can come from the fault alone.
    EXPECT_TRUE(CloseHandle(reader));
    ceInjectFault(CeCall_MoveFile, ERROR_ACCESS_DENIED, 1);
    EXPECT_FALSE(MoveFileExW(path("temp.dat").c_str(), path("save0").c_str(), MOVEFILE_REPLACE_EXISTING));
    ceClearFaults();
    EXPECT_EQ(readHost("save0"), "new");

    // Without the flag it is the plain move, which never replaces.
    EXPECT_FALSE(MoveFileExW(path("temp.dat").c_str(), path("save0").c_str(), 0));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
}

TEST_F(FileTest, DirectoriesAndBadNamesDoNotOpen)
{
    std::filesystem::create_directory(hostPath("sub"));
    EXPECT_EQ(open("sub", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // The parent directory does not exist. Even CREATE_ALWAYS does not create it, and the code is
    // the one for a missing file.
    EXPECT_EQ(open("missing\\x", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(CreateFileW(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    // 0xD800 is the first half of a surrogate pair with no second half, so the name is not valid
    // UTF-16 and cannot be converted.
    const char16_t lone[] = {u'a', 0xD800, 0};
    EXPECT_EQ(CreateFileW(lone, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

TEST_F(FileTest, ClosedAndForeignHandlesAreRefused)
{
    HANDLE h = open("f", GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(h));
    // Starts at 5 so that the first refused write shows it sets the count to 0.
    DWORD n = 5;
    // A handle already closed, the failure value, null, and a number that no call returned.
    const HANDLE bad[] = {h, INVALID_HANDLE_VALUE, nullptr, reinterpret_cast<HANDLE>(0x1234)};
    for (HANDLE b : bad) {
        EXPECT_FALSE(WriteFile(b, "x", 1, &n, nullptr));
        EXPECT_EQ(n, 0u);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_EQ(GetFileSize(b, nullptr), INVALID_FILE_SIZE);
        EXPECT_EQ(SetFilePointer(b, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
        EXPECT_FALSE(CloseHandle(b));
    }
}

TEST_F(FileTest, InjectedFaultsFailTheNextCalls)
{
    ceInjectFault(CeCall_CreateFile, ERROR_ACCESS_DENIED, 1);
    EXPECT_EQ(open("f", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // The faulted call had no effect on the disk, although CREATE_ALWAYS would have made the file.
    EXPECT_FALSE(std::filesystem::exists(hostPath("f")));
    HANDLE h = open("f", GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // A count of -1 keeps the fault active until ceClearFaults, so both writes fail; the one after
    // clearing goes through.
    ceInjectFault(CeCall_WriteFile, ERROR_DISK_FULL, -1);
    DWORD n = 0;
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    ceClearFaults();
    EXPECT_TRUE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_TRUE(CloseHandle(h));
}

TEST_F(FileTest, ModuleNameUsesBackslashesAndTheAppDirectoryOverride)
{
    WCHAR name[MAX_PATH];
    // The returned length leaves out the terminator, so it can bound the string built below.
    const DWORD n = GetModuleFileNameW(nullptr, name, MAX_PATH);
    ASSERT_GT(n, 0u);
    const std::u16string full(name, n);
    EXPECT_EQ(full.find(u'/'), std::u16string::npos);
    EXPECT_EQ(full[0], u'\\');
    // Keeps the leading backslash, so it can be joined to a directory that has none at its end.
    const std::u16string base = full.substr(full.rfind(u'\\'));

    // The override is given with a trailing slash to show that the result still has a single
    // separator. It is unset right after the call, as the environment is shared by the whole
    // process.
    setenv("QUORVEL_APP_DIR", (myDir.string() + "/").c_str(), 1);
    const DWORD m = GetModuleFileNameW(nullptr, name, MAX_PATH);
    unsetenv("QUORVEL_APP_DIR");
    const std::u16string overridden(name, m);
    // path("") ends in a backslash, which is cut off because base brings its own.
    EXPECT_EQ(overridden, path("").substr(0, path("").size() - 1) + base);
    // The game's own construction: cut at the last backslash, append "\" and a name, open.
    writeHost("quorvel.big", "A");
    const std::u16string archive = overridden.substr(0, overridden.rfind(u'\\')) + u"\\quorvel.big";
    HANDLE h = CreateFileW(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(h));

    // Too small for the path: the call fills the buffer with three characters and a terminator and
    // returns the buffer size, 4, where a full result would give the length.
    WCHAR small[4];
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 4), 4u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(small[3], 0);
}

}  // namespace
