// Our own substitute for the Windows CE calls the platform layer makes, implemented on Linux.
//
// Use: include this header (or one area header) in platform/wince code and call the functions
// under their Windows names. Nothing above platform/ceapi sees SDL or POSIX.
//
// Backends, chosen once at start (ceSystem.h):
//   headless (default for tests): no window and no SDL; the tick count is a clock the test moves,
//            messages and input are injected, frames and sound stay in memory (ceHeadless.h),
//            and every call family can be made to fail (ceInjectFault).
//   sdl:     a real window showing the screen, keys and mouse as the handset's keys and stylus,
//            sound through SDL audio.
// Settings from the environment: QUORVEL_BACKEND=headless|sdl, QUORVEL_SCREEN=WxH (default
// 480x640), QUORVEL_SCALE=N (window magnification), QUORVEL_PITCH_PAD=bytes (extra row bytes of
// system-memory surfaces), QUORVEL_APP_DIR=dir (the directory the executable appears to be in).
//
// Areas: ceTypes.h (types, errors, handles), ceSystem.h (start-up, faults), ceFile.h (files),
// ceTime.h (clocks), ceText.h (case mapping, conversion), ceMemory.h (memory below 4 GB),
// ceWindow.h (window classes, windows, message loop, timers, metrics, message box, program
// entry helper ceRunWinMain), ceThread.h (threads), ceMsgQueue.h (message queues, power
// notifications), ceGx.h (direct display and key access, shell start-up call, vibration),
// ceWave.h (wave-out voices mixed at 8 kHz mono 16-bit), ceDDraw.h (DirectDraw object,
// primary and system-memory surfaces, lock, fill and copy blits; headless screen capture).
// Tests add ceHeadless.h (test clock, scheduled input, recorded message boxes).
// A program's main() is one line: return ceRunWinMain(argc, argv, WinMain);
// QUORVEL_HEADLESS_MS=N ends a headless run (its window is closed) at test-clock time N.
#pragma once

#include "platform/ceapi/ceDDraw.h"
#include "platform/ceapi/ceFile.h"
#include "platform/ceapi/ceGx.h"
#include "platform/ceapi/ceMemory.h"
#include "platform/ceapi/ceMsgQueue.h"
#include "platform/ceapi/ceSystem.h"
#include "platform/ceapi/ceText.h"
#include "platform/ceapi/ceThread.h"
#include "platform/ceapi/ceTime.h"
#include "platform/ceapi/ceTypes.h"
#include "platform/ceapi/ceWave.h"
#include "platform/ceapi/ceWindow.h"
