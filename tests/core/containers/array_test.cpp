/*
 * Checks that Array owns its elements: copies are deep, resize throws the old contents away and
 * starts from cleared elements, and a failed allocation leaves an empty array with a null data
 * pointer and not the previous contents. The element type may itself own memory, as with strings
 * and nested arrays.
 */
#include "core/containers/Array.h"
#include "core/base/Memory.h"
#include "core/resources/ValueString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Array, ResizeDiscardsTheContents)
{
    ByteArray a(2);
    *a.at(0) = 7;
    *a.at(1) = 8;
    a.resize(3);
    ASSERT_EQ(a.length(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(*a.at(i), 0);
    a.resize(0);
    EXPECT_EQ(a.length(), 0);
    EXPECT_EQ(a.data(), nullptr);
    // A negative length is taken as empty.
    EXPECT_EQ(IntArray(-1).length(), 0);
    EXPECT_EQ(IntArray(-1).data(), nullptr);
    Array<int16_t> h(4);
    EXPECT_EQ(h.size(), 4);
    EXPECT_EQ(*h.at(3), 0);
}

TEST(Array, CopiesAreDeep)
{
    IntArray a(3);
    for (int32_t i = 0; i < 3; ++i)
        *a.at(i) = 10 * i;
    IntArray b(a);
    *b.at(1) = 99;
    EXPECT_EQ(*a.at(1), 10);
    IntArray c;
    c.assign(b);
    ASSERT_EQ(c.length(), 3);
    EXPECT_EQ(*c.at(1), 99);
    // Freeing the target first would destroy the source here, so self-assignment needs its own
    // care.
    c.assign(c);  // to itself: unchanged
    ASSERT_EQ(c.length(), 3);
    EXPECT_EQ(*c.at(2), 20);
    c.assign(IntArray());
    EXPECT_EQ(c.length(), 0);
    b = a;
    EXPECT_EQ(*b.at(1), 10);
}

TEST(Array, ObjectElements)
{
    Array<ValueString> lines;
    lines.resize(2);
    EXPECT_EQ(lines.at(0)->chars(), nullptr);  // constructed empty
    lines.at(0)->assignWide(u"one");
    lines.at(1)->assignWide(u"two");
    Array<ValueString> copy(lines);
    copy.at(0)->appendWide(u"!");
    EXPECT_EQ(std::u16string(lines.at(0)->chars()), u"one");
    EXPECT_EQ(std::u16string(copy.at(0)->chars()), u"one!");
    lines.assign(copy);
    EXPECT_EQ(std::u16string(lines.at(0)->chars()), u"one!");

    Array<IntArray> table;
    table.resize(3);
    table.at(2)->resize(5);
    *table.at(2)->at(4) = 6;
    EXPECT_EQ(table.at(0)->length(), 0);
    table.resize(1);  // every inner array goes with the old contents
    EXPECT_EQ(table.at(0)->length(), 0);
}

TEST(Array, AllocationFailureLeavesItEmpty)
{
    IntArray a(4);
    {
        MemFailGuard fail(0);
        a.resize(8);
        EXPECT_TRUE(fail.fired());
    }
    EXPECT_EQ(a.length(), 0);
    EXPECT_EQ(a.data(), nullptr);
    // A byte size that does not fit in 32 bits is refused without asking for memory.
    IntArray tooBig(0x40000000);
    // 0x40000000 elements of 4 bytes make 2^32, which would wrap to 0 in 32 bits.
    EXPECT_EQ(tooBig.length(), 0);
    Array<ValueString> lines(3);
    {
        MemFailGuard fail(0);
        // The guard is armed after the source exists, so the copy's storage is the first
        // allocation to fail.
        Array<ValueString> copy(lines);
        EXPECT_EQ(copy.size(), 0);
    }
}

}  // namespace
