// PtrArray and PointerVector: growable arrays of untyped pointers.
//
// Neither array owns its items: clearing or destroying one never deletes what it points to.
// Both share one growth rule: for a wanted size n the capacity becomes the larger of 10 and 2 * n
// whenever it is below that, so an empty array gets 10 slots at its first insert and the capacity
// stays at no less than twice the count. Every failure is a result code (ArrayResult_*), and an
// operation that fails leaves the array exactly as it was. PtrArray is a plain class with a virtual
// destructor; PointerVector is the same array as an Object with a type id.
#pragma once

#include "core/base/Object.h"

#include <cstdint>

enum ArrayResult : uint32_t {
    ArrayResult_Ok = 0,
    ArrayResult_OutOfMemory = 2,
    ArrayResult_NegativeSize = 3,
    ArrayResult_BadIndex = 5,
    ArrayResult_NotFound = 6,
};

// The storage and algorithm both arrays share: data, count, capacity.
class PointerSlots {
public:
    PointerSlots();
    ~PointerSlots();

    int32_t count() const { return myCount; }
    int32_t capacity() const { return myCapacity; }
    void** data() const { return myData; }

    void* at(int32_t index) const;
    uint32_t get(int32_t index, void** out) const;
    uint32_t set(int32_t index, void* item);
    uint32_t insertAt(int32_t index, void* item);
    uint32_t removeAt(int32_t index, void** out);
    uint32_t remove(void* item);
    int32_t indexOf(void* item, int32_t start) const;
    int32_t lastIndexOf(void* item, int32_t start) const;
    uint32_t reserve(int32_t n);
    uint32_t setCount(int32_t n);
    uint32_t shrinkToFit();
    void clear() { myCount = 0; }
    void freeStorage();

    PointerSlots(const PointerSlots&) = delete;
    PointerSlots& operator=(const PointerSlots&) = delete;

private:
    uint32_t grow(int32_t wanted);
    uint32_t reallocate(int32_t slots);

    void** myData;
    int32_t myCount;
    int32_t myCapacity;
};

class PtrArray {
public:
    PtrArray();
    virtual ~PtrArray();

    int32_t size() const { return mySlots.count(); }
    void clear() { mySlots.clear(); }
    void** data() const { return mySlots.data(); }
    // The item, or null when index is outside 0 .. size - 1.
    void* at(int32_t index) const { return mySlots.at(index); }
    uint32_t get(int32_t index, void** out) const { return mySlots.get(index, out); }
    uint32_t set(int32_t index, void* item) { return mySlots.set(index, item); }
    uint32_t append(void* item) { return mySlots.insertAt(mySlots.count(), item); }
    uint32_t insertAt(int32_t index, void* item) { return mySlots.insertAt(index, item); }
    // out may be null; it is written only on success.
    uint32_t removeAt(int32_t index, void** out) { return mySlots.removeAt(index, out); }
    // Removes the first occurrence.
    uint32_t remove(void* item) { return mySlots.remove(item); }
    int32_t indexOf(void* item, int32_t start = 0) const { return mySlots.indexOf(item, start); }
    int32_t lastIndexOf(void* item) const { return mySlots.lastIndexOf(item, mySlots.count() - 1); }
    int32_t lastIndexOf(void* item, int32_t start) const { return mySlots.lastIndexOf(item, start); }
    bool contains(void* item) const { return mySlots.indexOf(item, 0) >= 0; }
    uint32_t reserve(int32_t n) { return mySlots.reserve(n); }
    // Slots that a larger count uncovers read as null.
    uint32_t setCount(int32_t n) { return mySlots.setCount(n); }
    uint32_t shrinkToFit() { return mySlots.shrinkToFit(); }
    uint32_t freeStorage();
    // Empties the other array's storage and appends every item of this one to it.
    uint32_t copyTo(PtrArray& other) const;
    bool removeFailed(void* item) { return remove(item) != ArrayResult_Ok; }
    bool setFailed(int32_t index, void* item) { return set(index, item) != ArrayResult_Ok; }

    int32_t capacity() const { return mySlots.capacity(); }

    PtrArray(const PtrArray&) = delete;
    PtrArray& operator=(const PtrArray&) = delete;

private:
    PointerSlots mySlots;
};

class PointerVector : public Object {
public:
    PointerVector();
    ~PointerVector() override;

    int32_t count() const { return mySlots.count(); }
    void clear() { mySlots.clear(); }
    bool isEmpty() const { return mySlots.count() == 0; }
    int32_t capacity() const { return mySlots.capacity(); }
    void** data() const { return mySlots.data(); }
    uint32_t get(int32_t index, void** out) const { return mySlots.get(index, out); }
    uint32_t set(int32_t index, void* item) { return mySlots.set(index, item); }
    uint32_t append(void* item) { return mySlots.insertAt(mySlots.count(), item); }
    uint32_t insertAt(int32_t index, void* item) { return mySlots.insertAt(index, item); }
    uint32_t removeAt(int32_t index, void** out) { return mySlots.removeAt(index, out); }
    uint32_t remove(void* item) { return mySlots.remove(item); }
    int32_t indexOf(void* item, int32_t start = 0) const { return mySlots.indexOf(item, start); }
    int32_t lastIndexOf(void* item) const { return mySlots.lastIndexOf(item, mySlots.count() - 1); }
    int32_t lastIndexOf(void* item, int32_t start) const { return mySlots.lastIndexOf(item, start); }
    uint32_t reserve(int32_t n) { return mySlots.reserve(n); }
    uint32_t setCount(int32_t n) { return mySlots.setCount(n); }
    uint32_t shrinkToFit() { return mySlots.shrinkToFit(); }

    PointerVector(const PointerVector&) = delete;
    PointerVector& operator=(const PointerVector&) = delete;

private:
    PointerSlots mySlots;
};
