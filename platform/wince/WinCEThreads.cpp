/*
 * Maps the seam's thread calls onto the system's; a handle from createThread belongs to the caller
 * and stays open until closeThread, even after the thread has ended.
 */
#include "platform/wince/WinCEThreads.h"

#include "platform/ceapi/ceThread.h"

WinCEThreads::~WinCEThreads() = default;

ThreadHandle WinCEThreads::createThread(ThreadEntry entry, void* argument)
{
    if (entry == nullptr) {
        return nullptr;
    }
    return CreateThread(nullptr, 0, entry, argument, 0, nullptr);
}

bool WinCEThreads::threadExitCode(ThreadHandle thread, uint32_t* code)
{
    DWORD value = 0;
    // A thread still running also succeeds here, with the code STILL_ACTIVE.
    if (code == nullptr || GetExitCodeThread(thread, &value) == FALSE) {
        return false;
    }
    *code = value;
    return true;
}

bool WinCEThreads::waitForThread(ThreadHandle thread, uint32_t milliseconds)
{
    // A timeout and a failed wait both give false.
    return WaitForSingleObject(thread, milliseconds) == WAIT_OBJECT_0;
}

void WinCEThreads::closeThread(ThreadHandle thread)
{
    if (thread != nullptr) {
        CloseHandle(thread);
    }
}
