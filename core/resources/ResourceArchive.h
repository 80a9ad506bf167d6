// ResourceArchive: the game's data archive ("quorvel.big"), opened once and kept open.
//
// The file starts with a 32-byte little-endian header naming an id table (sorted plain keys, or
// key ranges when flag bit 7 of byte 6 is set) and an entry table of entryCount + 1 records
// {type word, absolute offset}; entry i runs from its offset to the next record's offset. A
// resource id selects an entry by its key, id & 0x7FFF; the other bits belong to the resource
// manager. Every entry starts with the entry header that EntryInputStream parses.
//
// The archive is outside input: open refuses counts whose tables do not fit in the file. A
// damaged entry costs only itself: an entry whose offsets descend or reach past the file's end
// is refused when it is read (size 0, a failed seek and read), and a key whose range names an
// entry beyond the entry count is absent, so a partly damaged archive still serves the rest.
// Absent ids give index -1, size 0, type 0 and a failed seek; nothing else is reported.
// One file position is shared by every reader, which is why entry streams seek before reading.
#pragma once

#include "core/base/Object.h"

#include <cstdint>

class FileInputStream;
class FileStream;
class FileSystem;
class ListenerList;

constexpr uint32_t TypeId_ResourceArchive = 0xAA37812Du;
constexpr uint32_t ArchiveHeaderSize = 32;
constexpr uint8_t ArchiveFlag_IdRanges = 0x80;  // byte 6 of the header
constexpr uint32_t ArchiveKeyMask = 0x7FFF;

struct ArchiveIdRange {
    int32_t myFirstKey;
    uint16_t myCount;
    uint16_t myFirstEntryIndex;
};

struct ArchiveEntry {
    uint32_t myType;
    uint32_t myOffset;
};

class ResourceArchive : public Object {
public:
    ResourceArchive();
    ~ResourceArchive() override;

    // Closes, then opens the file for reading (through the given file system, else the
    // registered one) and loads its tables. False, with the archive closed, when the file is
    // missing or its header or tables are malformed.
    bool open(const char16_t* path, FileSystem* fileSystem = nullptr);
    void close();
    bool isOpen() const { return myFile != nullptr; }

    // Entry index of the id's key, -1 when absent.
    int32_t indexOf(uint32_t id) const;
    bool seekToEntry(uint32_t id);
    // Attaches the stream to the archive's file at the entry's start.
    bool openEntryStream(uint32_t id, FileInputStream& stream);
    uint32_t entrySize(uint32_t id) const;
    uint32_t entryType(uint32_t id) const;
    // Reads min(entry size, n) bytes of the entry; true when that many were read.
    bool readEntry(uint32_t id, void* buffer, uint32_t n);

    uint32_t idCount() const { return myIdCount; }
    uint32_t entryCount() const { return myEntryCount; }
    bool hasRanges() const { return myRanges != nullptr; }
    // The id table as loaded: plain keys (null with ranges) or ranges (null with keys).
    const int32_t* keys() const { return myKeys; }
    const ArchiveIdRange* ranges() const { return myRanges; }
    const ArchiveEntry* entries() const { return myEntries; }

    ResourceArchive(const ResourceArchive&) = delete;
    ResourceArchive& operator=(const ResourceArchive&) = delete;

private:
    bool loadTables(FileInputStream& header, uint32_t fileSize);
    bool readAt(uint32_t offset, void* buffer, uint32_t n);
    bool validIndex(int32_t index) const { return index >= 0 && static_cast<uint32_t>(index) < myEntryCount; }
    // A valid index whose bytes lie inside the file, start before end.
    bool readableIndex(int32_t index) const;

    FileStream* myFile;        // owned
    FileSystem* myFileSystem;  // the service that opened the file, which closes it
    uint32_t myIdCount;
    uint32_t myEntryCount;
    uint32_t myFileSize;
    int32_t* myKeys;           // owned, myIdCount keys
    ArchiveIdRange* myRanges;  // owned, myIdCount ranges
    ArchiveEntry* myEntries;   // owned, myEntryCount + 1 records
};

// The root registry's entry for the open archive (RegistryId_Archive, target type
// TypeId_ResourceArchive). The registry never owns the archive: whoever removes the entry deletes
// the archive. False when memory runs out.
bool addArchiveToRegistry(ListenerList* registry, ResourceArchive* archive);
// Takes the entry out and deletes it; returns the archive it named (not deleted), or null.
ResourceArchive* removeArchiveFromRegistry(ListenerList* registry);
// The archive in the current game root's registry, or null.
ResourceArchive* findArchive();
