// The direct display and key access (gx) and the Windows Mobile shell calls the program makes:
// its one initialisation call and vibration. The substitute keeps their state so tests can see
// it (ceGxState); the display itself is drawn through DirectDraw.
#pragma once

#include "platform/ceapi/ceWindow.h"

enum : DWORD {
    GX_FULLSCREEN = 0x01,
};

// Non-zero on success. Opening twice fails until closed.
int GXOpenDisplay(HWND window, DWORD flags);
int GXCloseDisplay();
int GXOpenInput();
int GXCloseInput();
// Non-zero when gx was open; suspend and resume nest like the real calls do not: each simply
// sets the suspended state.
int GXSuspend();
int GXResume();

BOOL SHInitExtraControls();

struct VIBRATENOTE {
    BYTE bAmplitude;
    BYTE bReserved;
    WORD wDuration;
};
// S_OK (0) on success; a failure is a negative value.
HRESULT Vibrate(DWORD noteCount, const VIBRATENOTE* notes, BOOL repeat, DWORD timeout);
HRESULT VibrateStop();

struct CeGxState {
    bool myDisplayOpen = false;
    bool myInputOpen = false;
    bool mySuspended = false;
    HWND myWindow = nullptr;
    DWORD myFlags = 0;
    int32_t myShellInits = 0;
    bool myVibrating = false;
    int32_t myVibrations = 0;  // Vibrate calls that succeeded
};
CeGxState ceGxState();
