/*
 * Reads a byte range of a platform file through a position of its own, with open and attach
 * setting up the file, the start and the end. available() is the gate for skip and read: it gives
 * 0 once the error flag is set, so later non-empty requests fail too until the stream is opened or
 * attached again.
 */
#include "core/FileInputStream.h"

#include "core/FileSystem.h"

#include <cstring>

FileInputStream::FileInputStream() : FileInputStream(false) {}

FileInputStream::FileInputStream(bool byteSwap)
    : DataInput(byteSwap), myFile(nullptr), myFileSystem(nullptr), myOwnsFile(false), myPosition(0)
{
}

FileInputStream::~FileInputStream()
{
    close();
}

bool FileInputStream::open(const char16_t* path, FileSystem* fileSystem)
{
    close();
    // Set up front so that each early return leaves a stream that refuses reads.
    setError(true);
    if (path == nullptr)
        return false;
    FileSystem* fs = fileSystem != nullptr ? fileSystem : findFileSystem();
    if (fs == nullptr)
        return false;
    int32_t end = fs->fileSize(path);
    if (end <= 0)
        return false;
    FileStream* file = fs->open(path, FileMode_Read);
    if (file == nullptr)
        return false;
    myFile = file;
    myFileSystem = fs;
    myOwnsFile = true;
    myPosition = 0;
    setSize(static_cast<uint32_t>(end));
    setError(false);
    return true;
}

bool FileInputStream::attach(FileStream* file)
{
    close();
    setError(true);
    if (file == nullptr)
        return false;
    int32_t start = file->tell();
    if (!file->seek(0, SeekOrigin_End))
        return false;
    int32_t end = file->tell();
    // The shared stream goes back to where its other user left it. With start 100 and end 300,
    // available() is then 200.
    bool back = file->seek(start, SeekOrigin_Begin);
    if (!back || start < 0 || end < start)
        return false;
    myFile = file;
    myOwnsFile = false;
    myPosition = static_cast<uint32_t>(start);
    setSize(static_cast<uint32_t>(end));
    setError(false);
    return true;
}

void FileInputStream::close()
{
    if (myFile != nullptr && myOwnsFile) {
        if (myFileSystem != nullptr)
            myFileSystem->close(myFile);
        else
            delete myFile;
    }
    myFile = nullptr;
    myFileSystem = nullptr;
    myOwnsFile = false;
    myPosition = 0;
    setSize(0);
}

uint32_t FileInputStream::available()
{
    if (myFile == nullptr || hasError() || myPosition > size())
        return 0;
    return size() - myPosition;
}

void FileInputStream::skip(uint32_t n)
{
    if (n == 0)
        return;
    if (available() < n) {
        setError(true);
        return;
    }
    // Only the number moves; the next read seeks the file there.
    myPosition += n;
}

void FileInputStream::read(void* destination, uint32_t n)
{
    if (destination == nullptr || n == 0)
        return;
    if (available() < n) {
        setError(true);
    } else if (!myFile->seek(static_cast<int32_t>(myPosition), SeekOrigin_Begin)) {
        setError(true);
    } else {
        uint32_t got = myFile->read(destination, n);
        myPosition += got;
        // Cannot hide an earlier error, since available() would have been 0 and this branch not
        // reached.
        setError(got != n);
    }
    // A short read also zeroes the bytes that did arrive.
    if (hasError())
        std::memset(destination, 0, n);
}
