/*
 * Wraps the system's file calls and folds their failures into 0 or false, so a caller cannot learn
 * the reason. The position lives in the handle itself: seek moves it, and read and write advance
 * it.
 */
#include "platform/wince/WinCEFileStream.h"

#include "platform/ceapi/ceFile.h"

#include <new>

WinCEFileStream::WinCEFileStream() : myHandle(INVALID_HANDLE_VALUE) {}

WinCEFileStream::~WinCEFileStream()
{
    // A stream deleted before it got a handle has nothing to flush or close.
    if (isOpen()) {
        FlushFileBuffers(myHandle);
        CloseHandle(myHandle);
        myHandle = INVALID_HANDLE_VALUE;
    }
}

bool WinCEFileStream::isOpen() const { return myHandle != INVALID_HANDLE_VALUE; }

bool WinCEFileStream::seek(int32_t offset, int32_t origin)
{
    if (!isOpen())
        return false;
    DWORD method = FILE_BEGIN;
    if (origin == SeekOrigin_Current)
        method = FILE_CURRENT;
    else if (origin == SeekOrigin_End)
        method = FILE_END;
    return SetFilePointer(myHandle, offset, nullptr, method) != INVALID_SET_FILE_POINTER;
}

int32_t WinCEFileStream::tell()
{
    if (!isOpen())
        return 0;
    // Moving by 0 from the current position changes nothing and returns that position.
    DWORD position = SetFilePointer(myHandle, 0, nullptr, FILE_CURRENT);
    if (position == INVALID_SET_FILE_POINTER)
        return 0;
    return static_cast<int32_t>(position);
}

uint32_t WinCEFileStream::read(void* buffer, uint32_t count)
{
    if (!isOpen() || buffer == nullptr || count == 0)
        return 0;
    DWORD got = 0;
    if (!ReadFile(myHandle, buffer, count, &got, nullptr))
        return 0;
    // May be less than count near the end of the file, and is 0 at the end, the same answer as for
    // a failure.
    return got;
}

uint32_t WinCEFileStream::write(const void* buffer, uint32_t count)
{
    if (!isOpen() || buffer == nullptr || count == 0)
        return 0;
    DWORD put = 0;
    if (!WriteFile(myHandle, buffer, count, &put, nullptr))
        return 0;
    return put;
}

bool WinCEFileStream::flush() { return isOpen() && FlushFileBuffers(myHandle); }

WinCEFileStream* createFileStream() { return new (std::nothrow) WinCEFileStream(); }
