// MemoryFileSystem: a FileSystem held in memory for engine tests, with injected faults.
//
// Files are byte vectors keyed by path; "/" and "\" are the same separator. Rename refuses an
// existing target, replace is atomic, as the platform's are. Faults: a write budget (the bytes
// all later writes may still store: a write beyond it stores what fits and reports the short
// count), failing opens for writing, failing flushes, replaces, renames and removes.
#pragma once

#include "core/files/FileSystem.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class MemoryFileSystem : public FileSystem {
public:
    explicit MemoryFileSystem(std::u16string directory = u"", std::u16string separator = u"\\");
    ~MemoryFileSystem() override;

    void put(const std::u16string& path, const std::vector<uint8_t>& bytes);
    bool has(const std::u16string& path) const;
    std::vector<uint8_t> get(const std::u16string& path) const;
    std::vector<std::u16string> paths() const;
    int32_t openStreams() const { return myOpenStreams; }

    int64_t myWriteBudget = -1;  // -1: unlimited
    bool myFailOpenWrite = false;
    bool myFailFlush = false;
    bool myFailReplace = false;
    bool myFailRename = false;
    bool myFailRemove = false;
    std::vector<std::u16string> myWriteOpens;  // every path opened for writing, in order
    int64_t myReads = 0;                       // reads asked of this system's streams

    const char16_t* appDirectory() const override { return myDirectory.c_str(); }
    const char16_t* dataDirectory() const override { return myDirectory.c_str(); }
    const char16_t* separator() const override { return mySeparator.c_str(); }
    FileStream* open(const char16_t* path, int32_t mode) override;
    void close(FileStream* stream) override;
    bool exists(const char16_t* path) override;
    int32_t fileSize(const char16_t* path) override;
    bool rename(const char16_t* oldPath, const char16_t* newPath) override;
    bool remove(const char16_t* path) override;
    bool replace(const char16_t* oldPath, const char16_t* newPath) override;

private:
    friend class MemoryFileStream;
    using Bytes = std::shared_ptr<std::vector<uint8_t>>;
    static std::u16string key(const std::u16string& path);

    std::u16string myDirectory;
    std::u16string mySeparator;
    std::map<std::u16string, Bytes> myFiles;
    int32_t myOpenStreams = 0;
};
