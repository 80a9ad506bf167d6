// An injected fault makes a call report failure and change nothing.
#include "platform/ceapi/ceGx.h"
#include "platform/ceapi/ceHeadless.h"
#include "platform/ceapi/ceThread.h"
#include "platform/ceapi/ceWave.h"
#include "platform/ceapi/ceWindow.h"
#include "tests/platform/ceapi/CeTestEnv.h"

namespace {

using FaultTest = CeTest;

// Returns at once, so the unlimited wait on the thread below comes to an end.
DWORD returnZero(LPVOID) { return 0; }

// Each step makes one call fail once, then uses the same object to show that it still works. The
// steps share one window, which outlives its own faulted DestroyWindow and later serves
// GXOpenDisplay.
TEST_F(FaultTest, FailedCallsLeaveTheirObjectsAsTheyWere)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"quorvel";
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND w = CreateWindowExW(0, u"quorvel", u"quorvel", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);

    ceInjectFault(CeCall_ShowWindow, 0, 1);
    EXPECT_FALSE(ShowWindow(w, SW_SHOW));
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    ShowWindow(w, SW_SHOW);
    // Showing the window can leave a paint request pending. Clearing it matters because the peek
    // below takes whatever message comes first and expects the timer's.
    ValidateRect(w, nullptr);

    SetTimer(w, 1, 20, nullptr);
    ceInjectFault(CeCall_KillTimer, 0, 1);
    EXPECT_FALSE(KillTimer(w, 1));
    // One full timer period; the message proves that the timer survived the failed KillTimer.
    ceHeadlessAdvance(20);
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));

    ceInjectFault(CeCall_GetMessage, ERROR_INVALID_PARAMETER, 1);
    // The error result is -1, distinct from the 0 that stands for WM_QUIT.
    EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), -1);

    ceInjectFault(CeCall_DestroyWindow, 0, 1);
    EXPECT_FALSE(DestroyWindow(w));
    EXPECT_TRUE(IsWindow(w));

    HANDLE thread = CreateThread(nullptr, 0, returnZero, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ceInjectFault(CeCall_CloseHandle, ERROR_INVALID_HANDLE, 1);
    EXPECT_FALSE(CloseHandle(thread));
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(thread));

    EXPECT_NE(GXOpenDisplay(w, GX_FULLSCREEN), 0);
    ceInjectFault(CeCall_GXCloseDisplay, 0, 1);
    EXPECT_EQ(GXCloseDisplay(), 0);
    EXPECT_TRUE(ceGxState().myDisplayOpen);
    ceInjectFault(CeCall_GXSuspend, 0, 1);
    EXPECT_EQ(GXSuspend(), 0);
    EXPECT_FALSE(ceGxState().mySuspended);

    // Mono at 8000 samples a second and 16 bits: 2 bytes a sample, 16000 bytes a second.
    const WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    HWAVEOUT device = nullptr;
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    ceInjectFault(CeCall_WaveOutSetVolume, 0, 1);
    EXPECT_NE(waveOutSetVolume(device, 0), MMSYSERR_NOERROR);
    DWORD volume = 0;
    waveOutGetVolume(device, &volume);
    // Full volume on both channels; the failed call had asked for 0.
    EXPECT_EQ(volume, 0xFFFFFFFFu);
    ceInjectFault(CeCall_WaveOutClose, 0, 1);
    EXPECT_NE(waveOutClose(device), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutPause(device), MMSYSERR_NOERROR);  // still open
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

}  // namespace
