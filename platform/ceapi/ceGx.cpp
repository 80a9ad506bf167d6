// gx and shell state: nothing to drive on Linux beyond keeping what was asked.
#include <mutex>

#include "platform/ceapi/ceGx.h"
#include "platform/ceapi/ceInternal.h"

namespace {

// Keeps a record of display, input, suspend, shell and vibration calls in one CeGxState, without
// driving a device. The calls that change it consult their fault switch before taking gMutex, so
// an injected failure leaves the record as it was. ceGxState hands out a copy, and a shutdown hook
// sets the record back to its defaults.
std::mutex gMutex;
CeGxState gState;

void resetGx()
{
    std::lock_guard<std::mutex> lock(gMutex);
    gState = CeGxState();
}
// Stands after gMutex and gState because objects in one source file are constructed in order, so
// both exist before the hook can be run.
ceapi::ShutdownHook gHook(resetGx);

// The top bit is set, so as a signed HRESULT the value is negative, which is how callers recognise
// failure.
constexpr HRESULT kFail = static_cast<HRESULT>(0x80004005u);

}  // namespace

int GXOpenDisplay(HWND window, DWORD flags)
{
    if (ceapi::faultHit(CeCall_GXOpenDisplay))
        return 0;
    std::lock_guard<std::mutex> lock(gMutex);
    // A second open or a null window fails without touching the stored window and flags.
    if (gState.myDisplayOpen || window == nullptr)
        return 0;
    gState.myDisplayOpen = true;
    gState.myWindow = window;
    gState.myFlags = flags;
    return 1;
}

int GXCloseDisplay()
{
    if (ceapi::faultHit(CeCall_GXCloseDisplay))
        return 0;
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gState.myDisplayOpen)
        return 0;
    gState.myDisplayOpen = false;
    gState.myWindow = nullptr;
    return 1;
}

int GXOpenInput()
{
    if (ceapi::faultHit(CeCall_GXOpenInput))
        return 0;
    std::lock_guard<std::mutex> lock(gMutex);
    if (gState.myInputOpen)
        return 0;
    gState.myInputOpen = true;
    return 1;
}

int GXCloseInput()
{
    if (ceapi::faultHit(CeCall_GXCloseInput))
        return 0;
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gState.myInputOpen)
        return 0;
    gState.myInputOpen = false;
    return 1;
}

int GXSuspend()
{
    if (ceapi::faultHit(CeCall_GXSuspend))
        return 0;
    std::lock_guard<std::mutex> lock(gMutex);
    // Either the display or the input being open is enough; with neither there is nothing to
    // suspend.
    if (!gState.myDisplayOpen && !gState.myInputOpen)
        return 0;
    gState.mySuspended = true;
    return 1;
}

int GXResume()
{
    if (ceapi::faultHit(CeCall_GXResume))
        return 0;
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gState.myDisplayOpen && !gState.myInputOpen)
        return 0;
    gState.mySuspended = false;
    return 1;
}

BOOL SHInitExtraControls()
{
    if (ceapi::faultHit(CeCall_SHInitExtraControls))
        return FALSE;
    std::lock_guard<std::mutex> lock(gMutex);
    ++gState.myShellInits;
    return TRUE;
}

HRESULT Vibrate(DWORD noteCount, const VIBRATENOTE* notes, BOOL repeat, DWORD timeout)
{
    (void)repeat;
    (void)timeout;
    // A null pointer is accepted when there are no notes to read.
    if (noteCount > 0 && notes == nullptr)
        return kFail;
    if (ceapi::faultHit(CeCall_Vibrate))
        return kFail;
    std::lock_guard<std::mutex> lock(gMutex);
    gState.myVibrating = true;
    ++gState.myVibrations;
    return 0;
}

HRESULT VibrateStop()
{
    if (ceapi::faultHit(CeCall_VibrateStop))
        return kFail;
    std::lock_guard<std::mutex> lock(gMutex);
    // Stopping succeeds even when nothing vibrates, and myVibrations keeps its count.
    gState.myVibrating = false;
    return 0;
}

CeGxState ceGxState()
{
    // Copied under the lock, so the fields belong to one moment and later calls do not change the
    // caller's copy.
    std::lock_guard<std::mutex> lock(gMutex);
    return gState;
}
