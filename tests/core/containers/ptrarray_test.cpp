/*
 * Checks how a growable array of raw pointers manages its storage, index checks and error codes,
 * and that the object wrapper follows the same growth rule. Items are addresses inside one static
 * table, so only identity is compared. The storage tests follow the capacity call by call, because
 * earlier calls decide when the next one reallocates. The failure test arms an allocation guard
 * for a short scope, then checks that count, capacity and items are unchanged.
 */
#include "core/base/Memory.h"
#include "core/containers/PtrArray.h"

#include <gtest/gtest.h>

namespace {

// Only the addresses matter; an index passed to item() must stay below 32.
int gItems[32];

void* item(int i) { return &gItems[i]; }

TEST(PtrArray, CapacityFollowsTheGrowthRule)
{
    // Capacity after each append: 10 until the sixth item, then twice the new count.
    const int32_t expected[] = {10, 10, 10, 10, 10, 12, 14, 16, 18, 20, 22, 24};
    PtrArray a;
    EXPECT_EQ(a.capacity(), 0);
    for (int i = 0; i < 12; ++i) {
        ASSERT_EQ(a.append(item(i)), ArrayResult_Ok);
        // Growth does not wait for a full array: the seventh append finds 12 slots for 7 items and
        // still raises the capacity to 14.
        EXPECT_EQ(a.capacity(), expected[i]) << "after append " << i + 1;
    }
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(a.at(i), item(i));
}

TEST(PtrArray, ReserveAndShrink)
{
    PtrArray a;
    EXPECT_EQ(a.reserve(-1), ArrayResult_NegativeSize);
    EXPECT_EQ(a.capacity(), 0);
    // Reserving follows the append rule: 4 gives the minimum of 10, and 7 gives 2 * 7 = 14.
    EXPECT_EQ(a.reserve(4), ArrayResult_Ok);
    EXPECT_EQ(a.capacity(), 10);
    EXPECT_EQ(a.reserve(7), ArrayResult_Ok);
    EXPECT_EQ(a.capacity(), 14);
    a.append(item(0));
    a.append(item(1));
    EXPECT_EQ(a.shrinkToFit(), ArrayResult_Ok);
    // Shrinking goes to the exact count, below the minimum of 10 that growth keeps to.
    EXPECT_EQ(a.capacity(), 2);
    EXPECT_EQ(a.at(1), item(1));
    a.clear();
    EXPECT_EQ(a.capacity(), 2);
    EXPECT_EQ(a.shrinkToFit(), ArrayResult_Ok);
    EXPECT_EQ(a.capacity(), 0);
    EXPECT_EQ(a.data(), nullptr);
}

TEST(PtrArray, IndexChecks)
{
    PtrArray a;
    a.append(item(0));
    a.append(item(1));
    void* out = item(9);
    // A null from at() can mean a bad index or a stored null; get() tells them apart by its result
    // code.
    EXPECT_EQ(a.at(-1), nullptr);
    EXPECT_EQ(a.at(2), nullptr);
    EXPECT_EQ(a.get(2, &out), ArrayResult_BadIndex);
    // A failed get leaves the output as it was.
    EXPECT_EQ(out, item(9));
    EXPECT_EQ(a.set(-1, item(5)), ArrayResult_BadIndex);
    // The Failed variants return true on failure, the reverse of a success flag.
    EXPECT_TRUE(a.setFailed(2, item(5)));
    EXPECT_EQ(a.removeAt(2, &out), ArrayResult_BadIndex);
    EXPECT_EQ(a.insertAt(3, item(5)), ArrayResult_BadIndex);
    EXPECT_EQ(a.insertAt(-1, item(5)), ArrayResult_BadIndex);
    EXPECT_EQ(a.size(), 2);

    EXPECT_EQ(a.insertAt(2, item(2)), ArrayResult_Ok);  // at count: appends
    EXPECT_EQ(a.insertAt(0, item(3)), ArrayResult_Ok);
    // The order goes from 0 1 2 to 3 0 1 2, then 3 0 4 1 2.
    EXPECT_EQ(a.insertAt(2, item(4)), ArrayResult_Ok);
    const int order[] = {3, 0, 4, 1, 2};
    ASSERT_EQ(a.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a.at(i), item(order[i]));
    EXPECT_EQ(a.get(4, &out), ArrayResult_Ok);
    EXPECT_EQ(out, item(2));
}

TEST(PtrArray, RemovalAndSearch)
{
    PtrArray a;
    for (int i : {1, 2, 1, 3})
        a.append(item(i));
    EXPECT_EQ(a.indexOf(item(1)), 0);
    EXPECT_EQ(a.indexOf(item(1), 1), 2);
    EXPECT_EQ(a.lastIndexOf(item(1)), 2);
    // The second argument is where the backward search starts, so the match at index 2 is not
    // seen.
    EXPECT_EQ(a.lastIndexOf(item(1), 1), 0);
    EXPECT_EQ(a.indexOf(item(7)), -1);
    EXPECT_TRUE(a.contains(item(3)));

    EXPECT_EQ(a.remove(item(1)), ArrayResult_Ok);  // first occurrence only
    ASSERT_EQ(a.size(), 3);
    EXPECT_EQ(a.at(0), item(2));
    EXPECT_EQ(a.at(1), item(1));
    EXPECT_EQ(a.remove(item(7)), ArrayResult_NotFound);
    EXPECT_TRUE(a.removeFailed(item(7)));

    void* out = nullptr;
    EXPECT_EQ(a.removeAt(1, &out), ArrayResult_Ok);
    EXPECT_EQ(out, item(1));
    EXPECT_EQ(a.at(1), item(3));
}

TEST(PtrArray, RemovingTheOnlyItemKeepsStorage)
{
    PtrArray a;
    a.append(item(0));
    EXPECT_EQ(a.removeAt(0, nullptr), ArrayResult_Ok);
    EXPECT_EQ(a.size(), 0);
    EXPECT_EQ(a.capacity(), 10);
    EXPECT_NE(a.data(), nullptr);
}

TEST(PtrArray, SetCountNeverExposesOldItems)
{
    PtrArray a;
    a.append(item(0));
    a.append(item(1));
    a.clear();
    // clear() kept the storage, so these slots are reused; unless they are nulled, the two old
    // pointers would show up again.
    EXPECT_EQ(a.setCount(2), ArrayResult_Ok);
    EXPECT_EQ(a.at(0), nullptr);
    EXPECT_EQ(a.at(1), nullptr);
    EXPECT_EQ(a.setCount(-1), ArrayResult_NegativeSize);
    EXPECT_EQ(a.size(), 2);
}

TEST(PtrArray, CopyToReplacesTheOtherContents)
{
    PtrArray a, b;
    a.append(item(0));
    a.append(item(1));
    b.append(item(5));
    EXPECT_EQ(a.copyTo(b), ArrayResult_Ok);
    ASSERT_EQ(b.size(), 2);
    EXPECT_EQ(b.at(0), item(0));
    EXPECT_EQ(b.at(1), item(1));
    // Unlike clear(), this gives up the storage along with the items.
    EXPECT_EQ(a.freeStorage(), ArrayResult_Ok);
    EXPECT_EQ(a.size(), 0);
    EXPECT_EQ(a.capacity(), 0);
}

TEST(PtrArray, FailedAllocationLeavesTheArrayAsItWas)
{
    PtrArray a;
    {
        // The argument is how many allocations succeed before one fails, so 0 hits the very next
        // one.
        MemFailGuard fail(0);
        EXPECT_EQ(a.append(item(0)), ArrayResult_OutOfMemory);
        EXPECT_TRUE(fail.fired());
    }
    EXPECT_EQ(a.size(), 0);
    EXPECT_EQ(a.capacity(), 0);

    for (int i = 0; i < 5; ++i)
        a.append(item(i));
    {
        MemFailGuard fail(0);  // the sixth item needs 12 slots
        // The storage must grow before any item is shifted, or a failure here would leave the
        // items displaced.
        EXPECT_EQ(a.insertAt(0, item(20)), ArrayResult_OutOfMemory);
    }
    ASSERT_EQ(a.size(), 5);
    EXPECT_EQ(a.capacity(), 10);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a.at(i), item(i));

