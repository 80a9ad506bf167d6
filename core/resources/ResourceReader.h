// ResourceReader: big-endian reads over a loaded blob resource or a byte array.
//
// A reader made from an id loads the resource through the resource manager (one use) and reads
// its DataBlob's bytes; it holds that use until its owner calls release, once: the destructor
// does not release. A resource that does not load, or whose payload is not a DataBlob (a blob, or
// a sound wanted as stored), leaves the reader empty, so every read yields 0. Past the end the
// stream's sticky error flag makes every read 0 and available 0.
#pragma once

#include "core/containers/Array.h"
#include "core/streams/MemoryInputStream.h"

#include <cstdint>

class ResourceManager;

class ResourceReader {
public:
    // Through the given manager, else the current game root's.
    explicit ResourceReader(int32_t id, ResourceManager* manager = nullptr);
    explicit ResourceReader(const ByteArray& bytes);
    virtual ~ResourceReader();

    // Gives the resource back when the id is above 0.
    void release();
    bool readBoolean() { return myStream.readU8() != 0; }
    uint8_t readUnsignedByte() { return myStream.readU8(); }
    int8_t readInt8() { return myStream.readS8(); }
    int16_t readInt16() { return myStream.readS16(); }
    int32_t readInt() { return myStream.readS32(); }
    uint32_t available() { return myStream.available(); }
    bool isEmpty() const { return !myStream.hasData(); }
    bool hasError() const { return myStream.hasError(); }
    int32_t id() const { return myId; }
    MemoryInputStream& stream() { return myStream; }

    ResourceReader(const ResourceReader&) = delete;
    ResourceReader& operator=(const ResourceReader&) = delete;

private:
    int32_t myId;
    ResourceManager* myManager;
    MemoryInputStream myStream;
};
