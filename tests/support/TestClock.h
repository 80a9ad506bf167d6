// TestClock: a tick count and wall clock that stand still until a test moves them.
//
// Constructing one installs it as the engine's clock source; destroying it puts the standard
// clocks back. One at a time.
#pragma once

#include <cstdint>

class TestClock {
public:
    explicit TestClock(uint32_t tickCountMs = 0, uint32_t wallClockSeconds = 0);
    ~TestClock();

    uint32_t now() const { return myTickCount; }
    void set(uint32_t ms) { myTickCount = ms; }
    // Wraps like the platform counter.
    void advance(uint32_t ms) { myTickCount += ms; }
    void setWallClock(uint32_t seconds) { myWallClock = seconds; }

    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

private:
    static uint32_t readTickCount(void* self);
    static uint32_t readWallClock(void* self);

    uint32_t myTickCount;
    uint32_t myWallClock;
};
