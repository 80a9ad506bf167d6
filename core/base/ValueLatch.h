// ValueLatch: holds at most one pending value until someone takes it, plus a plain value.
//
// A pending value is never replaced: offers made while one is pending are dropped. -1 means that
// nothing is pending, so -1 cannot itself be latched. The id is fixed at construction (the level
// gives each trap's latch the trap's index).
#pragma once

#include <cstdint>

class ValueLatch {
public:
    explicit ValueLatch(int32_t id);
    ~ValueLatch();

    void offer(int32_t value);
    int32_t take();  // the pending value, then none; -1 when none was pending
    int32_t pending() const { return myPending; }
    int32_t id() const { return myId; }
    void setValue(int32_t value) { myValue = value; }
    int32_t value() const { return myValue; }

private:
    int32_t myPending;
    int32_t myId;
    int32_t myValue;
};
