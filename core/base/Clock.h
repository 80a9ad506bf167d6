// Clock: the engine's two clocks, the millisecond tick count (frame timing) and the wall clock in
// seconds since 1970 (only to seed random numbers).
//
// Core knows no platform: by default both come from the C++ standard clocks; the platform layer
// (or a test, with a clock it advances) installs its own with setClockSource.
#pragma once

#include <cstdint>

struct ClockSource {
    uint32_t (*tickCount)(void* userData);  // milliseconds, wrapping
    uint32_t (*secondsSince1970)(void* userData);
    void* userData;
};

// Null, or a source with a null function, restores the standard clocks for that function.
void setClockSource(const ClockSource* source);

uint32_t systemTickCount();
uint32_t secondsSince1970();
