// EventQueue: the platform events waiting for the host's next pump.
//
// A QueuedEvent is the triple {event id, a, b} that the window procedure and the host post. The
// queue has 20 slots but holds at most 19 events: a post while 19 are held is dropped without
// trace. Slots 0 to count - 1 hold the events oldest first; clear only resets the count. at()
// zeroes its out record first, so any index outside 0 to count - 1 yields {0, 0, 0}.
// Only the main thread touches the queue; there is no lock.
#pragma once

#include <cstdint>

struct QueuedEvent {
    uint32_t myId = 0;
    int32_t myA = 0;
    int32_t myB = 0;

    QueuedEvent() = default;
    QueuedEvent(uint32_t id, int32_t a, int32_t b) : myId(id), myA(a), myB(b) {}
    void clear();
};

class EventQueue {
public:
    static constexpr int32_t SlotCount = 20;
    static constexpr int32_t Capacity = SlotCount - 1;

    EventQueue();
    virtual ~EventQueue();

    void post(uint32_t id, int32_t a, int32_t b);
    void push(const QueuedEvent& event);
    int32_t count() const { return myCount; }
    void at(int32_t index, QueuedEvent& out) const;
    void clear() { myCount = 0; }

private:
    QueuedEvent mySlots[SlotCount];
    int32_t myCount;
};
