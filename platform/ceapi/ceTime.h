// Time: the millisecond tick count, the system and local date and time, their 100 ns form, and
// Sleep. Under the headless backend the tick count and the date come from a clock that only the
// test moves (ceHeadless.h); under SDL they are the machine's monotonic and wall clocks.
#pragma once

#include "platform/ceapi/ceTypes.h"

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

// 100-nanosecond units since 1601-01-01, split in two 32-bit halves.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

DWORD GetTickCount();
void GetSystemTime(SYSTEMTIME* out);
void GetLocalTime(SYSTEMTIME* out);
// FALSE with ERROR_INVALID_PARAMETER for a date that does not exist (month 13, 30 February...).
BOOL SystemTimeToFileTime(const SYSTEMTIME* in, FILETIME* out);
// Headless: yields the processor without moving the test clock.
void Sleep(DWORD milliseconds);
