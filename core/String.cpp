/*
 * Keeps zero-terminated UTF-16 text in a buffer it owns, and supplies substringWalk, the range
 * arithmetic that ByteString uses too. Appends, copies and operator+ meet in setText, which swaps
 * the buffer for a joined copy; char text is widened into a temporary first. readFrom bypasses
 * that path: it decodes a DataInput by tag into a buffer and adopts it. myLength leaves out the
 * terminator, and a null buffer is kept apart from an allocated empty text.
 */
#include "core/String.h"

#include "core/DataInput.h"
#include "core/Text.h"

#include <cstring>
#include <new>

namespace {

// Wider blanks such as the no-break space (160) do not count.
bool isBlank(char16_t unit)
{
    return unit == 9 || unit == 10 || unit == 12 || unit == 13 || unit == 32;
}

} // namespace

// Turns an inclusive range into a start, a count and a direction. For length 5, (1, 3) gives start
// 1, count 3, step 1; (1, 9) is cut to end 4, count 4; (3, 1) gives start 3, count 3, step -1. The
// outputs are written only when it returns true.
bool substringWalk(int32_t length, int32_t first, int32_t last, int32_t* start, int32_t* count,
                   int32_t* step)
{
    if (length <= 0)
        return false;
    if (first < 0)
        first = 0;
    // A negative last means index 0, not the end of the text: (2, -1) walks back over 2, 1, 0.
    int32_t end = last < 0 ? 0 : last;
    if (end >= first) {
        if (first >= length)
            return false;
        if (end > length - 1)
            end = length - 1;
        *start = first;
        *count = end - first + 1;
        *step = 1;
        return true;
    }
    // Backward: a walk from the terminator or beyond meets the terminator first.
    if (first >= length)
        return false;
    *start = first;
    *count = first - end + 1;
    *step = -1;
    return true;
}

String::String()
    : myBuffer(nullptr)
    , myLength(0)
{
    setTypeId(TypeId_String);
}

String::String(const char16_t* text)
    : String()
{
    append(text);
}

// Delegating first nulls myBuffer, which setText will pass to delete[].
String::String(const char* text)
    : String()
{
    appendNarrow(text);
}

String::String(const String& other)
    : String()
{
    append(other.myBuffer);
}

String& String::operator=(const String& other) { return assignString(other); }

String::~String() { clear(); }

void String::clear()
{
    delete[] myBuffer;
    myBuffer = nullptr;
    myLength = 0;
}

bool String::setText(const char16_t* a, int32_t lengthA, const char16_t* b, int32_t lengthB)
{
    // Added in 64 bits because two int32_t lengths can overflow; the limit leaves room for the
    // terminator.
    int64_t total = static_cast<int64_t>(lengthA) + lengthB;
    if (total >= INT32_MAX)
        return false;
    char16_t* fresh = new (std::nothrow) char16_t[static_cast<size_t>(total) + 1];
    if (!fresh)
        return false;
    // A null string arrives here as a null pointer with length 0, which memcpy must not be given.
    if (lengthA > 0)
        std::memcpy(fresh, a, static_cast<size_t>(lengthA) * sizeof(char16_t));
    if (lengthB > 0)
        std::memcpy(fresh + lengthA, b, static_cast<size_t>(lengthB) * sizeof(char16_t));
    fresh[total] = 0;
    // Freed only after both copies, since a or b may lie in this buffer.
    delete[] myBuffer;
    myBuffer = fresh;
    myLength = static_cast<int32_t>(total);
    return true;
}

String& String::append(const char16_t* text)
{
    if (text)
        setText(myBuffer, myLength, text, wideLength(text));
    return *this;
}

// Widens into a temporary with one unit per byte plus the terminator. If that allocation fails,
// the string is left unchanged.
String& String::appendNarrow(const char* text)
{
    if (!text)
        return *this;
    int32_t n = narrowLength(text);
    char16_t* wide = new (std::nothrow) char16_t[static_cast<size_t>(n) + 1];
    if (!wide)
        return *this;
    narrowToWide(wide, text);
    setText(myBuffer, myLength, wide, n);
    delete[] wide;
    return *this;
}

String& String::appendString(const String& other) { return append(other.myBuffer); }

String& String::assignWide(const char16_t* text)
{
    clear();
    return append(text);
}

String& String::assignNarrow(const char* text)
{
    clear();
    return appendNarrow(text);
}

String& String::assignString(const String& other)
{
    // clear() would null the buffer that append is about to read, losing the text.
    if (&other == this)
        return *this;
    clear();
    return append(other.myBuffer);
}

String String::substring(int32_t first, int32_t last) const
{
    String result;
    int32_t start = 0, count = 0, step = 0;
    if (!myBuffer || !substringWalk(myLength, first, last, &start, &count, &step)) {
        result.append(u"");
        return result;
    }
    char16_t* units = new (std::nothrow) char16_t[static_cast<size_t>(count) + 1];
    if (!units)
        return result;
    int32_t n = 0;
    // A zero unit ends the copy early, which matters after readFrom, whose UTF-16 text may hold
    // zeros within myLength.
    for (int32_t p = start; n < count && myBuffer[p]; p += step)
        units[n++] = myBuffer[p];
    units[n] = 0;
    result.setText(units, n, nullptr, 0);
    delete[] units;
    return result;
}

