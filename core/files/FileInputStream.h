// FileInputStream: a DataInput over a platform FileStream.
//
// open() opens a file by path through the file-system service and owns it; attach() reads a
// stream someone else opened, from where that stream stood, without owning it. The stream keeps
// its own read position, so several input streams over one open file do not disturb each other.
// Small reads are served from a buffer of the bytes that follow the position: the file is asked
// (a seek to the stream's position, then one read) only when the buffer runs out, and a read at
// least as large as the buffer goes straight into the caller's bytes. The bytes are taken to stay
// as they were while the stream is open. Its size is the file's end position; a missing or empty
// file does not open. Only open and attach clear the sticky error flag.
#pragma once

#include "core/streams/DataInput.h"

#include <cstdint>

class FileStream;
class FileSystem;

constexpr uint32_t FileReadBuffer = 8192;

class FileInputStream : public DataInput {
public:
    FileInputStream();
    explicit FileInputStream(bool byteSwap);
    ~FileInputStream() override;

    // Through findFileSystem(), or through the given service when it is not null.
    bool open(const char16_t* path, FileSystem* fileSystem = nullptr);
    bool attach(FileStream* file);
    void close();

    bool isOpen() const { return myFile != nullptr; }
    uint32_t position() const { return myPosition; }

    uint32_t available() override;
    void skip(uint32_t n) override;
    void read(void* destination, uint32_t n) override;

    FileInputStream(const FileInputStream&) = delete;
    FileInputStream& operator=(const FileInputStream&) = delete;

private:
    // Reads n bytes at the position from the file into destination; false when fewer came.
    bool readFromFile(uint8_t* destination, uint32_t n);

    FileStream* myFile;
    FileSystem* myFileSystem;  // set when the file is owned; closes it
    bool myOwnsFile;
    uint32_t myPosition;
    uint32_t myBufferStart;  // file offset of myBuffer[0]
    uint32_t myBufferFill;   // bytes held; 0: nothing buffered
    uint8_t myBuffer[FileReadBuffer];
};
