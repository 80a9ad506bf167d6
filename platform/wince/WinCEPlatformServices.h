// WinCEPlatformServices: the platform-services object of Windows CE.
//
// Sound and vibration are both allowed. quit posts the quit message through the live host and
// returns at once: the pump that called it finishes its events and its tick, and the message loop
// ends when it reads the quit message. Threads are the substitute's (WinCEThreads). It owns
// nothing.
#pragma once

#include "platform/wince/WinCEThreads.h"

class WinCEPlatformServices : public WinCEThreads {
public:
    WinCEPlatformServices();
    ~WinCEPlatformServices() override;

    // The code is not passed on: the loop always ends with exit code 0.
    void quit(int32_t code) override;
};

// Null when memory runs out.
PlatformServices* createPlatformServices();
