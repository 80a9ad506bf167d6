// Threads over pthreads. A thread's handle reports STILL_ACTIVE (259) as its exit code while the
// thread runs, then the value its function returned. Closing the handle does not stop the
// thread; the thread's object lives until it has ended and every handle is closed.
#pragma once

#include "platform/ceapi/ceTypes.h"

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID parameter);

enum : DWORD {
    STILL_ACTIVE = 259,
    INFINITE = 0xFFFFFFFFu,
    WAIT_OBJECT_0 = 0,
    WAIT_TIMEOUT = 258,
    WAIT_FAILED = 0xFFFFFFFFu,
};

struct SECURITY_ATTRIBUTES;

// Null on failure. Only creation flags 0 are supported (others: ERROR_INVALID_PARAMETER).
HANDLE CreateThread(SECURITY_ATTRIBUTES* security, size_t stackSize, LPTHREAD_START_ROUTINE function, LPVOID parameter,
                    DWORD flags, LPDWORD threadId);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// Waits for a thread to end, in real time (also under the headless backend).
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
DWORD GetCurrentThreadId();
