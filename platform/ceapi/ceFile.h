// Files with the Windows semantics the platform layer relies on. Paths are 16-bit; "\" and "/"
// both separate directories, so "\dir\name" is the Linux path "/dir/name". Sharing is enforced
// among the handles of this process: an open that the share mode of an existing handle forbids
// (or whose share mode forbids an existing handle's access) fails with ERROR_SHARING_VIOLATION,
// and so do deleting or moving a file that is open.
// GetModuleFileNameW(null) names the executable with "\" separators; when QUORVEL_APP_DIR is
// set, the name is that directory followed by the executable's base name, so the game's data
// directory can be chosen.
#pragma once

#include "platform/ceapi/ceTypes.h"

enum : DWORD {
    GENERIC_READ = 0x80000000u,
    GENERIC_WRITE = 0x40000000u,
    FILE_SHARE_READ = 0x1,
    FILE_SHARE_WRITE = 0x2,
    CREATE_NEW = 1,
    CREATE_ALWAYS = 2,
    OPEN_EXISTING = 3,
    OPEN_ALWAYS = 4,
    TRUNCATE_EXISTING = 5,
    FILE_ATTRIBUTE_NORMAL = 0x80,
    FILE_BEGIN = 0,
    FILE_CURRENT = 1,
    FILE_END = 2,
    INVALID_SET_FILE_POINTER = 0xFFFFFFFFu,
    INVALID_FILE_SIZE = 0xFFFFFFFFu,
};

struct SECURITY_ATTRIBUTES;
struct OVERLAPPED;

// INVALID_HANDLE_VALUE on failure. CREATE_ALWAYS and OPEN_ALWAYS on an existing file succeed
// with last error ERROR_ALREADY_EXISTS, else 0. A directory cannot be opened (ACCESS_DENIED).
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, SECURITY_ATTRIBUTES* security, DWORD creation,
                   DWORD attributes, HANDLE templateFile);
// TRUE with *bytesRead 0 at the end of the file; FALSE (ERROR_ACCESS_DENIED) without read access.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD bytesRead, OVERLAPPED* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD bytesWritten, OVERLAPPED* overlapped);
// The low 32 bits of the new position; INVALID_SET_FILE_POINTER with the last error set on
// failure (a position before the start: ERROR_NEGATIVE_SEEK; a bad method: INVALID_PARAMETER).
// Without `distanceHigh` the distance is a signed 32-bit value.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL FlushFileBuffers(HANDLE file);
// Fails with ERROR_ALREADY_EXISTS when `newPath` exists; never replaces a file.
BOOL MoveFileW(LPCWSTR oldPath, LPCWSTR newPath);
// MoveFileW, and with MOVEFILE_REPLACE_EXISTING an existing `newPath` is replaced in one atomic
// step: afterwards it names either its old file or the moved one, never nothing. Shares the
// fault switch of MoveFileW.
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
BOOL MoveFileExW(LPCWSTR oldPath, LPCWSTR newPath, DWORD flags);
BOOL DeleteFileW(LPCWSTR path);
// Characters copied without the terminator; a name that does not fit is cut, terminated, and
// `size` is returned with ERROR_INSUFFICIENT_BUFFER. Only the null module is known.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR name, DWORD size);
