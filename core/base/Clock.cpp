/*
 * Sends both clock reads through one global source record. Its functions are never null, because
 * setClockSource fills each gap with the standard one, so the readers call them unchecked.
 */
#include "core/base/Clock.h"

#include <chrono>

namespace {

// Keeps the low 32 bits of the milliseconds, so the count wraps after about 49.7 days.
uint32_t standardTickCount(void*)
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

uint32_t standardSeconds(void*)
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

ClockSource gClock = {standardTickCount, standardSeconds, nullptr};

}  // namespace

void setClockSource(const ClockSource* source)
{
    gClock.tickCount = source && source->tickCount ? source->tickCount : standardTickCount;
    gClock.secondsSince1970 = source && source->secondsSince1970 ? source->secondsSince1970 : standardSeconds;
    gClock.userData = source ? source->userData : nullptr;
}

uint32_t systemTickCount() { return gClock.tickCount(gClock.userData); }

uint32_t secondsSince1970() { return gClock.secondsSince1970(gClock.userData); }
