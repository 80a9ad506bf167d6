// ResourcePack: many small resources in one archive resource, reachable by a 15-bit key.
//
// The pack's payload, little-endian: uint16 flags, uint16 count, uint16 baseKey (flag 0x8000:
// keys are baseKey + i), count records {uint16 key (absent with 0x8000), offset (uint32 with
// 0x4000, else uint16)}, uint32 endOffset, then count uint32 extra values (flag 0x2000), the data
// type of each entry. Offsets count from the payload's first byte; entry i runs to the next
// offset. Every entry starts with an entry header, as archive entries do.
//
// The block is outside input: a table that runs past its bytes fails the load, and an entry whose
// offsets do not lie in order inside the block is treated as empty (absent for openEntry).
// Entries opened from a pack point into its bytes and must not outlive it.
#pragma once

#include "core/base/Object.h"

#include <cstdint>

class DataInput;
class MemoryInputStream;

constexpr uint32_t TypeId_ResourcePack = 0x521B2402u;
constexpr uint32_t ResourceId_InPack = 0x20000000u;
constexpr uint16_t PackFlag_ConsecutiveKeys = 0x8000;
constexpr uint16_t PackFlag_WideOffsets = 0x4000;
constexpr uint16_t PackFlag_Extras = 0x2000;

class ResourcePack : public Object {
public:
    ResourcePack();
    ~ResourcePack() override;

    // Reads every available byte of the stream and parses the table; the data type is unused.
    bool load(DataInput& stream, uint32_t dataType);
    int32_t count() const { return myCount; }
    // The first entry whose key is id & 0x7FFF, -1 when none.
    int32_t indexOf(uint32_t id) const;
    bool contains(uint32_t id) const { return indexOf(id) >= 0; }
    // The entry's data type; 0 when absent or the pack has no extras.
    uint32_t extraValue(uint32_t id) const;
    uint32_t entrySize(uint32_t id) const;
    // Copies the entry's bytes (entrySize of them); false when absent or empty.
    bool copyEntry(uint32_t id, void* destination) const;
    // Attaches the stream to the entry's bytes inside the pack; false when absent or empty.
    bool openEntry(uint32_t id, MemoryInputStream& stream) const;
    const uint8_t* bytes() const { return myBytes; }
    uint32_t byteCount() const { return myByteCount; }

    ResourcePack(const ResourcePack&) = delete;
    ResourcePack& operator=(const ResourcePack&) = delete;

private:
    void release();
    // The entry's start and size when its offsets lie in order inside the block.
    bool entryBounds(int32_t index, uint32_t* start, uint32_t* size) const;

    int32_t myCount;
    uint32_t* myExtras;   // owned, myCount values, or null
    uint32_t* myKeys;     // owned, myCount keys
    uint32_t* myOffsets;  // owned, myCount + 1 offsets
    uint8_t* myBytes;     // owned: the whole payload
    uint32_t myByteCount;
};

// Bit 29 of a resource id: an entry of a pack resource.
bool isInPackId(uint32_t id);
