/*
 * Serves file calls from a map of byte vectors and hands out streams that share those vectors.
 * Lookups turn the path into a key first, and open() picks a read-only or a write-only stream by
 * mode. Stream and map entry both hold the vector by shared_ptr, so a stream keeps its bytes after
 * the file is removed, renamed or replaced. Streams also update the file system's open count, read
 * count and write budget, so it must outlive them.
 */
#include "tests/support/MemoryFileSystem.h"

#include <algorithm>
#include <cstring>

class MemoryFileStream : public FileStream {
public:
    MemoryFileStream(MemoryFileSystem& owner, std::shared_ptr<std::vector<uint8_t>> bytes, bool writable)
        : myOwner(owner), myBytes(std::move(bytes)), myWritable(writable)
    {
        ++myOwner.myOpenStreams;
    }
    ~MemoryFileStream() override { --myOwner.myOpenStreams; }

    bool isOpen() const override { return true; }
    bool seek(int32_t offset, int32_t origin) override
    {
        // An origin other than current or end counts from the start. A target before byte 0 fails
        // and leaves the position alone; one past the end is allowed.
        int64_t base = origin == SeekOrigin_Current ? myPosition
                       : origin == SeekOrigin_End   ? static_cast<int64_t>(myBytes->size())
                                                    : 0;
        if (base + offset < 0)
            return false;
        myPosition = base + offset;
        return true;
    }
    int32_t tell() override { return static_cast<int32_t>(myPosition); }
    uint32_t read(void* buffer, uint32_t count) override
    {
        ++myOwner.myReads;
        if (myWritable)
            return 0;
        // Past the end this is negative and clamps to 0 below. With 10 bytes and the position at
        // 8, a read of 4 gives 2.
        int64_t left = static_cast<int64_t>(myBytes->size()) - myPosition;
        uint32_t n = static_cast<uint32_t>(std::max<int64_t>(0, std::min<int64_t>(left, count)));
        if (n != 0)
            std::memcpy(buffer, myBytes->data() + myPosition, n);
        myPosition += n;
        return n;
    }
    uint32_t write(const void* buffer, uint32_t count) override
    {
        if (!myWritable)
            return 0;
        uint32_t n = count;
        // All streams draw on one budget. With 10 left, a write of 8 stores 8, and the next write
        // of 8 stores 2 and returns 2.
        if (myOwner.myWriteBudget >= 0) {
            n = static_cast<uint32_t>(std::min<int64_t>(n, myOwner.myWriteBudget));
            myOwner.myWriteBudget -= n;
        }
        // The vector only grows here, and bytes between the old end and the position become zero.
        if (myBytes->size() < static_cast<size_t>(myPosition) + n)
            myBytes->resize(static_cast<size_t>(myPosition) + n);
        if (n != 0)
            std::memcpy(myBytes->data() + myPosition, buffer, n);
        myPosition += n;
        return n;
    }
    // Writes reach the vector at once, so a failing flush loses no stored bytes.
    bool flush() override { return !myOwner.myFailFlush; }

private:
    MemoryFileSystem& myOwner;
    std::shared_ptr<std::vector<uint8_t>> myBytes;
    bool myWritable;
    int64_t myPosition = 0;
};

MemoryFileSystem::MemoryFileSystem(std::u16string directory, std::u16string separator)
    : myDirectory(std::move(directory)), mySeparator(std::move(separator))
{}

MemoryFileSystem::~MemoryFileSystem() = default;

std::u16string MemoryFileSystem::key(const std::u16string& path)
{
    std::u16string k = path;
    std::replace(k.begin(), k.end(), u'/', u'\\');
    return k;
}

void MemoryFileSystem::put(const std::u16string& path, const std::vector<uint8_t>& bytes)
{
    myFiles[key(path)] = std::make_shared<std::vector<uint8_t>>(bytes);
}

bool MemoryFileSystem::has(const std::u16string& path) const { return myFiles.count(key(path)) != 0; }

std::vector<uint8_t> MemoryFileSystem::get(const std::u16string& path) const
{
    auto it = myFiles.find(key(path));
    return it != myFiles.end() ? *it->second : std::vector<uint8_t>();
}

std::vector<std::u16string> MemoryFileSystem::paths() const
{
    std::vector<std::u16string> all;
    for (const auto& file : myFiles)
        all.push_back(file.first);
    return all;
}

FileStream* MemoryFileSystem::open(const char16_t* path, int32_t mode)
{
    if (path == nullptr)
        return nullptr;
    std::u16string k = key(path);
    auto it = myFiles.find(k);
    switch (mode) {
    case FileMode_Read:
        if (it == myFiles.end())
            return nullptr;
        return new MemoryFileStream(*this, it->second, false);
    case FileMode_Write:
    case FileMode_Update:
        // Recorded before the fault check, so refused opens are listed too, under their normalized
        // key.
        myWriteOpens.push_back(k);
        if (myFailOpenWrite)
            return nullptr;
        // Write mode starts with a fresh empty vector; update mode keeps an existing one and
        // overwrites it in place from position 0.
        if (it == myFiles.end() || mode == FileMode_Write)
            it = myFiles.insert_or_assign(k, std::make_shared<std::vector<uint8_t>>()).first;
        return new MemoryFileStream(*this, it->second, true);
    default: return nullptr;
    }
}

void MemoryFileSystem::close(FileStream* stream) { delete stream; }

bool MemoryFileSystem::exists(const char16_t* path) { return path != nullptr && has(path); }

int32_t MemoryFileSystem::fileSize(const char16_t* path)
{
    return path != nullptr && has(path) ? static_cast<int32_t>(get(path).size()) : 0;
}

bool MemoryFileSystem::rename(const char16_t* oldPath, const char16_t* newPath)
{
    if (myFailRename || oldPath == nullptr || newPath == nullptr || !has(oldPath) || has(newPath))
        return false;
    // Both keys share the vector until the old one is erased, so no bytes are copied.
    myFiles[key(newPath)] = myFiles[key(oldPath)];
    myFiles.erase(key(oldPath));
    return true;
}

bool MemoryFileSystem::remove(const char16_t* path)
{
    if (myFailRemove || path == nullptr)
        return false;
    return myFiles.erase(key(path)) != 0;
}

bool MemoryFileSystem::replace(const char16_t* oldPath, const char16_t* newPath)
{
    if (myFailReplace || oldPath == nullptr || newPath == nullptr || !has(oldPath))
        return false;
    myFiles[key(newPath)] = myFiles[key(oldPath)];
    myFiles.erase(key(oldPath));
    return true;
}
