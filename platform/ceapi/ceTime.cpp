// Tick count and dates from the machine's clocks, or from the test clock when headless.
#include <errno.h>
#include <sched.h>
#include <sys/prctl.h>
#include <time.h>

#include <mutex>

#include "platform/ceapi/ceHeadless.h"
#include "platform/ceapi/ceInternal.h"
#include "platform/ceapi/ceTime.h"

namespace {

// Serves ticks, dates and sleeps from one of two sources, chosen by isHeadless at each call. The
// test clock is three atomics: a 32-bit tick count, a 64-bit elapsed time and a wall base, where
// the date is base plus elapsed. ceHeadlessAdvance moves ticks and elapsed together and then
// passes the step to gClockHook, through which the wave mixer plays. Dates run from
// wallMilliseconds through fillTime into SYSTEMTIME, and SystemTimeToFileTime turns that into 100
// ns units without reading a clock.
constexpr int64_t kDefaultWallClock = 946684800000LL;  // 2000-01-01 00:00:00 UTC

std::atomic<uint32_t> gTicks(0);
std::atomic<int64_t> gElapsed(0);
std::atomic<int64_t> gWallBase(kDefaultWallClock);

void resetClock()
{
    gTicks.store(0);
    gElapsed.store(0);
    gWallBase.store(kDefaultWallClock);
}
ceapi::ShutdownHook gHook(resetClock);

void fillSystemTime(const struct tm& parts, int64_t milliseconds, SYSTEMTIME* out)
{
    out->wYear = static_cast<WORD>(parts.tm_year + 1900);
    out->wMonth = static_cast<WORD>(parts.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(parts.tm_wday);
    out->wDay = static_cast<WORD>(parts.tm_mday);
    out->wHour = static_cast<WORD>(parts.tm_hour);
    out->wMinute = static_cast<WORD>(parts.tm_min);
    out->wSecond = static_cast<WORD>(parts.tm_sec);
    out->wMilliseconds = static_cast<WORD>(milliseconds);
}

int64_t wallMilliseconds()
{
    if (ceapi::isHeadless())
        return ceapi::headlessWallMilliseconds();
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void fillTime(bool local, SYSTEMTIME* out)
{
    if (out == nullptr)
        return;
    const int64_t ms = wallMilliseconds();
    int64_t seconds = ms / 1000;
    int64_t rest = ms % 1000;
    // Division rounds toward zero, so times before 1970 need a borrow: -1 ms gives second 0 and
    // rest -1, corrected to second -1 and rest 999, which is 23:59:59.999 on 1969-12-31.
    if (rest < 0) {
        rest += 1000;
        --seconds;
    }
    const time_t t = static_cast<time_t>(seconds);
    struct tm parts {};
    // Headless local time is UTC, so test results do not depend on the machine's time zone.
    if (local && !ceapi::isHeadless()) {
        localtime_r(&t, &parts);
    } else {
        gmtime_r(&t, &parts);
    }
    fillSystemTime(parts, rest, out);
}

bool isLeap(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Days from 1601-01-01 to the given date (proleptic Gregorian).
int64_t daysSince1601(int64_t year, int64_t month, int64_t day)
{
    static const int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int64_t y = year - 1601;
    // 1601 opens a 400-year leap cycle, so these divisions count the leap days of the full years
    // before. For 1970-01-01, y is 369: 134685 + 92 - 3 + 0 = 134774 days.
    int64_t days = y * 365 + y / 4 - y / 100 + y / 400;
    // The leap day of the year itself counts from March on: 1 March 2000 adds 59 + 1.
    days += kBefore[month - 1] + (month > 2 && isLeap(year) ? 1 : 0);
    return days + day - 1;
}

}  // namespace

namespace ceapi {

uint32_t headlessTicks() { return gTicks.load(std::memory_order_acquire); }

int64_t headlessWallMilliseconds()
{
    return gWallBase.load(std::memory_order_acquire) + gElapsed.load(std::memory_order_acquire);
}

}  // namespace ceapi

// Moves the tick count alone; the date stays, and the clock hook is not called.
void ceHeadlessSetTicks(DWORD ticks) { gTicks.store(ticks, std::memory_order_release); }

void ceHeadlessAdvance(DWORD milliseconds)
{
    // The tick count wraps at 32 bits, while the elapsed time beside it does not.
    gTicks.fetch_add(milliseconds, std::memory_order_acq_rel);
    gElapsed.fetch_add(milliseconds, std::memory_order_acq_rel);
    if (ceapi::gClockHook != nullptr)
        ceapi::gClockHook(milliseconds);
}

void ceHeadlessSetWallClock(int64_t unixMilliseconds)
{
    // Elapsed time is taken off because reading adds it again: with 5000 ms elapsed, setting
    // 1000000 stores 995000.
    gWallBase.store(unixMilliseconds - gElapsed.load(), std::memory_order_release);
}

namespace ceapi {

int64_t monotonicMicroseconds()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void sleepUntilMicroseconds(int64_t at)
{
    // The kernel may defer a sleeper's wake by its timer slack, 50 us by default: this thread's
    // timers are asked to be exact instead.
    static thread_local bool exact = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
    (void)exact;
    struct timespec until;
    until.tv_sec = static_cast<time_t>(at / 1000000);
    until.tv_nsec = static_cast<long>(at % 1000000) * 1000;
    // The deadline is absolute, so a restart after a signal does not lengthen the sleep. It must
    // be on the clock that monotonicMicroseconds reads. The error comes as the return value, not
    // in errno.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {}
}

}  // namespace ceapi

DWORD GetTickCount()
{
    if (ceapi::isHeadless())
        return ceapi::headlessTicks();
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    // Wraps after 2^32 ms, about 49.7 days; unsigned differences between two counts stay right
    // across one wrap.
    return static_cast<DWORD>(ms);
}

void GetSystemTime(SYSTEMTIME* out) { fillTime(false, out); }
void GetLocalTime(SYSTEMTIME* out) { fillTime(true, out); }

BOOL SystemTimeToFileTime(const SYSTEMTIME* in, FILETIME* out)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be in range before it indexes kDays below. wDayOfWeek is not looked at.
    if (in == nullptr || out == nullptr || in->wYear < 1601 || in->wYear > 30827 || in->wMonth < 1 || in->wMonth > 12 ||
        in->wDay < 1 || in->wHour > 23 || in->wMinute > 59 || in->wSecond > 59 || in->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (ceapi::faultHit(CeCall_SystemTimeToFileTime))
        return FALSE;
    const int monthDays = kDays[in->wMonth - 1] + (in->wMonth == 2 && isLeap(in->wYear) ? 1 : 0);
    // The upper limit of the day needs month and year: 29 February passes for 2000 and fails for
    // 1900.
    if (in->wDay > monthDays) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int64_t days = daysSince1601(in->wYear, in->wMonth, in->wDay);
    const int64_t ms = ((days * 24 + in->wHour) * 60 + in->wMinute) * 60000 + in->wSecond * 1000 + in->wMilliseconds;
    // 1970-01-01 00:00 is 11644473600000 ms, so 116444736000000000 units: high half 0x019DB1DE,
    // low half 0xD53E8000.
    const uint64_t units = static_cast<uint64_t>(ms) * 10000u;
    out->dwLowDateTime = static_cast<DWORD>(units);
    out->dwHighDateTime = static_cast<DWORD>(units >> 32);
    return TRUE;
}

void Sleep(DWORD milliseconds)
{
    // Headless: time belongs to the test, so only give other threads a chance to run.
    if (ceapi::isHeadless())
        milliseconds = milliseconds > 0 ? 1 : 0;
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    struct timespec wait;
    wait.tv_sec = milliseconds / 1000;
    wait.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    // An interrupted nanosleep writes the time left back into wait, so the loop sleeps just the
    // remainder.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {}
}
