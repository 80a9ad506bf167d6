// PlatformServices: what the platform allows the game, and the way to end the program.
//
// Not a registered service: the host creates the one instance before the game root, publishes it
// through setPlatformServices for platformServices() to return, and deletes it in its teardown.
// Both capability flags are set by the platform's constructor and never change afterwards.
//
// Threads: the platform's thread creation, exit-code query, bounded wait and handle close. A
// handle is opaque and is closed exactly once by whoever created it; closing does not stop the
// thread. The base class has no threads: creation fails and the other calls answer false.
#pragma once

#include "core/base/Object.h"

#include <cstdint>

constexpr uint32_t TypeId_PlatformServices = 0x02D75845u;

// A thread's exit code while it runs.
constexpr uint32_t ThreadExitCode_StillActive = 259;
// Waits without a bound.
constexpr uint32_t ThreadWait_Infinite = 0xFFFFFFFFu;

using ThreadHandle = void*;
using ThreadEntry = uint32_t (*)(void* argument);

class PlatformServices : public Object {
public:
    PlatformServices();
    ~PlatformServices() override;

    // Asks the platform to end the application; returns at once, the current tick runs on.
    virtual void quit(int32_t code) = 0;

    // A new running thread, or null when it cannot be made.
    virtual ThreadHandle createThread(ThreadEntry entry, void* argument);
    // The exit code (ThreadExitCode_StillActive while it runs); false when it cannot be read.
    virtual bool threadExitCode(ThreadHandle thread, uint32_t* code);
    // True once the thread has ended; false when the time ran out or the wait failed.
    virtual bool waitForThread(ThreadHandle thread, uint32_t milliseconds);
    virtual void closeThread(ThreadHandle thread);

    bool allowsSound() const { return mySoundAllowed; }
    bool allowsVibration() const { return myVibrationAllowed; }

protected:
    bool mySoundAllowed;
    bool myVibrationAllowed;
};

// The process-wide platform-services object, null when none exists. Not owned.
PlatformServices* platformServices();
void setPlatformServices(PlatformServices* services);
