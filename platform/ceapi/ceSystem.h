// Start-up of the substitute: which backend runs (a real SDL2 window or the headless one used by
// tests), the screen size and the window's scale. ceInitialize may be called once before any other
// call; otherwise the first call initialises from the environment (QUORVEL_BACKEND, default
// headless for library users; QUORVEL_SCREEN=WxH, default 480x640; QUORVEL_SCALE=N, default the
// largest that fits the desktop).
// ceShutdown returns everything to the uninitialised state (tests call it between cases).
#pragma once

#include <string>

#include "platform/ceapi/ceTypes.h"

enum CeBackend : int32_t {
    CeBackend_Headless = 0,
    CeBackend_Sdl = 1,
};

struct CeConfig {
    CeBackend myBackend = CeBackend_Headless;
    int32_t myScreenWidth = 480;
    int32_t myScreenHeight = 640;
    // SDL window: integer magnification of the screen; 0: the largest that fits the desktop. A
    // scale that does not fit is lowered to one that does.
    int32_t myScale = 0;
    // SDL window on a local X server: frames go to the server through shared memory of our own,
    // without waiting for it to copy each; false: through SDL's window surface.
    bool myX11SharedMemory = true;
    int32_t myBackPitchPadding = 0;  // extra bytes per row of system-memory surfaces
    // The SDL sound device's buffer, in samples at 8 kHz (tests stand in for the long buffers
    // of some sound servers with a large one).
    int32_t myAudioBufferSamples = 256;
    // Where the single-instance lock files live; empty: no check across processes.
    std::string myInstanceDir;
};

// The configuration that QUORVEL_BACKEND, QUORVEL_SCREEN, QUORVEL_SCALE, QUORVEL_X11_SHM (0 or 1),
// QUORVEL_PITCH_PAD and QUORVEL_INSTANCE_DIR describe, starting from `base`. Choosing SDL without an instance directory
// takes $XDG_RUNTIME_DIR (else /tmp). False (and `out` untouched) when a setting cannot be read.
bool ceConfigFromEnvironment(const CeConfig& base, CeConfig& out);

// Applies a configuration: shuts down whatever ran before and starts the chosen backend.
// False when the SDL backend cannot start (no display); the headless backend always starts.
bool ceInitialize(const CeConfig& config);
void ceShutdown();
const CeConfig& ceConfig();

// Fault injection for tests: the next `count` calls of the given family fail as the real call
// would, with `error` as the last error (count < 0: every call until cleared). A failing call
// changes nothing: a close that fails leaves the handle open, a reset leaves the queue.
enum CeCall : int32_t {
    CeCall_CreateFile,
    CeCall_ReadFile,
    CeCall_WriteFile,
    CeCall_SetFilePointer,
    CeCall_GetFileSize,
    CeCall_FlushFileBuffers,
    CeCall_MoveFile,
    CeCall_DeleteFile,
    CeCall_GetModuleFileName,
    CeCall_VirtualAlloc,
    CeCall_RegisterClass,
    CeCall_CreateWindow,
    CeCall_SetTimer,
    CeCall_CreateThread,
    CeCall_GetExitCodeThread,
    CeCall_CreateMsgQueue,
    CeCall_ReadMsgQueue,
    CeCall_WriteMsgQueue,
    CeCall_RequestPowerNotifications,
    CeCall_GXOpenDisplay,
    CeCall_GXOpenInput,
    CeCall_SHInitExtraControls,
    CeCall_Vibrate,
    CeCall_WaveOutOpen,
    CeCall_WaveOutPrepareHeader,
    CeCall_WaveOutWrite,
    CeCall_DirectDrawCreate,
    CeCall_SetCooperativeLevel,
    CeCall_GetDisplayMode,
    CeCall_GetCaps,
    CeCall_CreateSurface,
    CeCall_GetSurfaceDesc,
    CeCall_Lock,
    CeCall_Blt,
    CeCall_CloseHandle,
    CeCall_SystemTimeToFileTime,
    CeCall_TextConversion,
    CeCall_UnregisterClass,
    CeCall_FindWindow,
    CeCall_ShowWindow,
    CeCall_SetForegroundWindow,
    CeCall_DestroyWindow,
    CeCall_ValidateRect,
    CeCall_InvalidateRect,
    CeCall_GetWindowRect,
    CeCall_GetMessage,
    CeCall_PostMessage,
    CeCall_KillTimer,
    CeCall_CloseMsgQueue,
    CeCall_StopPowerNotifications,
    CeCall_GXCloseDisplay,
    CeCall_GXCloseInput,
    CeCall_GXSuspend,
    CeCall_GXResume,
    CeCall_VibrateStop,
    CeCall_WaveOutUnprepareHeader,
    CeCall_WaveOutPause,
    CeCall_WaveOutRestart,
    CeCall_WaveOutReset,
    CeCall_WaveOutSetVolume,
    CeCall_WaveOutClose,
    CeCall_Unlock,
    CeCall_Count
};

void ceInjectFault(CeCall call, DWORD error, int32_t count);
void ceClearFaults();
