// FileInputStream: a DataInput over a platform FileStream.
//
// open() opens a file by path through the file-system service and owns it; attach() reads a
// stream someone else opened, from where that stream stood, without owning it. The stream keeps
// its own read position and seeks to it before every read, so several input streams over one
// open file do not disturb each other. Its size is the file's end position; a missing or empty
// file does not open. Only open and attach clear the sticky error flag.
#pragma once

#include "core/DataInput.h"

class FileStream;
class FileSystem;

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

private:
    FileStream* myFile;
    FileSystem* myFileSystem;   // set when the file is owned; closes it
    bool myOwnsFile;
    uint32_t myPosition;
};
