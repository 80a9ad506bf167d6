/*
 * Opens, measures, moves and deletes files by path, and works out at construction the directory
 * the program runs from. exists and fileSize go through open and close what they opened, so its
 * access and sharing rules decide their answers too.
 */
#include "platform/wince/WinCEFileSystem.h"

#include "core/files/Path.h"
#include "core/base/Text.h"
#include "platform/ceapi/ceFile.h"
#include "platform/wince/WinCEFileStream.h"

#include <new>

namespace {

const char16_t Backslash[] = u"\\";

}  // namespace

WinCEFileSystem::WinCEFileSystem()
{
    myAppDirectory[0] = 0;
    DWORD n = GetModuleFileNameW(nullptr, myAppDirectory, DirectoryCapacity);
    // A path too long for the buffer returns the full capacity, so the clamp keeps the terminator
    // inside; a failed call returns 0 and leaves the directory empty.
    if (n >= static_cast<DWORD>(DirectoryCapacity))
        n = DirectoryCapacity - 1;
    myAppDirectory[n] = 0;
    // The cut removes the file name with its separator: \Game\run.exe becomes \Game.
    int32_t last = lastSeparatorIndex(myAppDirectory);
    if (last >= 0)
        myAppDirectory[last] = 0;
}

WinCEFileSystem::~WinCEFileSystem() = default;

const char16_t* WinCEFileSystem::separator() const { return Backslash; }

FileStream* WinCEFileSystem::open(const char16_t* path, int32_t mode)
{
    if (path == nullptr)
        return nullptr;
    DWORD access;
    DWORD creation;
    switch (mode) {
    case FileMode_Read:
        access = GENERIC_READ;
        creation = OPEN_EXISTING;
        break;
    case FileMode_Write:
        access = GENERIC_WRITE;
        creation = CREATE_ALWAYS;
        break;
    case FileMode_Update:
        access = GENERIC_WRITE;
        // Unlike CREATE_ALWAYS, this keeps the old bytes; writing starts at offset 0 unless the
        // caller seeks first.
        creation = OPEN_ALWAYS;
        break;
    default: return nullptr;  // no access and no creation rule: the system would refuse
    }
    // Allocated before the file is touched, so running out of memory neither truncates a file nor
    // leaves a handle open.
    WinCEFileStream* stream = createFileStream();
    if (stream == nullptr)
        return nullptr;
    // Others may read the file meanwhile but not write it. A file still held open for writing
    // cannot be opened here, so exists answers false for it.
    HANDLE handle = CreateFileW(path, access, FILE_SHARE_READ, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        delete stream;
        return nullptr;
    }
    stream->setHandle(handle);
    return stream;
}

void WinCEFileSystem::close(FileStream* stream) { delete stream; }

bool WinCEFileSystem::exists(const char16_t* path)
{
    FileStream* stream = open(path, FileMode_Read);
    if (stream == nullptr)
        return false;
    close(stream);
    return true;
}

int32_t WinCEFileSystem::fileSize(const char16_t* path)
{
    FileStream* stream = open(path, FileMode_Read);
    if (stream == nullptr)
        return 0;
    // The cast is valid because open makes no other stream class.
    DWORD size = GetFileSize(static_cast<WinCEFileStream*>(stream)->handle(), nullptr);
    close(stream);
    // A size the signed result cannot hold counts as a failure, like the system's own.
    if (size == INVALID_FILE_SIZE || size > 0x7FFFFFFFu)
        return 0;
    return static_cast<int32_t>(size);
}

bool WinCEFileSystem::rename(const char16_t* oldPath, const char16_t* newPath)
{
    if (oldPath == nullptr || newPath == nullptr)
        return false;
    // This move fails when the target file exists; replace is the call that overwrites.
    return MoveFileW(oldPath, newPath) != FALSE;
}

bool WinCEFileSystem::remove(const char16_t* path)
{
    if (path == nullptr)
        return false;
    return DeleteFileW(path) != FALSE;
}

bool WinCEFileSystem::replace(const char16_t* oldPath, const char16_t* newPath)
{
    if (oldPath == nullptr || newPath == nullptr)
        return false;
    // One atomic replacing move: the target names its old bytes until the new ones take over.
    return MoveFileExW(oldPath, newPath, MOVEFILE_REPLACE_EXISTING) != FALSE;
}

FileSystem* createFileSystem() { return new (std::nothrow) WinCEFileSystem(); }
