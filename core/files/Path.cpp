/*
 * Joins directory, separator and name into a path, and splits a path at its last separator.
 * makeAppDirPath and makeDataDirPath differ only in the directory they ask the service for and
 * share makeDirPath. directoryOfPath and fileNameOfPath both cut at the index that
 * lastSeparatorIndex finds.
 */
#include "core/files/Path.h"

#include "core/files/FileSystem.h"
#include "core/base/Text.h"

#include <new>

namespace {

// A join that ran out of memory part-way would name another file ("dirname" without its
// separator), so it leaves the path empty instead.
void makeDirPath(String& out, const char16_t* directory, const char16_t* separator, const char16_t* name)
{
    out.clear();
    int32_t expected = name != nullptr ? wideLength(name) : 0;
    if (directory != nullptr && directory[0] != 0) {
        out.append(directory);
        out.append(separator);
        expected += wideLength(directory) + (separator != nullptr ? wideLength(separator) : 0);
    }
    out.append(name);
    // A failed append shows only in the length: "dir", "\" and "a.txt" must give 3 + 1 + 5 = 9
    // units.
    if (out.length() != expected)
        out.clear();
}

// out := the first count units of text.
void assignPrefix(String& out, const char16_t* text, int32_t count)
{
    out.clear();
    char16_t* units = new (std::nothrow) char16_t[static_cast<size_t>(count) + 1];
    if (units == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
        units[i] = text[i];
    units[count] = 0;
    out.append(units);
    delete[] units;
}

}  // namespace

int32_t lastSeparatorIndex(const char16_t* path)
{
    if (path == nullptr)
        return -1;
    int32_t last = -1;
    for (int32_t i = 0; path[i] != 0; ++i) {
        if (path[i] == u'\\' || path[i] == u'/')
            last = i;
    }
    return last;
}

const char16_t* wideStrRChr(const char16_t* text, char16_t unit)
{
    if (text == nullptr)
        return nullptr;
    const char16_t* found = nullptr;
    for (const char16_t* p = text;; ++p) {
        // Testing for the unit before testing for the end lets a search for 0 find the terminator.
        if (*p == unit)
            found = p;
        if (*p == 0)
            return found;
    }
}

void makeAppDirPath(String& out, const char16_t* name, FileSystem* fileSystem)
{
    FileSystem* fs = fileSystem != nullptr ? fileSystem : findFileSystem();
    makeDirPath(out, fs != nullptr ? fs->appDirectory() : nullptr, fs != nullptr ? fs->separator() : nullptr, name);
}

void makeDataDirPath(String& out, const char16_t* name, FileSystem* fileSystem)
{
    FileSystem* fs = fileSystem != nullptr ? fileSystem : findFileSystem();
    makeDirPath(out, fs != nullptr ? fs->dataDirectory() : nullptr, fs != nullptr ? fs->separator() : nullptr, name);
}

void directoryOfPath(String& out, const char16_t* path)
{
    int32_t last = lastSeparatorIndex(path);
    if (last < 0) {
        out.clear();
        return;
    }
    // The separator's index equals the number of units before it: "a\b.txt" has it at 1, so the
    // prefix is "a".
    assignPrefix(out, path, last);
}

void fileNameOfPath(String& out, const char16_t* path)
{
    out.clear();
    if (path == nullptr)
        return;
    // Without a separator the index is -1, so the offset is 0 and the whole path is taken.
    out.append(path + lastSeparatorIndex(path) + 1);
}
