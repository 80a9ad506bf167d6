/*
 * Formats log text into a bounded stack buffer and hands it to the installed sink, if there is
 * one. The hex dump and the assertion report both go out through debugLog, which wraps
 * debugFormat.
 */
#include "core/base/Debug.h"

#include <cstdio>

#include "core/base/Text.h"

namespace {

DebugSink gSink = nullptr;
void* gSinkUserData = nullptr;

}  // namespace

void setDebugSink(DebugSink sink, void* userData)
{
    gSink = sink;
    gSinkUserData = sink ? userData : nullptr;
}

void debugFormat(const char* format, va_list args)
{
    char buffer[DebugBufferSize];
    // A null format skips the formatting, so the sink then gets an empty text.
    buffer[0] = 0;
    if (format)
        std::vsnprintf(buffer, sizeof buffer, format, args);
    if (gSink)
        gSink(gSinkUserData, buffer);
}

void debugLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    debugFormat(format, args);
    va_end(args);
}

void hexDump(const char* label, const void* data, int32_t count)
{
    if (!data || count <= 0)
        return;
    char shortLabel[11] = {};
    // Size 10 leaves 9 label characters plus the terminator.
    copyText(shortLabel, label ? label : "", 10);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (int32_t offset = 0; offset < count; offset += 8) {
        const int32_t inLine = count - offset < 8 ? count - offset : 8;
        // The longest line takes 56 bytes: 9 of label, 2 of separator, up to 8 offset digits, 2
        // more, 24 of hex, 2 blanks, 8 characters and the terminator.
        char line[96];
        int32_t n = std::snprintf(line, sizeof line, "%s: %04x: ", shortLabel, static_cast<unsigned>(offset));
        for (int32_t k = 0; k < inLine; ++k)
            n += std::snprintf(line + n, sizeof line - n, "%02x ", bytes[offset + k]);
        for (int32_t k = inLine; k < 8; ++k)
            n += std::snprintf(line + n, sizeof line - n, "   ");
        n += std::snprintf(line + n, sizeof line - n, "  ");
        for (int32_t k = 0; k < inLine; ++k) {
            const uint8_t b = bytes[offset + k];
            line[n++] = (b >= 32 && b <= 126) ? static_cast<char>(b) : '.';
        }
        line[n] = 0;
        // The line holds the data's own characters, '%' among them: it goes out as an argument,
        // never as a format.
        debugLog("%s", line);
    }
}

void assertFailed(uint8_t condition, const char* fileName, int32_t line)
{
    if (condition)
        return;
    debugLog("ASSERT FAILED - File: %s, Line: %i", fileName ? fileName : "", static_cast<int>(line));
    char16_t wide[DebugBufferSize];
    formatWide(wide, DebugBufferSize, u"File: %S, Line: %i", fileName ? fileName : "", static_cast<int>(line));
    __builtin_trap();
}

char* copyText(char* destination, const char* source, size_t size)
{
    if (!destination || size == 0)
        return destination;
    size_t i = 0;
    if (source)
        for (; i < size && source[i]; ++i)
            destination[i] = source[i];
    // Pads the rest with zeros, as strncpy does, but the last byte is then always 0: size 4 and
    // "abcdef" give "abc".
    for (; i < size; ++i)
        destination[i] = 0;
    destination[size - 1] = 0;
    return destination;
}
