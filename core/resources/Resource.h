// Resource: the shell the resource manager keeps for one resource id, and the core payloads.
//
// A resource holds its id, a loaded flag, a use count, the manager that maps it (its owner) and
// one payload object of its class (the classes are in ResourceTypes.h). load (id, stream or
// null, data type) answers 0 (failed: the payload is gone), 1 (made without data) or 3 (loaded
// from the stream). Whoever deletes a resource also takes it out of its owner's map.
//
// DataBlob holds the bytes of one resource read whole, with their data type; U32List a counted
// list of 32-bit values (stored as uint16 count and count uint32 values, in the stream's order);
// Palette the shape of a palette (its loading belongs to the surface layer, reached through the
// payload hooks of ResourceTypes.h). Palette entries are palette memory (memAllocBytes).
#pragma once

#include "core/base/PrioritizedObject.h"

#include <cstdint>

class DataInput;
class ResourceManager;
class TimerTask;

constexpr uint32_t TypeId_Resource = 0x42582483u;
constexpr uint32_t TypeId_DataBlob = 0x374F8659u;
constexpr uint32_t TypeId_Palette = 0xA6EFB9A2u;

enum ResourceLoadResult : int32_t {
    ResourceLoad_Failed = 0,
    ResourceLoad_Made = 1,           // object made without data (no stream)
    ResourceLoad_Loaded = 3,         // loaded from a stream
    ResourceLoad_AlreadyLoaded = 4,  // the manager's answer for a mapped, loaded resource
};

class Resource : public PrioritizedObject {
public:
    Resource();
    // Takes the resource out of its owner's map.
    ~Resource() override;

    // Deletes the payload (the loaded flag keeps its value).
    virtual void unload() = 0;
    virtual uint32_t payloadSize() const = 0;
    virtual void* payload() const = 0;
    virtual int32_t load(uint32_t id, DataInput* stream, uint32_t dataType) = 0;
    // The payload when it is a task a task list can run (see TaskList.h); null for the others.
    virtual TimerTask* taskPayload() const;
    // Id 0, use count 0, default priority.
    virtual void reset();

    uint32_t id() const { return myId; }
    bool isLoaded() const { return myLoaded; }
    int32_t useCount() const { return myUseCount; }
    void addUse() { ++myUseCount; }
    void dropUse();
    void setUseCount(int32_t count) { myUseCount = count; }
    ResourceManager* owner() const { return myOwner; }
    void setOwner(ResourceManager* owner) { myOwner = owner; }

protected:
    void setId(uint32_t id) { myId = id; }
    void setLoaded(bool loaded) { myLoaded = loaded; }
    // The common ending of a class load: loaded on success, unloaded on failure.
    int32_t finishLoad(int32_t result);

private:
    uint32_t myId;
    bool myLoaded;
    int32_t myUseCount;
    ResourceManager* myOwner;
};

class DataBlob : public Object {
public:
    DataBlob();
    ~DataBlob() override;

    // Replaces the bytes with every available byte of the stream; false for an empty stream, a
    // failed allocation or a stream error (the blob is then empty).
    bool load(DataInput& stream, uint32_t dataType);
    // Frees the bytes; size 0, data type 0.
    void release();
    const uint8_t* bytes() const { return myData; }
    uint32_t size() const { return mySize; }
    uint32_t dataType() const { return myDataType; }

    DataBlob(const DataBlob&) = delete;
    DataBlob& operator=(const DataBlob&) = delete;

protected:
    // Takes over a block allocated with new uint8_t[].
    void adopt(uint8_t* data, uint32_t size, uint32_t dataType);

private:
    uint8_t* myData;
    uint32_t mySize;
    uint32_t myDataType;
};

class U32List {
public:
    U32List();
    virtual ~U32List();

    bool load(DataInput& stream);
    uint32_t count() const { return myCount; }
    // Item i, 0 when i is not below the count.
    uint32_t at(uint32_t i) const { return i < myCount ? myItems[i] : 0; }
    const uint32_t* items() const { return myItems; }

    U32List(const U32List&) = delete;
    U32List& operator=(const U32List&) = delete;

private:
    void release();
    uint32_t myCount;
    uint32_t* myItems;
};

class Palette : public Object {
public:
    Palette();
    ~Palette() override;
    // Frees the entries; format and count 0.
    void clear();

    uint32_t myFormat;  // TeskFormat code, 0 when empty
    uint32_t myCount;
    uint32_t* myEntries;  // palette memory (memAllocBytes), A8R8G8B8 words
};

// True when a's priority is below b's.
bool priorityLess(const PrioritizedObject& a, const PrioritizedObject& b);
