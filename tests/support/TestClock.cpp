/*
 * Answers the engine's clock reads from two plain fields; the static callbacks get the instance
 * back as self, so it must stay alive while installed.
 */
#include "tests/support/TestClock.h"

#include "core/base/Clock.h"

TestClock::TestClock(uint32_t tickCountMs, uint32_t wallClockSeconds)
    : myTickCount(tickCountMs), myWallClock(wallClockSeconds)
{
    const ClockSource source = {readTickCount, readWallClock, this};
    setClockSource(&source);
}

TestClock::~TestClock() { setClockSource(nullptr); }

uint32_t TestClock::readTickCount(void* self) { return static_cast<TestClock*>(self)->myTickCount; }

uint32_t TestClock::readWallClock(void* self) { return static_cast<TestClock*>(self)->myWallClock; }
