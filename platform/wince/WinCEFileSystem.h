// WinCEFileSystem: the platform's file-system service.
//
// Both directories are the directory of the program's executable (as the system names it, with
// the substitute's application-directory override), without a trailing separator; the separator
// is a backslash. Files open shared for reading only: while a stream writes a file, nobody else
// may open it. Paths are handed to the system unchanged ("\" and "/" both separate there).
#pragma once

#include "core/files/FileSystem.h"

class WinCEFileSystem : public FileSystem {
public:
    static constexpr int32_t DirectoryCapacity = 260;

    WinCEFileSystem();
    ~WinCEFileSystem() override;

    const char16_t* appDirectory() const override { return myAppDirectory; }
    const char16_t* dataDirectory() const override { return myAppDirectory; }
    const char16_t* separator() const override;

    FileStream* open(const char16_t* path, int32_t mode) override;
    void close(FileStream* stream) override;
    bool exists(const char16_t* path) override;
    int32_t fileSize(const char16_t* path) override;
    bool rename(const char16_t* oldPath, const char16_t* newPath) override;
    bool remove(const char16_t* path) override;
    bool replace(const char16_t* oldPath, const char16_t* newPath) override;

private:
    char16_t myAppDirectory[DirectoryCapacity];
};

// createFileSystem (declared with the file system) makes a WinCEFileSystem.
