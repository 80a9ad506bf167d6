// WinCEThreads: the thread calls of the platform-services seam over the substitute's threads
// (CreateThread, GetExitCodeThread, WaitForSingleObject, CloseHandle). The waits are bounded by
// the milliseconds given. WinCEPlatformServices adds the rest of the seam.
#pragma once

#include "core/seams/PlatformServices.h"

class WinCEThreads : public PlatformServices {
public:
    ~WinCEThreads() override;

    ThreadHandle createThread(ThreadEntry entry, void* argument) override;
    bool threadExitCode(ThreadHandle thread, uint32_t* code) override;
    bool waitForThread(ThreadHandle thread, uint32_t milliseconds) override;
    void closeThread(ThreadHandle thread) override;
};
