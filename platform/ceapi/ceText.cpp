// Case mapping and 8/16-bit text conversion without the C library's locale.
#include <string>

#include "platform/ceapi/ceInternal.h"
#include "platform/ceapi/ceText.h"

namespace {

// Latin Extended-A pairs upper/lower as even/odd, except in 0x139-0x148 and 0x179-0x17E where
// the upper case letter is odd; 0x130, 0x131, 0x138, 0x149 and 0x17F have no pair here.
bool latinExtendedAUpperIsOdd(uint32_t c) { return (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E); }

// Both case mappers check this before they use the parity rule. The code points left out either
// have their own case in one of the mappers (0x130, 0x131, 0x178) or map to themselves (0x138,
// 0x149).
bool latinExtendedAPaired(uint32_t c)
{
    return c >= 0x100 && c <= 0x17E && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x178;
}

constexpr char16_t kReplacement = 0xFFFD;

// Reads one code point of UTF-8 at text[i]; advances i. Ill-formed input gives U+FFFD and
// consumes one byte.
uint32_t decodeUtf8(const unsigned char* text, size_t length, size_t& i)
{
    const uint32_t lead = text[i];
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    size_t extra = 0;
    uint32_t value = 0;
    uint32_t minimum = 0;
    // Leads 0xC0 and 0xC1 are left out because they could only begin overlong forms. They end in
    // the last branch, as do stray continuation bytes (0x80-0xBF) and leads from 0xF5 up.
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    // The last byte needed is at i + extra. A sequence cut off by the end costs one byte, so its
    // continuation bytes are then read as leads: E2 82 at the end of the text gives two U+FFFD.
    if (i + extra >= length) {
        ++i;
        return kReplacement;
    }
    for (size_t k = 1; k <= extra; ++k) {
        const uint32_t next = text[i + k];
        if ((next & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        // Six bits come in per continuation byte: E2 82 AC goes 0x2, 0x82, 0x20AC.
        value = value << 6 | (next & 0x3F);
    }
    // Right in shape but not a legal code point: E0 80 80 gives 0, below the three-byte minimum;
    // F4 90 80 80 gives 0x110000; ED A0 80 gives 0xD800, which would put a lone surrogate into the
    // UTF-16 output.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += extra + 1;
    return value;
}

}  // namespace

// Works on one code unit, so surrogates and 0xDF, whose capital form takes two letters, come back
// unchanged. The results for 0xB5, 0x131, 0x17F and 0x3C2 do not return to the same letter through
// ceToLower16.
WCHAR ceToUpper16(WCHAR c)
{
    const uint32_t v = c;
    if (v >= 'a' && v <= 'z')
        return static_cast<WCHAR>(v - 32);
    if (v < 0x80)
        return c;
    // 0xF7 is the division sign in the middle of the letters. 0xFF stays out of the range because
    // its capital is 0x178, not 32 below.
    if (v >= 0xE0 && v <= 0xFE && v != 0xF7)
        return static_cast<WCHAR>(v - 32);
    if (v == 0xFF)
        return 0x178;
    if (v == 0xB5)
        return 0x39C;
    if (latinExtendedAPaired(v)) {
        // A letter is upper case when its parity matches that of the capitals around it: 0x101 is
        // odd among even capitals, so it becomes 0x100; 0x13A is even among odd ones, so it
        // becomes 0x139.
        const bool isUpper = ((v & 1) != 0) == latinExtendedAUpperIsOdd(v);
        return isUpper ? c : static_cast<WCHAR>(v - 1);
    }
    if (v == 0x17F)
        return 'S';
    if (v == 0x131)
        return 'I';
    // 0x3C2, the final sigma, has no capital 32 below it; it shares 0x3A3 with the ordinary sigma
    // 0x3C3.
    if (v >= 0x3B1 && v <= 0x3CB && v != 0x3C2)
        return static_cast<WCHAR>(v - 32);
    if (v == 0x3C2)
        return 0x3A3;
    if (v == 0x3AC)
        return 0x386;
    // The accented vowels do not follow the offset of 32: 0x3AD - 37 is 0x388, and below 0x3CD -
    // 63 is 0x38E.
    if (v >= 0x3AD && v <= 0x3AF)
        return static_cast<WCHAR>(v - 37);
    if (v == 0x3CC)
        return 0x38C;
    if (v == 0x3CD || v == 0x3CE)
        return static_cast<WCHAR>(v - 63);
    if (v >= 0x430 && v <= 0x44F)
        return static_cast<WCHAR>(v - 32);
    if (v >= 0x450 && v <= 0x45F)
        return static_cast<WCHAR>(v - 80);
    return c;
}

WCHAR ceToLower16(WCHAR c)
{
    const uint32_t v = c;
    if (v >= 'A' && v <= 'Z')
        return static_cast<WCHAR>(v + 32);
    if (v < 0x80)
        return c;
    if (v >= 0xC0 && v <= 0xDE && v != 0xD7)
        return static_cast<WCHAR>(v + 32);
    if (v == 0x178)
        return 0xFF;
    if (latinExtendedAPaired(v)) {
        const bool isUpper = ((v & 1) != 0) == latinExtendedAUpperIsOdd(v);
        return isUpper ? static_cast<WCHAR>(v + 1) : c;
    }
    if (v == 0x130)
        return 'i';
    // 0x3A2 is the gap opposite the final sigma and is no letter.
    if (v >= 0x391 && v <= 0x3AB && v != 0x3A2)
        return static_cast<WCHAR>(v + 32);
    if (v == 0x386)
        return 0x3AC;
    if (v >= 0x388 && v <= 0x38A)
        return static_cast<WCHAR>(v + 37);
    if (v == 0x38C)
        return 0x3CC;
    if (v == 0x38E || v == 0x38F)
        return static_cast<WCHAR>(v + 63);
    if (v >= 0x410 && v <= 0x42F)
        return static_cast<WCHAR>(v + 32);
    if (v >= 0x400 && v <= 0x40F)
        return static_cast<WCHAR>(v + 80);
    return c;
}

size_t ceWideLength(const WCHAR* text)
{
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

const WCHAR* ceWideStrRChr(const WCHAR* text, WCHAR c)
{
    const WCHAR* found = nullptr;
    for (;; ++text) {
        // The match is tested before the end, so that a search for 0 finds the terminator.
        if (*text == c)
            found = text;
        if (*text == 0)
            return found;
    }
}

namespace ceapi {

// The output is complete even when the result is false; false says that at least one lone
// surrogate was replaced.
bool utf16ToUtf8(const WCHAR* text, size_t length, std::string& out)
{
    out.clear();
    bool wellFormed = true;
    for (size_t i = 0; i < length; ++i) {
        uint32_t v = text[i];
        // The bound on i + 1 comes before the read of the next unit, so a high surrogate at the
        // very end counts as lone.
        if (v >= 0xD800 && v <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // D83D DE00: (0x3D << 10) + 0x200 + 0x10000 is 0x1F600.
            v = 0x10000 + ((v - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (v >= 0xD800 && v <= 0xDFFF) {
            v = kReplacement;
            wellFormed = false;
        }
        if (v < 0x80) {
            out += static_cast<char>(v);
        } else if (v < 0x800) {
            out += static_cast<char>(0xC0 | v >> 6);
            out += static_cast<char>(0x80 | (v & 0x3F));
        } else if (v < 0x10000) {
            out += static_cast<char>(0xE0 | v >> 12);
            out += static_cast<char>(0x80 | (v >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (v & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | v >> 18);
            out += static_cast<char>(0x80 | (v >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (v >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (v & 0x3F));
        }
    }
    return wellFormed;
}

void utf8ToUtf16(const char* text, size_t length, std::u16string& out)
{
    out.clear();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        const uint32_t v = decodeUtf8(bytes, length, i);
        if (v >= 0x10000) {
            // The reverse of the pairing above: 0x1F600 - 0x10000 is 0xF600, whose top ten bits
            // give D83D and low ten bits DE00.
            out += static_cast<char16_t>(0xD800 + ((v - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((v - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(v);
        }
    }
}

}  // namespace ceapi

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int length, WCHAR* out, int outSize)
{
    (void)flags;
    // A null target is not refused here, because a size query may pass one.
    if (text == nullptr || length < -1 || length == 0 || outSize < 0 || (codePage != CP_ACP && codePage != CP_UTF8)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (ceapi::faultHit(CeCall_TextConversion))
        return 0;
    size_t n = length == -1 ? std::char_traits<char>::length(text) + 1 : static_cast<size_t>(length);
    std::u16string wide;
    if (codePage == CP_UTF8) {
        ceapi::utf8ToUtf16(text, n, wide);
    } else {
        // Going through unsigned char keeps byte 0xE9 at U+00E9 where char is signed, instead of
        // 0xFFE9.
        for (size_t i = 0; i < n; ++i)
            wide += static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    }
    if (outSize == 0)
        return static_cast<int>(wide.size());
    if (out == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The whole text is converted before this test, so a target that is too small is left
    // untouched.
    if (wide.size() > static_cast<size_t>(outSize)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // copy adds no terminator: the target ends with one only if the source length took it in.
    wide.copy(out, wide.size());
    return static_cast<int>(wide.size());
}

int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* text, int length, char* out, int outSize,
                        const char* defaultChar, BOOL* usedDefault)
{
    (void)flags;
    // Cleared before the checks, so the caller reads a defined value on failure too.
    if (usedDefault != nullptr)
        *usedDefault = FALSE;
    if (text == nullptr || length < -1 || length == 0 || outSize < 0 || (codePage != CP_ACP && codePage != CP_UTF8)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (ceapi::faultHit(CeCall_TextConversion))
        return 0;
    size_t n = length == -1 ? ceWideLength(text) + 1 : static_cast<size_t>(length);
    std::string narrow;
    if (codePage == CP_UTF8) {
        // Replacements made here do not show in usedDefault, which is set for CP_ACP alone.
        ceapi::utf16ToUtf8(text, n, narrow);
    } else {
        const char fallback = defaultChar != nullptr ? *defaultChar : '?';
        for (size_t i = 0; i < n; ++i) {
            // Tested per code unit, so a surrogate pair becomes two fallback characters.
            if (text[i] <= 0xFF) {
                narrow += static_cast<char>(text[i]);
            } else {
                narrow += fallback;
                if (usedDefault != nullptr)
                    *usedDefault = TRUE;
            }
        }
    }
    if (outSize == 0)
        return static_cast<int>(narrow.size());
    if (out == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (narrow.size() > static_cast<size_t>(outSize)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    narrow.copy(out, narrow.size());
    return static_cast<int>(narrow.size());
}
