/*
 * Keeps the load and use state of resources and the heap data that loaded objects own. finishLoad
 * turns a load's result into state, either marking the resource loaded or unloading it. DataBlob
 * and U32List free their old contents before reading new ones, so a failed load leaves them empty.
 */
#include "core/resources/Resource.h"

#include "core/streams/DataInput.h"
#include "core/base/Memory.h"
#include "core/resources/ResourceManager.h"

#include <new>

Resource::Resource() : myId(0), myLoaded(false), myUseCount(0), myOwner(nullptr) { setTypeId(TypeId_Resource); }

Resource::~Resource()
{
    if (myOwner != nullptr)
        myOwner->remove(this);
}

void Resource::reset()
{
    // Only the id, use count and priority are set back; the loaded flag and the owner stay as they
    // are.
    myId = 0;
    myUseCount = 0;
    setPriority(DefaultPriority);
}

TimerTask* Resource::taskPayload() const { return nullptr; }

void Resource::dropUse()
{
    if (myUseCount > 0)
        --myUseCount;
}

int32_t Resource::finishLoad(int32_t result)
{
    if (result == ResourceLoad_Failed) {
        unload();
        return ResourceLoad_Failed;
    }
    myLoaded = true;
    return result;
}

DataBlob::DataBlob() : Object(TypeId_DataBlob), myData(nullptr), mySize(0), myDataType(0) {}

DataBlob::~DataBlob() { release(); }

void DataBlob::release()
{
    delete[] myData;
    myData = nullptr;
    mySize = 0;
    myDataType = 0;
}

void DataBlob::adopt(uint8_t* data, uint32_t size, uint32_t dataType)
{
    // The blob owns data from here on, so it must come from new[] and must not be the array
    // already held, which this call frees.
    release();
    myData = data;
    mySize = size;
    myDataType = dataType;
}

bool DataBlob::load(DataInput& stream, uint32_t dataType)
{
    const uint32_t n = stream.available();
    release();
    if (n == 0)
        return false;
    uint8_t* data = new (std::nothrow) uint8_t[n];
    if (data == nullptr)
        return false;
    stream.read(data, n);
    if (stream.hasError()) {
        delete[] data;
        return false;
    }
    adopt(data, n, dataType);
    return true;
}

U32List::U32List() : myCount(0), myItems(nullptr) {}

U32List::~U32List() { release(); }

void U32List::release()
{
    delete[] myItems;
    myItems = nullptr;
    myCount = 0;
}

bool U32List::load(DataInput& stream)
{
    release();
    const uint32_t count = stream.readU16();
    if (stream.hasError())
        return false;
    if (count == 0)
        return true;
    // A count the stream cannot hold fails before it sizes anything.
    if (stream.available() / 4 < count)
        return false;
    myItems = new (std::nothrow) uint32_t[count];
    if (myItems == nullptr)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        myItems[i] = stream.readU32();
    if (stream.hasError()) {
        release();
        return false;
    }
    // The count is set only after every item has been read without error.
    myCount = count;
    return true;
}

Palette::Palette() : Object(TypeId_Palette), myFormat(0), myCount(0), myEntries(nullptr) {}

Palette::~Palette() { clear(); }

void Palette::clear()
{
    // The entries go back through memFreeBlock, so they must come from its matching allocator and
    // not from new[].
    memFreeBlock(myEntries);
    myEntries = nullptr;
    myFormat = 0;
    myCount = 0;
}

bool priorityLess(const PrioritizedObject& a, const PrioritizedObject& b) { return a.priority() < b.priority(); }
