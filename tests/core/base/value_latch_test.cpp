/*
 * Checks a latch that holds one offered value until it is taken: offers made meanwhile are
 * dropped, and -1 means nothing is pending.
 */
#include <gtest/gtest.h>

#include "core/base/ValueLatch.h"

namespace {

TEST(ValueLatchTest, APendingValueIsNeverReplaced)
{
    ValueLatch latch(4);
    EXPECT_EQ(latch.id(), 4);
    EXPECT_EQ(latch.pending(), -1);
    EXPECT_EQ(latch.value(), 0);
    latch.offer(3);
    latch.offer(5);
    EXPECT_EQ(latch.pending(), 3);
    EXPECT_EQ(latch.take(), 3);
    EXPECT_EQ(latch.take(), -1);
    latch.offer(5);
    EXPECT_EQ(latch.take(), 5);
    latch.setValue(9);
    EXPECT_EQ(latch.value(), 9);
}

}  // namespace