    // Below a shrunk capacity a removal grows the storage back to 10 slots first; when that
    // fails no item may have moved.
    ASSERT_EQ(a.shrinkToFit(), ArrayResult_Ok);
    EXPECT_EQ(a.capacity(), 5);
    {
        MemFailGuard fail(0);
        void* out = nullptr;
        EXPECT_EQ(a.removeAt(1, &out), ArrayResult_OutOfMemory);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(a.shrinkToFit(), ArrayResult_Ok);  // the guard fired once; this one succeeds
    }
    ASSERT_EQ(a.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a.at(i), item(i));
    // With the guard gone the same removal succeeds, growing from 5 slots to 10 and closing the
    // gap to 0 2 3 4.
    EXPECT_EQ(a.removeAt(1, nullptr), ArrayResult_Ok);
    EXPECT_EQ(a.capacity(), 10);
    EXPECT_EQ(a.size(), 4);
    EXPECT_EQ(a.at(1), item(2));
    EXPECT_EQ(a.at(3), item(4));
}

TEST(PointerVector, IsAnObjectWithTheSameArray)
{
    PointerVector v;
    EXPECT_EQ(v.typeId(), TypeId_PointerVector);
    EXPECT_TRUE(v.isEmpty());
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(v.append(item(i)), ArrayResult_Ok);
    EXPECT_EQ(v.count(), 6);
    EXPECT_EQ(v.capacity(), 12);
    void* out = nullptr;
    EXPECT_EQ(v.removeAt(0, &out), ArrayResult_Ok);
    EXPECT_EQ(out, item(0));
    EXPECT_EQ(v.get(0, &out), ArrayResult_Ok);
    EXPECT_EQ(out, item(1));
    // Five items remain after the removal, so index 5 is just past the end.
    EXPECT_EQ(v.removeAt(5, &out), ArrayResult_BadIndex);
    EXPECT_EQ(v.remove(item(9)), ArrayResult_NotFound);
    v.clear();
    EXPECT_TRUE(v.isEmpty());
    EXPECT_EQ(v.capacity(), 12);
}

}  // namespace
