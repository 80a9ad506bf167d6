/*
 * Parses a pack's whole payload into one owned byte block plus tables of keys and offsets, then
 * answers lookups from them. Before a load and after a failed one the count is 0, so lookups find
 * nothing. A lookup goes from id to index by a linear key search, then from index to a byte range
 * that is checked at that moment, so one bad entry does not fail the rest of the pack.
 */
#include "core/resources/ResourcePack.h"

#include "core/streams/MemoryInputStream.h"

#include <cstring>
#include <new>

ResourcePack::ResourcePack()
    : Object(TypeId_ResourcePack), myCount(0), myExtras(nullptr), myKeys(nullptr), myOffsets(nullptr), myBytes(nullptr),
      myByteCount(0)
{}

ResourcePack::~ResourcePack() { release(); }

// Also the reset to the empty state: load starts with it and uses it to undo a half-finished
// parse. The pointers must go back to null, or a second call would free them again.
void ResourcePack::release()
{
    delete[] myExtras;
    delete[] myKeys;
    delete[] myOffsets;
    delete[] myBytes;
    myExtras = nullptr;
    myKeys = nullptr;
    myOffsets = nullptr;
    myBytes = nullptr;
    myByteCount = 0;
    myCount = 0;
}

bool ResourcePack::load(DataInput& stream, uint32_t /*dataType*/)
{
    release();
    const uint32_t n = stream.available();
    if (n == 0)
        return false;
    myBytes = new (std::nothrow) uint8_t[n];
    if (myBytes == nullptr)
        return false;
    myByteCount = n;
    stream.read(myBytes, n);
    if (stream.hasError()) {
        release();
        return false;
    }

    MemoryInputStream in;
    in.setBuffer(myBytes, n);
    const uint16_t flags = in.readU16();
    const uint32_t count = in.readU16();
    if (count != 0) {
        // The table must fit in the bytes before it sizes anything.
        const uint64_t record = ((flags & PackFlag_ConsecutiveKeys) ? 0 : 2) + ((flags & PackFlag_WideOffsets) ? 4 : 2);
        // In bytes: 4 for flags and count, 2 for a base key, the records, 4 for the end offset, 4
        // per extra. Flags 0xC000 with 3 entries give 4 + 2 + 12 + 4 = 22.
        const uint64_t table = 4 + ((flags & PackFlag_ConsecutiveKeys) ? 2 : 0) + count * record + 4 +
                               ((flags & PackFlag_Extras) ? count * 4 : 0);
        if (table > n) {
            release();
            return false;
        }
        myKeys = new (std::nothrow) uint32_t[count];
        myOffsets = new (std::nothrow) uint32_t[count + 1];
        if (myKeys == nullptr || myOffsets == nullptr) {
            release();
            return false;
        }
        const uint32_t baseKey = (flags & PackFlag_ConsecutiveKeys) ? in.readU16() : 0;
        for (uint32_t i = 0; i < count; ++i) {
            myKeys[i] = (flags & PackFlag_ConsecutiveKeys) ? baseKey + i : in.readU16();
            myOffsets[i] = (flags & PackFlag_WideOffsets) ? in.readU32() : in.readU16();
        }
        // Closes the last entry; this extra slot makes index + 1 valid for each index in
        // entryBounds.
        myOffsets[count] = in.readU32();
        if (flags & PackFlag_Extras) {
            myExtras = new (std::nothrow) uint32_t[count];
            if (myExtras == nullptr) {
                release();
                return false;
            }
            for (uint32_t i = 0; i < count; ++i)
                myExtras[i] = in.readU32();
        }
        // Set last, since indexOf trusts it as the table length. A pack with count 0 skips the
        // tables and still loads.
        myCount = static_cast<int32_t>(count);
    }
    if (in.hasError()) {
        release();
        return false;
    }
    return true;
}

int32_t ResourcePack::indexOf(uint32_t id) const
{
    const uint32_t key = id & 0x7FFF;
    for (int32_t i = 0; i < myCount; ++i) {
        if (myKeys[i] == key)
            return i;
    }
    return -1;
}

uint32_t ResourcePack::extraValue(uint32_t id) const
{
    const int32_t index = indexOf(id);
    return (index >= 0 && myExtras != nullptr) ? myExtras[index] : 0;
}

bool ResourcePack::entryBounds(int32_t index, uint32_t* start, uint32_t* size) const
{
    if (index < 0)
        return false;
    const uint32_t first = myOffsets[index];
    const uint32_t next = myOffsets[index + 1];
    // The order test keeps next - first from wrapping. Offsets 22 and 30 give start 22 and size 8;
    // equal offsets give size 0.
    if (first > next || next > myByteCount)
        return false;
    *start = first;
    *size = next - first;
    return true;
}

uint32_t ResourcePack::entrySize(uint32_t id) const
{
    uint32_t start = 0;
    uint32_t size = 0;
    return entryBounds(indexOf(id), &start, &size) ? size : 0;
}

bool ResourcePack::copyEntry(uint32_t id, void* destination) const
{
    uint32_t start = 0;
    uint32_t size = 0;
    if (destination == nullptr || !entryBounds(indexOf(id), &start, &size) || size == 0)
        return false;
    std::memcpy(destination, myBytes + start, size);
    return true;
}

bool ResourcePack::openEntry(uint32_t id, MemoryInputStream& stream) const
{
    uint32_t start = 0;
    uint32_t size = 0;
    if (!entryBounds(indexOf(id), &start, &size) || size == 0)
        return false;
    return stream.setBuffer(myBytes + start, size);
}

bool isInPackId(uint32_t id) { return (id & ResourceId_InPack) != 0; }
