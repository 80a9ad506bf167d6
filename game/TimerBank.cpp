/*
 * Counts two independent timers down by the elapsed milliseconds passed to tick; start arms a
 * timer, and tick disarms it on expiry unless it has a period.
 */
#include "game/TimerBank.h"

TimerBank::TimerBank() : myActive{0, 0}, myCount{0, 0}, myPeriod{0, 0} {}

void TimerBank::start(int32_t timer, int32_t ms)
{
    if (!valid(timer)) {
        return;
    }
    // A period set earlier still applies: startRepeating(0, 100) and then start(0, 500) expires
    // after 500 ms and every 100 ms from there.
    myCount[timer] = ms;
    myActive[timer] = 1;
}

void TimerBank::startRepeating(int32_t timer, int32_t ms)
{
    if (!valid(timer)) {
        return;
    }
    start(timer, ms);
    myPeriod[timer] = ms;
}

bool TimerBank::isActive(int32_t timer) const { return valid(timer) && myActive[timer] != 0; }

bool TimerBank::tick(int32_t timer, int32_t elapsedMs)
{
    if (!isActive(timer)) {
        return false;
    }
    // Wrapping arithmetic: an absurd elapsed value must not be undefined behaviour.
    myCount[timer] = static_cast<int32_t>(static_cast<uint32_t>(myCount[timer]) - static_cast<uint32_t>(elapsedMs));
    if (myCount[timer] >= 1) {
        return false;
    }
    // The period is added to the overshoot, so lateness does not pile up: count 30, period 100 and
    // a tick of 50 give -20, then 80.
    if (myPeriod[timer] < 1) {
        myActive[timer] = 0;
    } else {
        myCount[timer] =
            static_cast<int32_t>(static_cast<uint32_t>(myCount[timer]) + static_cast<uint32_t>(myPeriod[timer]));
    }
    return true;
}

int32_t TimerBank::count(int32_t timer) const { return valid(timer) ? myCount[timer] : 0; }

int32_t TimerBank::period(int32_t timer) const { return valid(timer) ? myPeriod[timer] : 0; }
