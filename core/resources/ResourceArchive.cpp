/*
 * Loads the archive's header, id table and entry table into memory once, then answers every lookup
 * from those tables while the file stays open for the data itself. An id is masked to a key, the
 * key becomes an entry index, and two neighbouring entry records give the byte range, which is
 * checked against the file size before a seek is made or a size given out. Nothing can be read
 * until open has succeeded, and close puts every field back to its constructed state. The free
 * functions at the end register the archive, take it out again and find it through the game root.
 */
#include "core/resources/ResourceArchive.h"

#include "core/files/FileInputStream.h"
#include "core/files/FileSystem.h"
#include "core/runtime/GameRootBase.h"
#include "core/runtime/ListenerList.h"
#include "core/streams/MemoryInputStream.h"
#include "core/base/Utility.h"

#include <new>

namespace {

// The next n bytes of the stream in a new block (the caller frees it), or null.
uint8_t* readBlock(FileInputStream& stream, uint32_t n)
{
    // The size comes from the file's own counts, so a failed allocation is an ordinary failure
    // here and not an exception.
    uint8_t* block = new (std::nothrow) uint8_t[n];
    if (block == nullptr)
        return nullptr;
    stream.read(block, n);
    if (stream.hasError()) {
        delete[] block;
        return nullptr;
    }
    return block;
}

// True when [offset, offset + count * recordSize) lies inside a file of fileSize bytes.
bool tableFits(uint32_t offset, uint64_t count, uint64_t recordSize, uint32_t fileSize)
{
    // The sum is made in 64 bits so that it cannot wrap: offset 0xFFFFFFF0 with 4 records of 8
    // bytes gives 0x100000010 and is refused, where 32 bits would give 0x10 and pass.
    return static_cast<uint64_t>(offset) + count * recordSize <= fileSize;
}

// A stream of the file from offset on (the file's own position moves there first).
bool attachAt(FileStream* file, uint32_t offset, FileInputStream& stream)
{
    // seek takes a signed offset, so anything above 0x7FFFFFFF is refused before the cast could
    // turn it negative.
    return offset <= 0x7FFFFFFFu && file->seek(static_cast<int32_t>(offset), SeekOrigin_Begin) && stream.attach(file);
}

}  // namespace

ResourceArchive::ResourceArchive()
    : Object(TypeId_ResourceArchive), myFile(nullptr), myFileSystem(nullptr), myIdCount(0), myEntryCount(0),
      myFileSize(0), myKeys(nullptr), myRanges(nullptr), myEntries(nullptr)
{}

ResourceArchive::~ResourceArchive() { close(); }

// Works on a half loaded archive too, which is how open cleans up after loadTables fails part way;
// a second call finds only null pointers and does nothing.
void ResourceArchive::close()
{
    if (myFile != nullptr) {
        if (myFileSystem != nullptr)
            myFileSystem->close(myFile);
        else
            delete myFile;
    }
    myFile = nullptr;
    myFileSystem = nullptr;
    delete[] myKeys;
    delete[] myRanges;
    delete[] myEntries;
    myKeys = nullptr;
    myRanges = nullptr;
    myEntries = nullptr;
    myIdCount = 0;
    myEntryCount = 0;
    myFileSize = 0;
}

bool ResourceArchive::open(const char16_t* path, FileSystem* fileSystem)
{
    // Starting from null tables matters beyond the leak: loadTables tells from the null pointers
    // whether its own allocation worked.
    close();
    FileSystem* files = fileSystem != nullptr ? fileSystem : findFileSystem();
    if (files == nullptr || path == nullptr)
        return false;
    myFile = files->open(path, FileMode_Read);
    if (myFile == nullptr)
        return false;
    myFileSystem = files;

    FileInputStream stream;
    if (!attachAt(myFile, 0, stream)) {
        close();
        return false;
    }
    myFileSize = stream.size();
    if (!loadTables(stream, myFileSize)) {
        close();
        return false;
    }
    return true;
}

