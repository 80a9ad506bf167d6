/*
 * Keeps untyped pointers in one contiguous block that is replaced when it must grow. PointerSlots
 * does the work, and the two array classes forward to it. Every operation that changes the count
 * upward or removes an item first calls grow, which decides on the capacity and leaves the move to
 * reallocate; only after that succeeds are items shifted and the count changed.
 */
#include "core/containers/PtrArray.h"

#include <cstring>
#include <new>

namespace {

constexpr int32_t MinimumSlots = 10;

}  // namespace

PointerSlots::PointerSlots() : myData(nullptr), myCount(0), myCapacity(0) {}

PointerSlots::~PointerSlots() { delete[] myData; }

void* PointerSlots::at(int32_t index) const
{
    // Null can also be a stored item; get tells the two cases apart by its result code.
    if (index < 0 || index >= myCount)
        return nullptr;
    return myData[index];
}

uint32_t PointerSlots::get(int32_t index, void** out) const
{
    if (index < 0 || index >= myCount)
        return ArrayResult_BadIndex;
    if (out)
        *out = myData[index];
    return ArrayResult_Ok;
}

uint32_t PointerSlots::set(int32_t index, void* item)
{
    if (index < 0 || index >= myCount)
        return ArrayResult_BadIndex;
    myData[index] = item;
    return ArrayResult_Ok;
}

// Moves the first min(count, slots) items into fresh storage of exactly `slots` slots, the rest
// null; slots 0 frees the storage. On failure nothing changes.
uint32_t PointerSlots::reallocate(int32_t slots)
{
    void** fresh = nullptr;
    if (slots > 0) {
        fresh = new (std::nothrow) void*[static_cast<size_t>(slots)];
        if (!fresh)
            return ArrayResult_OutOfMemory;
        // grow asks only for more slots than the present capacity and shrinkToFit for exactly the
        // count, so neither loses an item here.
        int32_t kept = myCount < slots ? myCount : slots;
        // The test also keeps memcpy from being given the null data of an empty array.
        if (kept > 0)
            std::memcpy(fresh, myData, static_cast<size_t>(kept) * sizeof(void*));
        for (int32_t i = kept; i < slots; ++i)
            fresh[i] = nullptr;
    }
    // The old block goes only after the copy. With 0 slots fresh is still null, which leaves the
    // array without storage.
    delete[] myData;
    myData = fresh;
    myCapacity = slots;
    return ArrayResult_Ok;
}

uint32_t PointerSlots::grow(int32_t wanted)
{
    // Doubled in 64 bits so that a large count cannot wrap. Wanted sizes up to 5 give 10 slots, 6
    // gives 12 and 20 gives 40. Storage that is already large enough is kept, so this never
    // shrinks it.
    int64_t target = 2 * static_cast<int64_t>(wanted);
    if (target < MinimumSlots)
        target = MinimumSlots;
    if (myCapacity >= target)
        return ArrayResult_Ok;
    if (target > INT32_MAX)
        return ArrayResult_OutOfMemory;
    return reallocate(static_cast<int32_t>(target));
}

uint32_t PointerSlots::insertAt(int32_t index, void* item)
{
    // An index equal to the count is valid and appends.
    if (index < 0 || index > myCount)
        return ArrayResult_BadIndex;
    uint32_t result = grow(myCount + 1);
    if (result != ArrayResult_Ok)
        return result;
    // Runs from the end down so that each item is copied before its slot is overwritten: inserting
    // at 1 in A, B, C moves C to 3, then B to 2.
    for (int32_t i = myCount; i > index; --i)
        myData[i] = myData[i - 1];
    myData[index] = item;
    ++myCount;
    return ArrayResult_Ok;
}

uint32_t PointerSlots::removeAt(int32_t index, void** out)
{
    if (index < 0 || index >= myCount)
        return ArrayResult_BadIndex;
    // The storage is settled before anything moves, so a failed allocation leaves the items in
    // place. The growth target is never below the count, so no item is lost by it.
    uint32_t result = grow(myCount - 1);
    if (result != ArrayResult_Ok)
        return result;
    if (out)
        *out = myData[index];
    for (int32_t i = index + 1; i < myCount; ++i)
        myData[i - 1] = myData[i];
    --myCount;
    myData[myCount] = nullptr;
    return ArrayResult_Ok;
}

uint32_t PointerSlots::remove(void* item)
{
    int32_t index = indexOf(item, 0);
    if (index < 0)
        return ArrayResult_NotFound;
    return removeAt(index, nullptr);
}

int32_t PointerSlots::indexOf(void* item, int32_t start) const
{
    // A negative start searches from 0; a start at or past the count finds nothing.
    for (int32_t i = start < 0 ? 0 : start; i < myCount; ++i)
        if (myData[i] == item)
            return i;
    return -1;
}

int32_t PointerSlots::lastIndexOf(void* item, int32_t start) const
{
    // A start past the end is cut to the last item; a negative start, or an empty array, gives -1.
    for (int32_t i = start >= myCount ? myCount - 1 : start; i >= 0; --i)
        if (myData[i] == item)
            return i;
    return -1;
}

uint32_t PointerSlots::reserve(int32_t n)
{
    if (n < 0)
        return ArrayResult_NegativeSize;
    // The growth rule applies here too, so reserve(20) provides at least 40 slots.
    return grow(n);
}

uint32_t PointerSlots::setCount(int32_t n)
{
    // A negative count would make every index check meaningless.
    if (n < 0)
        return ArrayResult_NegativeSize;
    uint32_t result = grow(n);
    if (result != ArrayResult_Ok)
        return result;
    // Slots past the count may still hold items of an earlier fill: never hand those out.
    for (int32_t i = myCount; i < n; ++i)
        myData[i] = nullptr;
    myCount = n;
    return ArrayResult_Ok;
}

uint32_t PointerSlots::shrinkToFit() { return reallocate(myCount); }

void PointerSlots::freeStorage()
{
    delete[] myData;
    myData = nullptr;
    myCount = 0;
    myCapacity = 0;
}

PtrArray::PtrArray() = default;

PtrArray::~PtrArray() = default;

uint32_t PtrArray::freeStorage()
{
    mySlots.freeStorage();
    return ArrayResult_Ok;
}

uint32_t PtrArray::copyTo(PtrArray& other) const
{
    // Without this test, freeing the other's storage would empty the source itself.
    if (&other == this)
        return ArrayResult_Ok;
    other.freeStorage();
    for (int32_t i = 0; i < size(); ++i) {
        uint32_t result = other.append(mySlots.data()[i]);
        // On failure the other array keeps the items appended so far.
        if (result != ArrayResult_Ok)
            return result;
    }
    return ArrayResult_Ok;
}

PointerVector::PointerVector() { setTypeId(TypeId_PointerVector); }

PointerVector::~PointerVector() = default;
