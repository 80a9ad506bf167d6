/*
 * Presents a seekable file as a DataInput, keeping its own position and buffer and seeking before
 * each file read. open and attach both begin with close and raise the error flag, then lower it
 * only once the fields are set, so a failed attempt leaves a closed stream in error. read takes
 * what the buffer holds, then lets readFromFile either fill the caller's bytes or refill the
 * buffer; skip only moves the position. A read that cannot be met in full yields zeros and raises
 * the flag.
 */
#include "core/files/FileInputStream.h"

#include "core/files/FileSystem.h"

#include <cstring>

FileInputStream::FileInputStream() : FileInputStream(false) {}

FileInputStream::FileInputStream(bool byteSwap)
    : DataInput(byteSwap), myFile(nullptr), myFileSystem(nullptr), myOwnsFile(false), myPosition(0), myBufferStart(0),
      myBufferFill(0)
{}

FileInputStream::~FileInputStream() { close(); }

bool FileInputStream::open(const char16_t* path, FileSystem* fileSystem)
{
    close();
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
    // The position is put back before the results are judged, because measuring the end has moved
    // a file that belongs to someone else.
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
    myBufferStart = 0;
    myBufferFill = 0;
    setSize(0);
}

uint32_t FileInputStream::available()
{
    // The position test keeps the unsigned subtraction below from wrapping. Answering 0 while in
    // error is what makes every later read fail too.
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
    myPosition += n;
}

bool FileInputStream::readFromFile(uint8_t* destination, uint32_t n)
{
    if (!myFile->seek(static_cast<int32_t>(myPosition), SeekOrigin_Begin))
        return false;
    const uint32_t got = myFile->read(destination, n);
    myPosition += got;
    return got == n;
}

void FileInputStream::read(void* destination, uint32_t n)
{
    if (destination == nullptr || n == 0)
        return;
    if (available() < n) {
        setError(true);
        std::memset(destination, 0, n);
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint32_t left = n;
    // What the buffer holds at the position first.
    if (myBufferFill != 0 && myPosition >= myBufferStart && myPosition - myBufferStart < myBufferFill) {
        const uint32_t at = myPosition - myBufferStart;
        // With bytes 0 to 8191 buffered, a read of 10 at position 8190 takes 2 here and leaves 8
        // for the refill at 8192.
        const uint32_t take = left < myBufferFill - at ? left : myBufferFill - at;
        std::memcpy(out, myBuffer + at, take);
        myPosition += take;
        out += take;
        left -= take;
    }
    bool ok = true;
    if (left >= FileReadBuffer) {
        ok = readFromFile(out, left);
    } else if (left > 0) {
        // Refill with the bytes that follow, up to the end the stream knows.
        const uint32_t start = myPosition;
        const uint32_t toEnd = size() - myPosition;
        myBufferFill = 0;
        ok = readFromFile(myBuffer, toEnd < FileReadBuffer ? toEnd : FileReadBuffer);
        myBufferStart = start;
        // readFromFile moved the position by the bytes that came, so the difference is the fill
        // even after a short read.
        myBufferFill = myPosition - start;
        myPosition = start;
        // A short refill still succeeds when it covers the bytes asked for.
        if (myBufferFill >= left) {
            std::memcpy(out, myBuffer, left);
            myPosition += left;
            ok = true;
        } else {
            ok = false;
        }
    }
    setError(!ok);
    if (hasError())
        std::memset(destination, 0, n);
}
