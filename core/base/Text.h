// Text: UTF-8 coding, 8/16-bit text routines, case mapping and formatting.
//
// 16-bit text is char16_t (UTF-16 units, zero-terminated). Nothing here depends on the process
// locale: 8-to-16-bit conversion widens each byte as Latin-1, 16-to-8-bit conversion keeps units up
// to 0xFF and turns every other unit into '?', and case mapping uses the engine's own table (ASCII,
// Latin-1, Latin Extended-A, basic Greek and Cyrillic; other units are left as they are).
//
// UTF-8 here is the 16-bit form of the archive: one to three bytes per unit, no 4-byte sequences,
// overlong forms accepted on decoding, and the unit 0 encoded as C0 80.
//
// Formatting is bounded: every buffer routine takes its capacity, never writes past it and always
// terminates a buffer whose capacity is at least 1.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// --- UTF-8 ---------------------------------------------------------------------------------------

// Units decoded; on a malformed or cut-off sequence the destination becomes the empty text and the
// count decoded before the error is returned. A terminator goes at min(count, capacity - 1), so a
// full destination gives its last unit to the terminator.
int32_t decodeUtf8(const uint8_t* source, int32_t byteCount, char16_t* destination, int32_t capacity);
// Encodes while the write position is below capacity - 3; writes no terminator; returns
// utf8Length of the whole source, whether or not all of it fitted (0 for null or capacity < 3).
int32_t encodeUtf8(const char16_t* source, int32_t unitCount, uint8_t* destination, int32_t capacity);
int32_t utf8Length(const char16_t* source, int32_t unitCount);
// Characters in the bytes, 0 when any sequence is malformed or cut off.
int32_t countUtf8Chars(const uint8_t* bytes, int32_t byteCount);

// Record forms: a 2-byte length (little-endian) followed by the UTF-8 bytes.
int32_t decodeUtf8Record(const uint8_t* record, int32_t recordSize, char16_t* destination, int32_t capacity);
int32_t encodeUtf8Record(const char16_t* source, int32_t unitCount, uint8_t* destination, int32_t capacity);
int32_t utf8RecordLength(const char16_t* source, int32_t unitCount);
int32_t countUtf8RecordChars(const uint8_t* record, int32_t recordSize);

// --- Parsing -------------------------------------------------------------------------------------

// Leading hexadecimal digits (no prefix); stops at the first other character; null gives 0.
int32_t parseHex(const char* text);
// Decimal text as the C library's atoi reads it: blanks, an optional sign, digits (wrapping).
int32_t parseInt(const char* text);

// --- 8- and 16-bit text --------------------------------------------------------------------------

int32_t narrowLength(const char* text);
int32_t wideLength(const char16_t* text);
char* narrowCopy(char* destination, const char* source);
char* narrowConcat(char* destination, const char* source);
char16_t* wideCopy(char16_t* destination, const char16_t* source);
char16_t* wideConcat(char16_t* destination, const char16_t* source);
// Copies at most count units and forces a zero into the last of the count places.
char16_t* wideCopyN(char16_t* destination, const char16_t* source, int32_t count);
// Ordering of the first differing unit (as unsigned); 0 when equal.
int32_t compareNarrow(const char* a, const char* b);
int32_t compareWide(const char16_t* a, const char16_t* b);

char16_t widenUnit(char byte);
char narrowUnit(char16_t unit);
// Widens the whole text, terminator included; returns the destination.
char16_t* narrowToWide(char16_t* destination, const char* source);
// Narrows into a buffer of size bytes, forcing a zero into its last byte; returns the destination.
char* wideToNarrow(char* destination, const char16_t* source, int32_t size);
// Narrows the whole text, terminator included; returns the destination.
char* wideToNarrowCopy(char* destination, const char16_t* source);

char16_t toUpperUnit(char16_t unit);
char16_t toLowerUnit(char16_t unit);
char16_t* toUpperInPlace(char16_t* text);
char16_t* toLowerInPlace(char16_t* text);

// --- Formatting ----------------------------------------------------------------------------------

// printf conventions; the result is the length the whole text needs (as vsnprintf), and at most
// capacity - 1 characters are stored.
int32_t formatNarrow(char* buffer, size_t capacity, const char* format, ...) __attribute__((format(printf, 3, 4)));
int32_t formatNarrowV(char* buffer, size_t capacity, const char* format, va_list args);

// The 16-bit formatting conventions of the handset's C library: %s and %c take 16-bit text and
// units, %S and %C 8-bit ones; flags, width, precision, '*', and the length modifiers h, l, ll
// apply as in printf. Supports d i u x X o c C s S p and %%.
int32_t formatWide(char16_t* buffer, size_t capacity, const char16_t* format, ...);
int32_t formatWideV(char16_t* buffer, size_t capacity, const char16_t* format, va_list args);