bool ResourceArchive::loadTables(FileInputStream& stream, uint32_t fileSize)
{
    // Each read moves the position, so these calls must keep their order and widths: the first
    // word and two bytes are passed over, which puts flags at byte 6, the id table offset at byte
    // 8 and the entry count at byte 20.
    stream.readU32();
    stream.readU8();
    stream.readU8();
    const uint8_t flags = stream.readU8();
    stream.skip(1);
    const uint32_t idTableOffset = stream.readU32();
    const uint32_t idCount = stream.readU32();
    const uint32_t entryTableOffset = stream.readU32();
    const uint32_t entryCount = stream.readU32();
    stream.readU32();
    stream.readU32();
    if (stream.hasError())
        return false;

    const bool ranges = (flags & ArchiveFlag_IdRanges) != 0;
    // A range record is 4 + 2 + 2 bytes, a plain key 4.
    const uint32_t idRecord = ranges ? 8 : 4;
    // Counts are checked against the bytes really there before they size anything.
    if (!tableFits(idTableOffset, idCount, idRecord, fileSize))
        return false;
    // The count is widened before 1 is added; 0xFFFFFFFF + 1 in 32 bits would be 0 and any table
    // would seem to fit.
    if (entryCount != 0 && !tableFits(entryTableOffset, static_cast<uint64_t>(entryCount) + 1, 8, fileSize))
        return false;

    if (idCount != 0) {
        FileInputStream table;
        if (!attachAt(myFile, idTableOffset, table))
            return false;
        // The product fits in 32 bits because tableFits has already held it below the file size.
        uint8_t* raw = readBlock(table, idCount * idRecord);
        if (raw == nullptr)
            return false;
        MemoryInputStream in;
        in.setBuffer(raw, idCount * idRecord);
        if (ranges) {
            myRanges = new (std::nothrow) ArchiveIdRange[idCount];
            if (myRanges != nullptr) {
                for (uint32_t i = 0; i < idCount; ++i) {
                    myRanges[i].myFirstKey = in.readS32();
                    myRanges[i].myCount = in.readU16();
                    myRanges[i].myFirstEntryIndex = in.readU16();
                }
            }
        } else {
            myKeys = new (std::nothrow) int32_t[idCount];
            if (myKeys != nullptr) {
                for (uint32_t i = 0; i < idCount; ++i)
                    myKeys[i] = in.readS32();
            }
        }
        // Freed ahead of the null test so that a failed table allocation does not leak the raw
        // bytes.
        delete[] raw;
        if (myRanges == nullptr && myKeys == nullptr)
            return false;
        // Set only once the table exists, so the count never promises records that are not there.
        myIdCount = idCount;
    }

    if (entryCount == 0)
        return true;
    FileInputStream table;
    // This moves the file position that the id table's stream also used, so that table has to be
    // fully read by now.
    if (!attachAt(myFile, entryTableOffset, table))
        return false;
    const uint32_t records = entryCount + 1;
    uint8_t* raw = readBlock(table, records * 8);
    if (raw == nullptr)
        return false;
    // The extra record closes the last entry: with 3 entries there are records 0 to 3, and entry 2
    // ends at the offset in record 3.
    myEntries = new (std::nothrow) ArchiveEntry[records];
    if (myEntries == nullptr) {
        delete[] raw;
        return false;
    }
    MemoryInputStream in;
    in.setBuffer(raw, records * 8);
    for (uint32_t i = 0; i < records; ++i) {
        myEntries[i].myType = in.readU32();
        myEntries[i].myOffset = in.readU32();
    }
    delete[] raw;
    myEntryCount = entryCount;
    // Offsets and ranges are judged per entry when it is read (readableIndex), so one damaged
    // record costs only the entries it touches.
    return true;
}

bool ResourceArchive::readableIndex(int32_t index) const
{
    if (!validIndex(index))
        return false;
    const uint32_t start = myEntries[index].myOffset;
    // index + 1 is in bounds for every valid index thanks to the closing record. Offsets 100, 160,
    // 160 make entry 0 60 bytes long and entry 1 empty, and both are readable.
    const uint32_t end = myEntries[index + 1].myOffset;
    return start <= end && end <= myFileSize;
}

