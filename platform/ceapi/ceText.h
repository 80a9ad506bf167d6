// 16-bit text helpers: locale-free case mapping (ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic; everything else maps to itself) and conversion between 8-bit and 16-bit text.
// Code page CP_ACP is Latin-1 here (byte n is U+00nn); CP_UTF8 is UTF-8.
#pragma once

#include "platform/ceapi/ceTypes.h"

enum : UINT {
    CP_ACP = 0,
    CP_UTF8 = 65001,
};

WCHAR ceToUpper16(WCHAR c);
WCHAR ceToLower16(WCHAR c);

size_t ceWideLength(const WCHAR* text);
// Last occurrence of `c` in the zero-terminated text (the terminator itself for c == 0), or null.
const WCHAR* ceWideStrRChr(const WCHAR* text, WCHAR c);

// As the Windows calls: a length of -1 takes the text up to and including its terminator; a
// target size of 0 asks for the size needed. 0 on failure with ERROR_INSUFFICIENT_BUFFER or
// ERROR_INVALID_PARAMETER. Ill-formed UTF-8 or lone surrogates become U+FFFD / '?'.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int length, WCHAR* out, int outSize);
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* text, int length, char* out, int outSize,
                        const char* defaultChar, BOOL* usedDefault);
