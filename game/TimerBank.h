// TimerBank: the front end's two millisecond countdowns (0: image popups, 1: the splash sequence).
//
// A timer with period 0 is one-shot; otherwise an expiry reloads the count by the period once,
// so a count still below 1 expires again at the next tick. Timer numbers other than 0 and 1 are
// ignored (tick answers false).
#pragma once

#include <cstdint>

constexpr int32_t TimerBankSize = 2;

class TimerBank {
public:
    TimerBank();

    // count = ms, running; the period is kept.
    void start(int32_t timer, int32_t ms);
    // start, then period = ms.
    void startRepeating(int32_t timer, int32_t ms);
    bool isActive(int32_t timer) const;
    // True when the timer expired in this call.
    bool tick(int32_t timer, int32_t elapsedMs);

    int32_t count(int32_t timer) const;
    int32_t period(int32_t timer) const;

private:
    static bool valid(int32_t timer) { return timer >= 0 && timer < TimerBankSize; }

    uint8_t myActive[TimerBankSize];
    int32_t myCount[TimerBankSize];
    int32_t myPeriod[TimerBankSize];
};
