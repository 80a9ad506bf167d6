// WinMain: the program entry.
//
// Makes the shell's one initialisation call, then enforces a single instance: when a top-level
// window of class and title "quorvel" exists (in this or another process), it is brought to the
// front and the entry returns 0. Otherwise it registers the class "quorvel" (the host's window
// procedure, icon resource 101, the arrow cursor); when that fails it shows "Error Registering
// wndClass" and returns 1. Then it creates, runs and deletes the one WinCEHost (exit code 1 when
// the host cannot be made), unregisters the class and returns the exit code.
// Only the instance argument is used.
#pragma once

#include "platform/ceapi/ceWindow.h"

int WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int show);
