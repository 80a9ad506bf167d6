/*
 * Reads and writes files in one go, and replaces a save so that a failure part-way leaves the old
 * one standing. The functions that take a name or a slot number build a path with onPath or onSlot
 * and pass it on to the functions that take a path. saveFileSafely both writes and deletes saves:
 * writeSaveSlot and deleteSaveSlot reach it through saveDataFileSafely. No state is kept between
 * calls, and each stream opened here is closed in the same function.
 */
#include "core/files/SaveFile.h"

#include "core/files/FileSystem.h"
#include "core/files/Path.h"
#include "core/text/String.h"
#include "core/base/Text.h"

#include <new>

namespace {

const char16_t TempSuffix[] = u".tmp";

FileSystem* pick(FileSystem* fileSystem) { return fileSystem != nullptr ? fileSystem : findFileSystem(); }

// The temporary file of a target: its own path with ".tmp" added, so it lies beside the target
// and no two targets (nor a target named like another's temporary file) share one.
bool makeTempPath(String& out, const char16_t* path)
{
    const int32_t pathLength = wideLength(path);
    const int32_t suffixLength = wideLength(TempSuffix);
    char16_t* units = new (std::nothrow) char16_t[static_cast<size_t>(pathLength + suffixLength) + 1];
    if (units == nullptr)
        return false;
    for (int32_t i = 0; i < pathLength; ++i)
        units[i] = path[i];
    // Runs one past the suffix to copy its terminator too: for a path of 5 units, 9 units of text
    // and the zero fill the 10 allocated.
    for (int32_t i = 0; i <= suffixLength; ++i)
        units[pathLength + i] = TempSuffix[i];
    out.assignWide(units);
    delete[] units;
    // A failed assignment shows as a wrong length; a file must not be opened or removed under such
    // a name.
    return out.length() == pathLength + suffixLength;
}

}  // namespace

bool readFileBytes(const char16_t* path, void* buffer, uint32_t n, FileSystem* fileSystem)
{
    // Reading nothing succeeds without looking for the file, while writeFileBytes refuses an empty
    // write.
    if (buffer == nullptr || n == 0)
        return true;
    FileSystem* fs = pick(fileSystem);
    if (fs == nullptr)
        return false;
    FileStream* file = fs->open(path, FileMode_Read);
    if (file == nullptr)
        return false;
    uint32_t got = file->read(buffer, n);
    fs->close(file);
    // Only the first n bytes are asked for, so a longer file passes as well.
    return got == n;
}

bool writeFileBytes(const char16_t* path, const void* buffer, uint32_t n, FileSystem* fileSystem)
{
    if (buffer == nullptr || n == 0)
        return false;
    FileSystem* fs = pick(fileSystem);
    if (fs == nullptr)
        return false;
    // Opening in this mode empties an existing file at once, so its old contents are gone even if
    // the write then fails. saveFileSafely is for files where that matters.
    FileStream* file = fs->open(path, FileMode_Write);
    if (file == nullptr)
        return false;
    uint32_t put = file->write(buffer, n);
    fs->close(file);
    return put == n;
}

bool saveFileSafely(const char16_t* path, const void* data, uint32_t n, FileSystem* fileSystem)
{
    FileSystem* fs = pick(fileSystem);
    if (fs == nullptr || path == nullptr)
        return false;
    // A temporary file left by a save that was cut short goes first, before this save writes
    // its own (or removes the target). Removing a missing file does nothing.
    String temp;
    const bool haveTemp = makeTempPath(temp, path);
    if (haveTemp)
        fs->remove(temp.chars());
    // No data means removal. This needs no temporary path, so it comes before the haveTemp test,
    // and it answers true even when there was no file.
    if (data == nullptr || n == 0) {
        fs->remove(path);
        return true;
    }
    if (!haveTemp)
        return false;
    bool saved = false;
    FileStream* file = fs->open(temp.chars(), FileMode_Write);
    if (file != nullptr) {
        // The order matters: the bytes are written and flushed, the stream is closed, and only
        // then may the file take the target's place. If 60 of 100 bytes are written, flush and
        // replace are both skipped, the target keeps its old contents and the temporary file is
        // removed below.
        bool written = file->write(data, n) == n;
        bool flushed = written && file->flush();
        fs->close(file);
        saved = flushed && fs->replace(temp.chars(), path);
    }
    // After a successful replace there is nothing left to remove.
    if (!saved)
        fs->remove(temp.chars());
    return saved;
}

