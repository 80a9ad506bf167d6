// WinCEPlatformServices: the platform-services object of Windows CE.
//
// Sound and vibration are both allowed. quit posts the quit message through the live host and
// returns at once: the pump that called it finishes its events and its tick, and the message loop
// ends when it reads the quit message. Threads are the substitute's (CreateThread and its
// companions); the wait is bounded by the given milliseconds. It owns nothing.
#pragma once

#include "core/PlatformServices.h"

class WinCEPlatformServices : public PlatformServices {
public:
    WinCEPlatformServices();
    ~WinCEPlatformServices() override;

    // The code is not passed on: the loop always ends with exit code 0.
    void quit(int32_t code) override;

    ThreadHandle createThread(ThreadEntry entry, void* argument) override;
    bool threadExitCode(ThreadHandle thread, uint32_t* code) override;
    bool waitForThread(ThreadHandle thread, uint32_t milliseconds) override;
    void closeThread(ThreadHandle thread) override;
};

// Null when memory runs out.
PlatformServices* createPlatformServices();
