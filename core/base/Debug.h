// Debug: the engine's debug output kit (formatted log, hex dump, assertion).
//
// The log formats its text into a 256-byte buffer on the caller's stack (bounded: a longer text is
// cut, never overrun) and drops it; nothing is written to a file, a port or the screen. Tests may
// install a sink that sees each formatted text. The buffers are on the stack, so the kit may be
// called from any thread; the sink itself is set once, by a test, before use.
// assertFailed stops in the debugger with a trap when its condition is false (ending the program
// when no debugger is attached); nothing in the system calls it or hexDump.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

constexpr size_t DebugBufferSize = 256;

using DebugSink = void (*)(void* userData, const char* text);
// Null restores the default: the text is dropped.
void setDebugSink(DebugSink sink, void* userData);

void debugFormat(const char* format, va_list args);
void debugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Lines of 8 bytes: "<label>: <offset>: " (label cut to 9 characters, offset as %04x), the bytes
// as "%02x ", three blanks for each missing byte of a short last line, two blanks, then each byte
// as a character when it is 32..126 and '.' otherwise. A count of 0 gives no line.
void hexDump(const char* label, const void* data, int32_t count);

// Does nothing when condition is not 0; else logs the failure and traps.
void assertFailed(uint8_t condition, const char* fileName, int32_t line);

// Copies at most size bytes of source and sets destination[size - 1] to 0 (nothing when size is 0).
char* copyText(char* destination, const char* source, size_t size);
