// Test controls of the headless backend: the clock that GetTickCount and the date read, moved
// only by the test, scheduled input and system events, recorded message boxes. The screen and
// the sound mix are read through ceDDraw.h (ceHeadlessScreen) and ceWave.h (ceHeadlessTakeAudio).
#pragma once

#include "platform/ceapi/ceTypes.h"

// Sets the tick count; it starts at 0 after ceInitialize.
void ceHeadlessSetTicks(DWORD ticks);
// Moves the tick count (and the date) forward.
void ceHeadlessAdvance(DWORD milliseconds);
// The date at tick 0, in milliseconds since 1970-01-01 UTC; GetLocalTime equals GetSystemTime
// under the headless backend, so results do not depend on the machine's time zone.
void ceHeadlessSetWallClock(int64_t unixMilliseconds);

#include <string>

// Scheduled input and system events. Each happens when the message loop (GetMessageW or
// PeekMessageW) finds the clock at or past `at`; events of one time keep their order.
enum CeStylus : int32_t {
    CeStylus_Down = 0,
    CeStylus_Move = 1,
    CeStylus_Up = 2,
    CeStylus_DoubleClick = 3,
};
// Key down while the key is held already is an auto-repeat (lParam bit 30 set).
void ceHeadlessKey(DWORD at, UINT virtualKey, bool down);
// Screen pixels; button 0 is the stylus (left), 1 right, 2 middle.
void ceHeadlessStylus(DWORD at, CeStylus action, int32_t x, int32_t y, int32_t button = 0);
// The program gains or loses the foreground: WM_ACTIVATE and WM_SETFOCUS / WM_KILLFOCUS.
void ceHeadlessActivate(DWORD at, bool active);
// The user closes the window: WM_CLOSE is sent to the foreground window.
void ceHeadlessClose(DWORD at);
// A message posted as input; a null window means the foreground window.
void ceHeadlessPost(DWORD at, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The display changes size (rotation): metrics change, then WM_SETTINGCHANGE with
// SETTINGCHANGE_RESET is sent to every top-level window.
void ceHeadlessScreenSize(DWORD at, int32_t width, int32_t height);
// A power notification with these flags reaches every queue registered for notifications.
void ceHeadlessPower(DWORD at, DWORD flags);
// Runs a test function on the loop's thread at that time.
void ceHeadlessCall(DWORD at, void (*function)(void* user), void* user);
// How often GetMessageW found nothing scheduled and returned the quit message.
int32_t ceHeadlessIdleQuits();
// How often a second program asked this one to the front (any backend).
int32_t ceHeadlessFrontRequests();

struct CeMessageBox {
    std::u16string myText;
    std::u16string myCaption;
    UINT myType = 0;
};
// Message boxes shown since ceInitialize, oldest first; false past the end.
bool ceHeadlessMessageBox(size_t index, CeMessageBox& out);
