// FileSystem and FileStream: the engine's only way to files.
//
// The platform implements both (the Windows CE layer's WinCEFileSystem and WinCEFileStream); the
// engine finds the service (ServiceId_FileSystem) with findFileSystem. Paths are zero-terminated UTF-16 texts and are
// used unchanged: a bare name gets no directory. The service names two directories (the
// application directory, where the archive lies, and the data directory, where configuration
// and save files lie), both without a trailing separator, and the separator itself.
// Nothing reports an error code: open answers null, the queries false or 0, and stream
// operations on a closed stream do nothing and answer false or 0.
//
// A FileStream returned by open belongs to the caller, who hands it to FileSystem::close or
// deletes it; its destructor flushes and closes the file. A stream has one file position: code
// that shares a stream (the file input stream, the archive's entry streams) keeps its own
// position and seeks to it before each read.
#pragma once

#include "core/base/Object.h"
#include "core/runtime/Service.h"

#include <cstdint>

constexpr uint32_t TypeId_FileStream = 0x02D70FA5u;

enum FileMode : int32_t {
    FileMode_Read = 0,    // existing file, read access, position 0; fails when missing
    FileMode_Write = 1,   // created, or truncated to 0 bytes
    FileMode_Update = 2,  // created, or opened with its contents at position 0, write access
};

// Any other origin counts as from the start.
enum SeekOrigin : int32_t {
    SeekOrigin_Begin = 0,
    SeekOrigin_Current = 1,
    SeekOrigin_End = 2,
};

class FileStream : public Object {
public:
    FileStream();
    ~FileStream() override;

    virtual bool isOpen() const = 0;
    // False when closed or when the move fails.
    virtual bool seek(int32_t offset, int32_t origin) = 0;
    // The current position; 0 when closed or on failure.
    virtual int32_t tell() = 0;
    // Bytes actually read (fewer at the end of the file); 0 when closed.
    virtual uint32_t read(void* buffer, uint32_t count) = 0;
    // Bytes actually written; 0 when closed.
    virtual uint32_t write(const void* buffer, uint32_t count) = 0;
    // Pushes written bytes to the store; false when closed or when the store refuses.
    virtual bool flush() = 0;
};

class FileSystem : public Service {
public:
    FileSystem();
    ~FileSystem() override;

    virtual const char16_t* appDirectory() const = 0;
    virtual const char16_t* dataDirectory() const = 0;
    virtual const char16_t* separator() const = 0;

    // A new open stream, or null (null path, missing file for reading, refusal, no memory).
    virtual FileStream* open(const char16_t* path, int32_t mode) = 0;
    // Deletes the stream; null is ignored.
    virtual void close(FileStream* stream) = 0;
    // True when the file opens for reading.
    virtual bool exists(const char16_t* path) = 0;
    // Size in bytes; 0 when the file does not open (so an empty file looks the same).
    virtual int32_t fileSize(const char16_t* path) = 0;
    // Moves a file; refuses when a file of the new name exists.
    virtual bool rename(const char16_t* oldPath, const char16_t* newPath) = 0;
    virtual bool remove(const char16_t* path) = 0;
    // Moves a file over another in one atomic step: afterwards newPath names either its old
    // contents (on failure) or the moved file, never nothing. The safe save relies on it.
    virtual bool replace(const char16_t* oldPath, const char16_t* newPath) = 0;
};

// The registered file-system service, or null.
FileSystem* findFileSystem();
// The platform's factory behind the game's file-system getter: a new service (registered under
// its id), or null when memory runs out.
FileSystem* createFileSystem();