// For "  ab " first stops at 2 and last at 3, so substring(2, 3) returns "ab".
String String::trimmed() const
{
    int32_t first = 0;
    while (first < myLength && isBlank(myBuffer[first]))
        ++first;
    int32_t last = myLength - 1;
    while (last >= first && isBlank(myBuffer[last]))
        --last;
    // Blank, empty and null strings all end here and give an allocated empty text.
    if (last < first) {
        String empty;
        empty.append(u"");
        return empty;
    }
    return substring(first, last);
}

int32_t String::find(const char16_t* needle, int32_t start) const
{
    if (!needle)
        return -1;
    int32_t n = wideLength(needle);
    // An empty needle matches at start itself, up to the terminator: on "abc", 3 gives 3 and 4
    // gives -1.
    if (n == 0)
        return start <= myLength ? start : -1;
    for (int32_t p = start < 0 ? 0 : start; p < myLength - n; ++p)
        if (std::memcmp(myBuffer + p, needle, static_cast<size_t>(n) * sizeof(char16_t)) == 0)
            return p;
    return -1;
}

int32_t String::nthIndexOf(int32_t n, char16_t unit) const
{
    if (n < 0)
        return -1;
    int32_t found = -1;
    int32_t seen = 0;
    for (int32_t i = 0; i < myLength; ++i) {
        if (myBuffer[i] != unit)
            continue;
        found = i;
        // seen is at least 1 here, so n = 0 never matches; the loop runs out and found holds the
        // last occurrence.
        if (++seen == n)
            return i;
    }
    return n == 0 ? found : -1;
}

// Finds where a run ends: on "000123" with '0' and start 0 it returns 3.
int32_t String::indexNotOf(int32_t start, char16_t unit) const
{
    for (int32_t i = start < 0 ? 0 : start; i < myLength; ++i)
        if (myBuffer[i] != unit)
            return i;
    return -1;
}

String operator+(const String& left, const String& right)
{
    String result;
    result.appendString(left);
    result.appendString(right);
    return result;
}

String operator+(const String& left, const char16_t* right)
{
    String result(left);
    result.append(right);
    return result;
}

String operator+(const char16_t* left, const String& right)
{
    String result(left);
    result.appendString(right);
    return result;
}

String operator+(const String& left, const char* right)
{
    String result(left);
    result.appendNarrow(right);
    return result;
}

// The constructor widens left, so the rest is a plain UTF-16 append.
String operator+(const char* left, const String& right)
{
    String result(left);
    result.appendString(right);
    return result;
}

bool String::readFrom(DataInput& input, uint32_t encodingTag)
{
    clear();
    uint32_t n = input.available();
    // With n below INT32_MAX / 2, even the UTF-8 branch's n + 1 units take fewer than INT32_MAX
    // bytes.
    if (n == 0 || n >= INT32_MAX / 2)
        return false;
    if (encodingTag == TypeId_String) {
        // Rounds down: 5 bytes give 2 units, and the 3 units allocated hold 6 bytes, enough for
        // the odd one.
        int32_t units = static_cast<int32_t>(n / 2);
        char16_t* buffer = new (std::nothrow) char16_t[static_cast<size_t>(units) + 1];
        if (!buffer)
            return false;
        // The bytes land in the buffer as they come (an odd last byte in the terminator's place),
        // then each pair becomes one little-endian unit.
        uint8_t* bytes = reinterpret_cast<uint8_t*>(buffer);
        input.read(bytes, n);
        if (input.hasError()) {
            delete[] buffer;
            return false;
        }
        // Works in place because each unit overwrites just the two bytes it was made from; 0x41,
        // 0x00 becomes 0x0041 on either byte order.
        for (int32_t i = 0; i < units; ++i)
            buffer[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        buffer[units] = 0;
        myBuffer = buffer;
        // Counts zero units too, while the UTF-8 branch measures its result with wideLength.
        myLength = units;
        return true;
    }
    if (encodingTag == TextEncoding_Utf8) {
        // One unit per byte is enough: the longest UTF-8 sequence, four bytes, becomes two units.
        char16_t* buffer = new (std::nothrow) char16_t[static_cast<size_t>(n) + 1];
        uint8_t* bytes = new (std::nothrow) uint8_t[n];
        if (!buffer || !bytes) {
            // Either pointer may be null here, which delete[] accepts.
            delete[] buffer;
            delete[] bytes;
            return false;
        }
        input.read(bytes, n);
        bool ok = !input.hasError();
        if (ok)
            decodeUtf8(bytes, static_cast<int32_t>(n), buffer, static_cast<int32_t>(n) + 1);
        delete[] bytes;
        if (!ok) {
            delete[] buffer;
            return false;
        }
        myBuffer = buffer;
        myLength = wideLength(buffer);
        return true;
    }
    // An unknown tag leaves the input unread, but the string is already cleared.
    return false;
}
