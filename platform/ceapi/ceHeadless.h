// Test controls of the headless backend: the clock that GetTickCount and the date read, moved
// only by the test. (Window, input, frame and sound controls join this header as they exist.)
#pragma once

#include "platform/ceapi/ceTypes.h"

// Sets the tick count; it starts at 0 after ceInitialize.
void ceHeadlessSetTicks(DWORD ticks);
// Moves the tick count (and the date) forward.
void ceHeadlessAdvance(DWORD milliseconds);
// The date at tick 0, in milliseconds since 1970-01-01 UTC; GetLocalTime equals GetSystemTime
// under the headless backend, so results do not depend on the machine's time zone.
void ceHeadlessSetWallClock(int64_t unixMilliseconds);
