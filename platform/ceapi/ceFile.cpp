// Files over POSIX descriptors, with Windows sharing rules kept among this process's handles.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ceapi/ceFile.h"
#include "platform/ceapi/ceInternal.h"
#include "platform/ceapi/ceText.h"

namespace {

// Maps Windows-style file calls onto POSIX descriptors. CreateFileW opens a path, wraps the
// descriptor in a FileObject with its access and share bits, lists it in gOpenFiles and returns a
// handle; the calls that take a handle look that object up again. Opening, moving and deleting
// hold gShareMutex from the sharing check to the end of the disk change, so no other open in this
// process slips in between. Failed system calls pass through errorFromErrno to become the last
// error. The final part derives the executable's path and the application directory from it.
class FileObject;

std::mutex gShareMutex;
// Plain pointers that own nothing: an entry has to leave the list before its object is destroyed,
// or a later sharing check would read freed memory.
std::vector<FileObject*> gOpenFiles;  // guarded by gShareMutex

class FileObject : public ceapi::KernelObject {
public:
    FileObject(int fd, DWORD access, DWORD share, dev_t device, ino_t inode)
        : myFd(fd), myAccess(access), myShare(share), myDevice(device), myInode(inode)
    {}
    ~FileObject() override
    {
        if (myFd >= 0)
            ::close(myFd);
    }
    // Ends the sharing limits of this handle; the descriptor itself is closed by the destructor.
    // It takes gShareMutex, so it must not run on a thread that already holds that lock.
    void onClose() override
    {
        std::lock_guard<std::mutex> lock(gShareMutex);
        for (size_t i = 0; i < gOpenFiles.size(); ++i) {
            if (gOpenFiles[i] == this) {
                gOpenFiles.erase(gOpenFiles.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }

    int myFd;
    // The access asked for at open. ReadFile, WriteFile and FlushFileBuffers test these bits
    // rather than the mode of the descriptor.
    DWORD myAccess;
    DWORD myShare;
    // Device and inode together identify the file itself, so two paths that lead to one file, such
    // as hard links, still meet in the sharing checks.
    dev_t myDevice;
    ino_t myInode;
};

// Several errno values fold into one Windows code, and an unlisted one becomes ERROR_GEN_FAILURE.
// EISDIR maps to access denied, so opening a directory for writing reports the same error as the
// S_ISDIR test in CreateFileW does for reading.
DWORD errorFromErrno(int error)
{
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF: return ERROR_INVALID_HANDLE;
    default: return ERROR_GEN_FAILURE;
    }
}

// Whether a new open with (access, share) may coexist with every open handle of the file.
bool sharingAllows(dev_t device, ino_t inode, DWORD access, DWORD share)
{
    for (const FileObject* file : gOpenFiles) {
        if (file->myDevice != device || file->myInode != inode)
            continue;
        if ((access & GENERIC_READ) && !(file->myShare & FILE_SHARE_READ))
            return false;
        if ((access & GENERIC_WRITE) && !(file->myShare & FILE_SHARE_WRITE))
            return false;
        if ((file->myAccess & GENERIC_READ) && !(share & FILE_SHARE_READ))
            return false;
        if ((file->myAccess & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE))
            return false;
    }
    return true;
}

// The caller must hold gShareMutex. stat follows symbolic links, so a link to an open file counts
// as open too. A path that cannot be examined counts as not open, which lets a move go ahead when
// its target does not exist.
bool isOpenHere(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return false;
    for (const FileObject* file : gOpenFiles) {
        if (file->myDevice == info.st_dev && file->myInode == info.st_ino)
            return true;
    }
    return false;
}

FileObject* lookupFile(HANDLE handle) { return ceapi::lookupHandleAs<FileObject>(handle); }

bool pathExists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

namespace ceapi {

bool toHostPath(const WCHAR* path, std::string& out)
{
    if (path == nullptr || path[0] == 0)
        return false;
    // Conversion comes before the separator swap. That is sound because in UTF-8 the byte of "\"
    // never occurs inside a multi-byte character.
    if (!utf16ToUtf8(path, ceWideLength(path), out))
        return false;
    for (char& c : out) {
        if (c == '\\')
            c = '/';
    }
    return true;
}

}  // namespace ceapi

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, SECURITY_ATTRIBUTES* security, DWORD creation,
                   DWORD attributes, HANDLE templateFile)
{
    (void)security;
    (void)attributes;
    (void)templateFile;
    std::string hostPath;
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // toHostPath gives the same false for an empty path and for one that cannot be converted, so
    // the first character is looked at again to choose the error.
    if (!ceapi::toHostPath(path, hostPath)) {
        SetLastError(path[0] == 0 ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    // Truncating needs write access, since ftruncate works only on a descriptor open for writing.
    // Unknown access or share bits are refused rather than ignored.
    if (creation < CREATE_NEW || creation > TRUNCATE_EXISTING || (access & ~(GENERIC_READ | GENERIC_WRITE)) != 0 ||
        (shareMode & ~(FILE_SHARE_READ | FILE_SHARE_WRITE)) != 0 ||
        (creation == TRUNCATE_EXISTING && !(access & GENERIC_WRITE))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (ceapi::faultHit(CeCall_CreateFile))
        return INVALID_HANDLE_VALUE;

    int flags = O_CLOEXEC;
    if ((access & GENERIC_READ) && (access & GENERIC_WRITE)) {
        flags |= O_RDWR;
    } else if (access & GENERIC_WRITE) {
        flags |= O_WRONLY;
    } else {
        // Access 0 ends up here as well. The descriptor is then readable, but ReadFile still
        // refuses because myAccess lacks GENERIC_READ.
        flags |= O_RDONLY;
    }
    // O_TRUNC is left out on purpose: it would empty the file inside open, before sharing is
    // checked. OPEN_EXISTING and TRUNCATE_EXISTING add no flag, so a missing file fails with
    // ENOENT.
    switch (creation) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    default: break;
    }

    // Sharing is decided before anything changes on disk, so a refused open never truncates.
    std::lock_guard<std::mutex> lock(gShareMutex);
    // Must be read before open, which may create the file. The answer later decides whether a
    // refused open removes the name, whether there is old content to cut, and whether
    // ERROR_ALREADY_EXISTS is reported.
    const bool existed = pathExists(hostPath);
    const int fd = ::open(hostPath.c_str(), flags, 0666);
    if (fd < 0) {
        SetLastError(errorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    // The identity comes from the open descriptor, not from the path, so it describes the file
    // that was really opened even if the name changes meanwhile. A directory opens for reading on
    // Linux and has to be turned away here.
    struct stat info;
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    if (!sharingAllows(info.st_dev, info.st_ino, access, shareMode)) {
        ::close(fd);
        if (!existed)
            ::unlink(hostPath.c_str());
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    if ((creation == CREATE_ALWAYS || creation == TRUNCATE_EXISTING) && existed && ::ftruncate(fd, 0) != 0) {
        // Saved first because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        SetLastError(errorFromErrno(error));
        return INVALID_HANDLE_VALUE;
    }
    FileObject* file = new (std::nothrow) FileObject(fd, access, shareMode, info.st_dev, info.st_ino);
    if (file == nullptr) {
        ::close(fd);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    // Listed while gShareMutex is still held from the sharing check, so two conflicting opens
    // cannot both pass.
    gOpenFiles.push_back(file);
    HANDLE handle = ceapi::addHandle(file);
    if (handle == nullptr) {
        // addHandle dropped the object; take it off the sharing list it never really joined.
        for (size_t i = 0; i < gOpenFiles.size(); ++i) {
            if (gOpenFiles[i] == file)
                gOpenFiles.erase(gOpenFiles.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return INVALID_HANDLE_VALUE;
    }
    // Set on success too: callers tell a new file from an existing one only by the last error. For
    // example, OPEN_ALWAYS gives ERROR_SUCCESS when it creates the file and ERROR_ALREADY_EXISTS
    // when the file was there.
    SetLastError((creation == CREATE_ALWAYS || creation == OPEN_ALWAYS) && existed ? ERROR_ALREADY_EXISTS
                                                                                   : ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD count, LPDWORD bytesRead, OVERLAPPED* overlapped)
{
    (void)overlapped;
    if (bytesRead != nullptr)
        *bytesRead = 0;
    ceapi::Ref<FileObject> file(lookupFile(handle));
    if (!file)
        return FALSE;
    if (!(file->myAccess & GENERIC_READ)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (buffer == nullptr && count > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (ceapi::faultHit(CeCall_ReadFile))
        return FALSE;
    DWORD total = 0;
    // read may deliver less than asked, so the loop goes on until the count is met or the file
    // ends. With count 100 and 30 bytes left, the first read gives 30, the next gives 0, and the
    // call returns TRUE with 30. A count of 0 skips the loop, which is why a null buffer is
    // accepted then.
    while (total < count) {
        const ssize_t n = ::read(file->myFd, static_cast<char*>(buffer) + total, count - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Bytes read before the error are already in the buffer, and the descriptor has moved
            // past them, so the partial count is reported along with FALSE.
            if (bytesRead != nullptr)
                *bytesRead = total;
            SetLastError(errorFromErrno(errno));
            return FALSE;
        }
        if (n == 0)
            break;
        total += static_cast<DWORD>(n);
    }
    if (bytesRead != nullptr)
        *bytesRead = total;
    return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD count, LPDWORD bytesWritten, OVERLAPPED* overlapped)
{
    (void)overlapped;
    if (bytesWritten != nullptr)
        *bytesWritten = 0;
    ceapi::Ref<FileObject> file(lookupFile(handle));
    if (!file)
        return FALSE;
    if (!(file->myAccess & GENERIC_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (buffer == nullptr && count > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (ceapi::faultHit(CeCall_WriteFile))
        return FALSE;
    DWORD total = 0;
    // A short write is continued from where it stopped: if 1000 of 4096 bytes are taken, the next
    // call starts at buffer + 1000 with 3096 to go. When the disk fills midway, the caller gets
    // FALSE, ERROR_DISK_FULL and the number of bytes that did go out.
    while (total < count) {
        const ssize_t n = ::write(file->myFd, static_cast<const char*>(buffer) + total, count - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (bytesWritten != nullptr)
                *bytesWritten = total;
            SetLastError(errorFromErrno(errno));
            return FALSE;
        }
        total += static_cast<DWORD>(n);
    }
    if (bytesWritten != nullptr)
        *bytesWritten = total;
    return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, LONG* distanceHigh, DWORD method)
{
    ceapi::Ref<FileObject> file(lookupFile(handle));
    if (!file)
        return INVALID_SET_FILE_POINTER;
    int whence = SEEK_SET;
    switch (method) {
    case FILE_BEGIN: whence = SEEK_SET; break;
    case FILE_CURRENT: whence = SEEK_CUR; break;
    case FILE_END: whence = SEEK_END; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_SET_FILE_POINTER;
    }
    if (ceapi::faultHit(CeCall_SetFilePointer))
        return INVALID_SET_FILE_POINTER;
    int64_t offset = distance;
    if (distanceHigh != nullptr) {
        // With a high part the two halves form one signed 64-bit distance, and the low half must
        // be widened as unsigned or its sign would overwrite the high half. Low -1 with high -1 is
        // -1; low -1 with high 0 is 4294967295.
        offset = static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32 |
                                      static_cast<uint32_t>(distance));
    }
    int64_t base = 0;
    if (whence == SEEK_CUR) {
        // A seek by 0 reports the current position without moving it.
        base = ::lseek(file->myFd, 0, SEEK_CUR);
    } else if (whence == SEEK_END) {
        struct stat info;
        base = ::fstat(file->myFd, &info) == 0 ? info.st_size : -1;
    }
    if (base < 0) {
        SetLastError(errorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    // Checked here rather than by lseek so a negative target is refused without overflow.
    if ((offset < 0 && base < -offset) || (offset > 0 && base > INT64_MAX - offset)) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    // The target is absolute by now, so the final seek uses SEEK_SET for all three methods. From
    // base 10, a distance of -4 gives 6, while -20 has already been refused. A target past the end
    // is allowed and does not lengthen the file by itself.
    const int64_t target = base + offset;
    const off_t result = ::lseek(file->myFd, static_cast<off_t>(target), SEEK_SET);
    if (result < 0) {
        SetLastError(errorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh != nullptr)
        *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(result) >> 32);
    // Clearing the error matters because the low half of a valid position can equal
    // INVALID_SET_FILE_POINTER: position 0x1FFFFFFFF returns 0xFFFFFFFF with a high part of 1.
    // Only the last error tells the two apart.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(result);
}

DWORD GetFileSize(HANDLE handle, LPDWORD sizeHigh)
{
    ceapi::Ref<FileObject> file(lookupFile(handle));
    if (!file)
        return INVALID_FILE_SIZE;
    if (ceapi::faultHit(CeCall_GetFileSize))
        return INVALID_FILE_SIZE;
    struct stat info;
    if (::fstat(file->myFd, &info) != 0) {
        SetLastError(errorFromErrno(errno));
        return INVALID_FILE_SIZE;
    }
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    if (sizeHigh != nullptr)
        *sizeHigh = static_cast<DWORD>(size >> 32);
    // As in SetFilePointer, a size whose low half is 0xFFFFFFFF looks like a failure unless the
    // last error is cleared.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

BOOL FlushFileBuffers(HANDLE handle)
{
    ceapi::Ref<FileObject> file(lookupFile(handle));
    if (!file)
        return FALSE;
    if (ceapi::faultHit(CeCall_FlushFileBuffers))
        return FALSE;
    if (!(file->myAccess & GENERIC_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // fsync gives EINVAL for a descriptor that does not support syncing; there is nothing to flush
    // then, so it counts as success.
    if (::fsync(file->myFd) != 0 && errno != EINVAL) {
        SetLastError(errorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFileW(LPCWSTR oldPath, LPCWSTR newPath) { return MoveFileExW(oldPath, newPath, 0); }

BOOL MoveFileExW(LPCWSTR oldPath, LPCWSTR newPath, DWORD flags)
{
    const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
    std::string from;
    std::string to;
    if (!ceapi::toHostPath(oldPath, from) || !ceapi::toHostPath(newPath, to)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (ceapi::faultHit(CeCall_MoveFile))
        return FALSE;
    std::lock_guard<std::mutex> lock(gShareMutex);
    struct stat info;
    // Checked first so that a missing source reports its own error, whatever the state of the
    // target.
    if (::lstat(from.c_str(), &info) != 0) {
        SetLastError(errorFromErrno(errno));
        return FALSE;
    }
    // The target is tested only when it may be replaced. Without replacement an existing target
    // fails below with ERROR_ALREADY_EXISTS, open or not.
    if (isOpenHere(from) || (replace && isOpenHere(to))) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (replace) {
        // rename() swaps the name over in one step: no moment exists without a file under `to`.
        if (::rename(from.c_str(), to.c_str()) == 0)
            return TRUE;
        SetLastError(errorFromErrno(errno));
        return FALSE;
    }
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return TRUE;
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // File systems without no-replace renames: a hard link refuses an existing name atomically.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return TRUE;
        }
        error = errno;
    }
    // `error` comes from the last attempt, the link if it was tried. EEXIST is handled apart
    // because errorFromErrno would turn it into ERROR_FILE_EXISTS, the code CREATE_NEW reports.
    SetLastError(error == EEXIST ? ERROR_ALREADY_EXISTS : errorFromErrno(error));
    return FALSE;
}

BOOL DeleteFileW(LPCWSTR path)
{
    std::string hostPath;
    if (!ceapi::toHostPath(path, hostPath)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (ceapi::faultHit(CeCall_DeleteFile))
        return FALSE;
    std::lock_guard<std::mutex> lock(gShareMutex);
    struct stat info;
    if (::lstat(hostPath.c_str(), &info) != 0) {
        SetLastError(errorFromErrno(errno));
        return FALSE;
    }
    if (S_ISDIR(info.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (isOpenHere(hostPath)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (::unlink(hostPath.c_str()) != 0) {
        SetLastError(errorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

namespace {

// The executable's path, placed in QUORVEL_APP_DIR when that is set.
bool executablePath(std::string& exe)
{
    char buffer[4096];
    // readlink adds no terminator, so the length it returns sets the end of the string.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return false;
    exe.assign(buffer, static_cast<size_t>(n));
    if (const char* dir = std::getenv("QUORVEL_APP_DIR")) {
        if (dir[0] != 0) {
            std::string base = exe.substr(exe.rfind('/') + 1);
            std::string path = dir;
            // Trailing separators go, but a lone "/" stays. With the variable set to "/data/game/"
            // and the program at "/usr/bin/app", the result is "/data/game/app".
            while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
                path.pop_back();
            exe = path + "/" + base;
        }
    }
    return true;
}

}  // namespace

// Follows QUORVEL_APP_DIR through executablePath and has no slash at the end, except for the root
// itself. Empty when the executable's path cannot be read.
std::string ceapi::applicationDirectory()
{
    std::string exe;
    if (!executablePath(exe))
        return std::string();
    const size_t slash = exe.rfind('/');
    return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR name, DWORD size)
{
    if (module != nullptr || name == nullptr || size == 0) {
        SetLastError(module != nullptr ? ERROR_INVALID_HANDLE : ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (ceapi::faultHit(CeCall_GetModuleFileName))
        return 0;
    std::string exe;
    if (!executablePath(exe)) {
        SetLastError(ERROR_GEN_FAILURE);
        return 0;
    }
    std::u16string wide;
    ceapi::utf8ToUtf16(exe.data(), exe.size(), wide);
    for (char16_t& c : wide) {
        if (c == u'/')
            c = u'\\';
    }
    // Equal length does not fit either, as the terminator needs a place. A name of 6 characters
    // with size 5 is cut to 4 plus the terminator, and 5 is returned; success always returns less
    // than `size`.
    if (wide.size() >= size) {
        wide.copy(name, size - 1);
        name[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    wide.copy(name, wide.size());
    name[wide.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(wide.size());
}
