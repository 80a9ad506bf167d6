// Threads: each runs detached and signals its end through its kernel object.
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/ceapi/ceInternal.h"
#include "platform/ceapi/ceThread.h"

namespace {

// Runs a caller's function on a detached pthread and lets others wait for its end or read its
// result. CreateThread makes an object with one reference for the handle and one for the running
// thread. threadMain stores the result under the object's mutex, wakes the waiters and drops the
// thread's reference, so either side may finish first. Ids come from one shared counter, for
// threads made elsewhere too.
std::atomic<DWORD> gNextThreadId(1);
// 0 means that no id has been given yet, which is why the counter starts at 1.
thread_local DWORD tThreadId = 0;

class ThreadObject : public ceapi::KernelObject {
public:
    LPTHREAD_START_ROUTINE myFunction = nullptr;
    LPVOID myParameter = nullptr;
    DWORD myId = 0;
    std::mutex myMutex;
    std::condition_variable myEnded;
    bool myDone = false;
    // A function that itself returns 259 looks as if it were still running; myDone, which the
    // waits use, tells the two apart.
    DWORD myExitCode = STILL_ACTIVE;
};

void* threadMain(void* argument)
{
    ThreadObject* thread = static_cast<ThreadObject*>(argument);
    tThreadId = thread->myId;
    const DWORD code = thread->myFunction(thread->myParameter);
    {
        // Code and flag change together under the lock, so a woken waiter finds the final code.
        std::lock_guard<std::mutex> lock(thread->myMutex);
        thread->myExitCode = code;
        thread->myDone = true;
    }
    thread->myEnded.notify_all();
    thread->release();  // the thread's own reference
    return nullptr;
}

}  // namespace

HANDLE CreateThread(SECURITY_ATTRIBUTES* security, size_t stackSize, LPTHREAD_START_ROUTINE function, LPVOID parameter,
                    DWORD flags, LPDWORD threadId)
{
    (void)security;
    if (function == nullptr || flags != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (ceapi::faultHit(CeCall_CreateThread))
        return nullptr;
    ThreadObject* thread = new (std::nothrow) ThreadObject();
    if (thread == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    thread->myFunction = function;
    thread->myParameter = parameter;
    thread->myId = gNextThreadId.fetch_add(1);
    thread->retain();  // for the handle; the creation reference goes to the thread
    HANDLE handle = ceapi::addHandle(thread);
    if (handle == nullptr) {
        thread->release();
        return nullptr;
    }
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (stackSize > 0) {
        // Small requests are raised to 64 KiB; 0 keeps the pthread default.
        pthread_attr_setstacksize(&attributes, stackSize < 65536 ? 65536 : stackSize);
    }
    pthread_t id;
    const int result = pthread_create(&id, &attributes, threadMain, thread);
    pthread_attr_destroy(&attributes);
    if (result != 0) {
        // threadMain will not run, so the reference meant for it is dropped here, and closing the
        // handle gives up the other.
        thread->release();
        ceapi::closeHandle(handle);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (threadId != nullptr)
        *threadId = thread->myId;
    return handle;
}

BOOL GetExitCodeThread(HANDLE handle, LPDWORD exitCode)
{
    ceapi::Ref<ThreadObject> thread(ceapi::lookupHandleAs<ThreadObject>(handle));
    if (!thread)
        return FALSE;
    if (exitCode == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (ceapi::faultHit(CeCall_GetExitCodeThread))
        return FALSE;
    std::lock_guard<std::mutex> lock(thread->myMutex);
    *exitCode = thread->myExitCode;
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    // The reference held here keeps the object alive if the handle is closed during the wait.
    ceapi::Ref<ThreadObject> thread(ceapi::lookupHandleAs<ThreadObject>(handle));
    if (!thread)
        return WAIT_FAILED;
    std::unique_lock<std::mutex> lock(thread->myMutex);
    if (milliseconds == INFINITE) {
        thread->myEnded.wait(lock, [&] { return thread->myDone; });
        return WAIT_OBJECT_0;
    }
    // With 0 milliseconds this just polls myDone.
    return thread->myEnded.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return thread->myDone; })
               ? WAIT_OBJECT_0
               : WAIT_TIMEOUT;
}

DWORD GetCurrentThreadId()
{
    // A thread not started by CreateThread gets its id on its first call and keeps it.
    if (tThreadId == 0)
        tThreadId = gNextThreadId.fetch_add(1);
    return tThreadId;
}
