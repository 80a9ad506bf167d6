/*
 * Keeps the first value offered until take empties the slot; offers made in between are dropped.
 */
#include "core/base/ValueLatch.h"

ValueLatch::ValueLatch(int32_t id) : myPending(-1), myId(id), myValue(0) {}

ValueLatch::~ValueLatch() = default;

void ValueLatch::offer(int32_t value)
{
    if (myPending == -1)
        myPending = value;
}

int32_t ValueLatch::take()
{
    const int32_t value = myPending;
    myPending = -1;
    return value;
}
