// WinCEFileStream: the platform's FileStream over a file handle of the system.
//
// A stream holds one handle (INVALID_HANDLE_VALUE when closed); every operation on a closed
// stream answers 0 or false. Seeks take a signed 32-bit offset; an unknown origin seeks from
// the start. Deleting the stream flushes and closes the file.
#pragma once

#include "core/files/FileSystem.h"

class WinCEFileStream : public FileStream {
public:
    WinCEFileStream();
    ~WinCEFileStream() override;

    // Takes the handle of a file the caller opened; the stream closes it.
    void setHandle(void* handle) { myHandle = handle; }
    void* handle() const { return myHandle; }

    bool isOpen() const override;
    bool seek(int32_t offset, int32_t origin) override;
    int32_t tell() override;
    uint32_t read(void* buffer, uint32_t count) override;
    uint32_t write(const void* buffer, uint32_t count) override;
    bool flush() override;

private:
    void* myHandle;
};

// A new closed stream, or null when memory runs out.
WinCEFileStream* createFileStream();
