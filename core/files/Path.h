// Paths: building file paths from the file-system service's directories.
//
// Paths are engine Strings of UTF-16 units. The engine joins directory + separator + name, with
// the service's separator (a backslash on the handset); when splitting a path both "\" and "/"
// count as separators, so host paths split the same way. A path that cannot be built for want of
// memory comes back empty (no text), never shortened. Each operation takes the file-system
// service to use, or finds the registered one when given null; without a service the directory
// part is empty.
#pragma once

#include "core/text/String.h"

class FileSystem;

// out := application directory, the separator when the directory is not empty, then name.
void makeAppDirPath(String& out, const char16_t* name, FileSystem* fileSystem = nullptr);
// The same with the data directory (configuration, properties and save files).
void makeDataDirPath(String& out, const char16_t* name, FileSystem* fileSystem = nullptr);

// out := the units before the last separator; empty for a null path or one without separator.
void directoryOfPath(String& out, const char16_t* path);
// out := the units after the last separator; the whole path when it has none; empty for null.
void fileNameOfPath(String& out, const char16_t* path);

// Index of the last "\" or "/" in a zero-terminated text, -1 when none (or for null).
int32_t lastSeparatorIndex(const char16_t* path);

// The last occurrence of unit in the zero-terminated text (the terminator itself for unit 0),
// or null when it does not occur or the text is null.
const char16_t* wideStrRChr(const char16_t* text, char16_t unit);