namespace {

template <typename Op>
bool onPath(bool appDirectory, const char16_t* name, FileSystem* fileSystem, Op op)
{
    FileSystem* fs = pick(fileSystem);
    if (fs == nullptr)
        return false;
    String path;
    if (appDirectory)
        makeAppDirPath(path, name, fs);
    else
        makeDataDirPath(path, name, fs);
    // A path that could not be built has no text, so op is never called with null.
    if (path.chars() == nullptr)
        return false;
    return op(path.chars(), fs);
}

}  // namespace

bool readAppFile(const char16_t* name, void* buffer, uint32_t n, FileSystem* fileSystem)
{
    return onPath(true, name, fileSystem,
                  [&](const char16_t* path, FileSystem* fs) { return readFileBytes(path, buffer, n, fs); });
}

bool readDataFile(const char16_t* name, void* buffer, uint32_t n, FileSystem* fileSystem)
{
    return onPath(false, name, fileSystem,
                  [&](const char16_t* path, FileSystem* fs) { return readFileBytes(path, buffer, n, fs); });
}

bool writeDataFile(const char16_t* name, const void* buffer, uint32_t n, FileSystem* fileSystem)
{
    return onPath(false, name, fileSystem,
                  [&](const char16_t* path, FileSystem* fs) { return writeFileBytes(path, buffer, n, fs); });
}

bool saveDataFileSafely(const char16_t* name, const void* data, uint32_t n, FileSystem* fileSystem)
{
    return onPath(false, name, fileSystem,
                  [&](const char16_t* path, FileSystem* fs) { return saveFileSafely(path, data, n, fs); });
}

void saveSlotName(int32_t n, char16_t* out)
{
    char narrow[16];
    // The longest result, "save-2147483648", has 15 characters and fills the 16 with its
    // terminator, so out must have room for 16 units as well.
    formatNarrow(narrow, sizeof(narrow), "save%d", static_cast<int>(n));
    narrowToWide(out, narrow);
}

namespace {

template <typename Op>
auto onSlot(int32_t n, FileSystem* fileSystem, Op op)
{
    char16_t name[16];
    saveSlotName(n, name);
    String path;
    FileSystem* fs = pick(fileSystem);
    if (fs != nullptr)
        makeDataDirPath(path, name, fs);
    // Unlike onPath, this calls op even without a service or a path, so each op must test both for
    // null.
    return op(fs, path.chars());
}

}  // namespace

bool saveSlotExists(int32_t n, FileSystem* fileSystem)
{
    return onSlot(n, fileSystem, [](FileSystem* fs, const char16_t* path) {
        return fs != nullptr && path != nullptr && fs->exists(path);
    });
}

void removeSaveSlotLeftover(int32_t n, FileSystem* fileSystem)
{
    onSlot(n, fileSystem, [](FileSystem* fs, const char16_t* path) {
        String temp;
        if (fs == nullptr || path == nullptr || !makeTempPath(temp, path))
            return false;
        // Only the temporary file goes; the slot's own file is left alone.
        fs->remove(temp.chars());
        return true;
    });
}

void deleteSaveSlot(int32_t n, FileSystem* fileSystem)
{
    // The safe save's removal: the slot's file and any temporary file a cut-short save left.
    char16_t name[16];
    saveSlotName(n, name);
    // Null data with length 0 selects the removal branch of saveFileSafely.
    saveDataFileSafely(name, nullptr, 0, fileSystem);
}

ByteArray readSaveSlot(int32_t n, FileSystem* fileSystem)
{
    ByteArray bytes;
    onSlot(n, fileSystem, [&](FileSystem* fs, const char16_t* path) {
        if (fs == nullptr || path == nullptr)
            return false;
        int32_t size = fs->fileSize(path);
        if (size <= 0)
            return false;
        bytes.resize(size);
        // A length other than the one asked for means the array could not grow, and reading into
        // it would run past its end.
        if (bytes.length() != size)
            return false;
        return readFileBytes(path, bytes.at(0), static_cast<uint32_t>(size), fs);
    });
    return bytes;
}

bool writeSaveSlot(int32_t n, const ByteArray& bytes, FileSystem* fileSystem)
{
    char16_t name[16];
    saveSlotName(n, name);
    // An empty array gives count 0, so at(0) is not called on it and the save becomes a removal of
    // the slot.
    uint32_t count = bytes.length() > 0 ? static_cast<uint32_t>(bytes.length()) : 0;
    return saveDataFileSafely(name, count != 0 ? bytes.at(0) : nullptr, count, fileSystem);
}
