/*
 * Appends posted events to a fixed array and hands out copies by index; reading removes nothing,
 * so the events stay until clear resets the count.
 */
#include "platform/wince/EventQueue.h"

void QueuedEvent::clear()
{
    myId = 0;
    myA = 0;
    myB = 0;
}

EventQueue::EventQueue() : myCount(0) {}

EventQueue::~EventQueue() = default;

void EventQueue::post(uint32_t id, int32_t a, int32_t b) { push(QueuedEvent(id, a, b)); }

void EventQueue::push(const QueuedEvent& event)
{
    if (myCount >= Capacity) {
        return;
    }
    mySlots[myCount] = event;
    ++myCount;
}

void EventQueue::at(int32_t index, QueuedEvent& out) const
{
    out.clear();
    if (index >= 0 && index < myCount) {
        out = mySlots[index];
    }
}
