// EntryInputStream: reads the payload of one archive or pack entry as a DataInput.
//
// Every entry starts with a little-endian header: uint16 headerLength (at least 4, less than the
// entry size), uint8 flags (0x80: deflated), one byte, then headerLength - 4 bytes skipped. A
// stored payload is the rest of the entry; a deflated one is uint32 unpackedSize, uint32
// packedSize and packedSize bytes of zlib data inside the entry, delivered inflated (an
// unpackedSize above 1032 times packedSize, more than deflate can reach, is refused). With
// inflation not allowed a deflated payload is delivered as stored (the two words and the packed
// bytes). The stream never reads past its entry, though the archive file runs on beyond it; it
// never owns the archive file or the pack bytes. Typed reads are little-endian unless the swap
// flag is given. A failed open leaves the stream closed with its error flag set.
#pragma once

#include "core/streams/DataInput.h"
#include "core/files/FileInputStream.h"
#include "core/streams/InflateInputStream.h"
#include "core/streams/MemoryInputStream.h"

#include <cstdint>

class ResourceArchive;
class ResourcePack;

constexpr uint8_t EntryFlag_Deflated = 0x80;
constexpr uint32_t EntryHeaderMinLength = 4;

class EntryInputStream : public DataInput {
public:
    EntryInputStream();
    explicit EntryInputStream(bool byteSwap);
    ~EntryInputStream() override;

    bool openArchiveEntry(ResourceArchive* archive, uint32_t id, bool allowInflate);
    bool openPackEntry(const ResourcePack* pack, uint32_t id, bool allowInflate);
    void close();

    uint32_t available() override;
    void skip(uint32_t n) override;
    void read(void* destination, uint32_t n) override;

    // Parses the header from the source, whose entry is entrySize bytes long.
    bool parseEntryHeader(uint32_t id, DataInput* source, uint32_t entrySize, bool allowInflate);

    bool isOpen() const { return mySource != nullptr; }
    bool isDeflated() const { return myDeflated; }
    uint32_t id() const { return myId; }
    uint32_t position() const { return myPosition; }

    EntryInputStream(const EntryInputStream&) = delete;
    EntryInputStream& operator=(const EntryInputStream&) = delete;

private:
    void takeSourceError();

    MemoryInputStream myMemory;
    FileInputStream myFile;
    InflateInputStream myInflate;
    uint32_t myId;
    DataInput* mySource;  // one of the three above, or null when closed
    uint32_t myPosition;
    bool myDeflated;
};
