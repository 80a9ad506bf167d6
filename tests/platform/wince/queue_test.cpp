// The platform event queue: capacity of 19, order, clearing, and reads outside the held events.
#include "platform/wince/EventQueue.h"

#include <gtest/gtest.h>

namespace {

// Reads one event through at() and compares all three fields, naming the index on failure because
// callers loop over many slots.
void expectEvent(const EventQueue& queue, int32_t index, uint32_t id, int32_t a, int32_t b)
{
    // Starts from values no test expects, so an at() that returned without writing its output
    // would fail even where zeros are expected.
    QueuedEvent event(0xDEADu, -1, -1);
    queue.at(index, event);
    EXPECT_EQ(event.myId, id) << "index " << index;
    EXPECT_EQ(event.myA, a) << "index " << index;
    EXPECT_EQ(event.myB, b) << "index " << index;
}

TEST(EventQueue, HoldsNineteenInOrderAndDropsTheTwentieth)
{
    EventQueue queue;
    EXPECT_EQ(queue.count(), 0);
    // Each slot gets its own triple, slot 3 holding 0x1003, 3, -3, so a shifted or reordered read
    // shows up.
    for (int32_t i = 0; i < 19; ++i) {
        queue.post(0x1000u + static_cast<uint32_t>(i), i, -i);
    }
    EXPECT_EQ(queue.count(), 19);
    queue.post(0x2000u, 99, 99);  // dropped
    // A full queue has to refuse push() just as it refuses post().
    queue.push(QueuedEvent(0x3000u, 1, 2));
    EXPECT_EQ(queue.count(), 19);
    for (int32_t i = 0; i < 19; ++i) {
        expectEvent(queue, i, 0x1000u + static_cast<uint32_t>(i), i, -i);
    }
    // The twentieth slot never took the dropped event.
    expectEvent(queue, 19, 0, 0, 0);
}

TEST(EventQueue, ClearStartsAgainAtSlotZero)
{
    EventQueue queue;
    // Filled to capacity, so the post after clear() would be dropped if the count were not reset.
    for (int32_t i = 0; i < 19; ++i) {
        queue.post(7, i, i);
    }
    queue.clear();
    EXPECT_EQ(queue.count(), 0);
    expectEvent(queue, 0, 0, 0, 0);  // stale slots are not readable
    queue.post(0xABCDu, -5, 0x7FFFFFFF);
    EXPECT_EQ(queue.count(), 1);
    expectEvent(queue, 0, 0xABCDu, -5, 0x7FFFFFFF);
}

TEST(EventQueue, ReadsOutsideTheHeldEventsYieldTheZeroTriple)
{
    EventQueue queue;
    queue.post(1, 2, 3);
    queue.post(4, 5, 6);
    // With two events held, 2 is the first index past the end.
    for (int32_t index : {2, 3, 19, 20, 1000, -1, -20, INT32_MIN}) {
        expectEvent(queue, index, 0, 0, 0);
    }
    expectEvent(queue, 1, 4, 5, 6);
}

TEST(QueuedEvent, ConstructsAndClearsToZero)
{
    QueuedEvent event;
    EXPECT_EQ(event.myId, 0u);
    EXPECT_EQ(event.myA, 0);
    EXPECT_EQ(event.myB, 0);
    // Nonzero fields first, so clear() has something to erase.
    event = QueuedEvent(9, 8, 7);
    event.clear();
    EXPECT_EQ(event.myId, 0u);
    EXPECT_EQ(event.myA, 0);
    EXPECT_EQ(event.myB, 0);
}

}  // namespace