int32_t ResourceArchive::indexOf(uint32_t id) const
{
    // Only the low 15 bits choose the entry, so id 0x12348005 looks for key 5.
    const int32_t key = static_cast<int32_t>(id & ArchiveKeyMask);
    if (myRanges != nullptr) {
        for (uint32_t i = 0; i < myIdCount; ++i) {
            // The first range that holds the key wins. A range with first key 100, count 10 and
            // first entry 40 sends key 103 to index 43, while key 110 has delta 10 and falls
            // outside. The 64-bit difference cannot overflow whatever first key the file gives.
            // The index may still exceed the entry count, so callers check it before use.
            const int64_t delta = static_cast<int64_t>(key) - myRanges[i].myFirstKey;
            if (delta >= 0 && delta < myRanges[i].myCount)
                return myRanges[i].myFirstEntryIndex + static_cast<int32_t>(delta);
        }
        return -1;
    }
    if (myKeys != nullptr)
        return binarySearch(myKeys, static_cast<int32_t>(myIdCount), key);
    return -1;
}

bool ResourceArchive::seekToEntry(uint32_t id)
{
    if (myFile == nullptr)
        return false;
    const int32_t index = indexOf(id);
    if (!readableIndex(index))
        return false;
    return myFile->seek(static_cast<int32_t>(myEntries[index].myOffset), SeekOrigin_Begin);
}

bool ResourceArchive::openEntryStream(uint32_t id, FileInputStream& stream)
{
    return seekToEntry(id) && stream.attach(myFile);
}

uint32_t ResourceArchive::entrySize(uint32_t id) const
{
    const int32_t index = indexOf(id);
    if (!readableIndex(index))
        return 0;
    // Cannot go below zero, since readableIndex has made sure that the start is not past the end.
    return myEntries[index + 1].myOffset - myEntries[index].myOffset;
}

uint32_t ResourceArchive::entryType(uint32_t id) const
{
    const int32_t index = indexOf(id);
    // Only the index is checked, so an entry with damaged offsets still reports its type.
    return validIndex(index) ? myEntries[index].myType : 0;
}

bool ResourceArchive::readEntry(uint32_t id, void* buffer, uint32_t n)
{
    if (buffer == nullptr || !seekToEntry(id))
        return false;
    // Capped so that the read never runs on into the next entry: asking for 100 bytes of a 60-byte
    // entry reads 60 and answers true.
    const uint32_t count = n < entrySize(id) ? n : entrySize(id);
    return myFile->read(buffer, count) == count;
}

bool addArchiveToRegistry(ListenerList* registry, ResourceArchive* archive)
{
    if (registry == nullptr || archive == nullptr)
        return false;
    ListenerEntry* entry =
        registry->createEntryFor(RegistryId_Archive, archive, TypeId_ResourceArchive, DefaultPriority);
    if (entry == nullptr)
        return false;
    registry->insert(entry);
    return true;
}

ResourceArchive* removeArchiveFromRegistry(ListenerList* registry)
{
    ListenerEntry* entry = nullptr;
    if (registry == nullptr || !registry->find(TypeId_ResourceArchive, RegistryId_Archive, &entry))
        return nullptr;
    // The target is fetched first because the entry that names it is deleted below.
    ResourceArchive* archive = static_cast<ResourceArchive*>(entry->target());
    registry->remove(entry);
    delete entry;
    return archive;
}

ResourceArchive* findArchive()
{
    GameRootBase* root = gameRootBaseInstance();
    ListenerList* registry = root != nullptr ? root->registry() : nullptr;
    ListenerEntry* entry = nullptr;
    if (registry == nullptr || !registry->find(TypeId_ResourceArchive, RegistryId_Archive, &entry))
        return nullptr;
    Object* target = entry->target();
    // The object's own type id is checked before the cast, not just the type the entry was
    // registered under.
    return target != nullptr && target->typeId() == TypeId_ResourceArchive ? static_cast<ResourceArchive*>(target)
                                                                           : nullptr;
}
