/*
 * Puts the UTF-16 interface over TextBuffer<char16_t> and defines substringWalk, the position
 * arithmetic behind both string classes' substrings. Wide text goes to the buffer directly, while
 * 8-bit text is first widened into a temporary array. The assignments clear before they append, so
 * a failed allocation there leaves an empty String. readFrom decodes the rest of a stream into a
 * new array and gives it to the buffer.
 */
#include "core/text/String.h"

#include "core/streams/DataInput.h"
#include "core/base/Text.h"

#include <cstring>
#include <new>

// For a length of 5, positions 1 to 3 give start 1, count 3, step 1; positions 3 to 1 give start
// 3, count 3, step -1. The outputs are written only when the result is true.
bool substringWalk(int32_t length, int32_t first, int32_t last, int32_t* start, int32_t* count, int32_t* step)
{
    if (length <= 0)
        return false;
    if (first < 0)
        first = 0;
    int32_t end = last < 0 ? 0 : last;
    if (end >= first) {
        if (first >= length)
            return false;
        // A last position past the text is cut to the last unit: with length 5, positions 2 to 9
        // become 2 to 4, a count of 3.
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

String::String() { setTypeId(TypeId_String); }

String::String(const char16_t* text) : String() { append(text); }

String::String(const char* text) : String() { appendNarrow(text); }

String::String(const String& other) : String() { append(other.chars()); }

String& String::operator=(const String& other) { return assignString(other); }

String::~String() = default;

void String::clear() { myText.clear(); }

String& String::append(const char16_t* text)
{
    if (text)
        myText.set(myText.units(), myText.length(), text, wideLength(text));
    return *this;
}

String& String::appendNarrow(const char* text)
{
    if (!text)
        return *this;
    // The buffer joins only units of its own width, so the text is widened into a temporary array,
    // which is freed whether or not set succeeds. If that array cannot be allocated, the String
    // keeps its text.
    int32_t n = narrowLength(text);
    char16_t* wide = new (std::nothrow) char16_t[static_cast<size_t>(n) + 1];
    if (!wide)
        return *this;
    narrowToWide(wide, text);
    myText.set(myText.units(), myText.length(), wide, n);
    delete[] wide;
    return *this;
}

String& String::appendString(const String& other) { return append(other.chars()); }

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
    // Assigning a String to itself must not reach clear(), which would free the source.
    if (&other == this)
        return *this;
    clear();
    return append(other.chars());
}

String String::substring(int32_t first, int32_t last) const
{
    String result;
    myText.substringInto(result.myText, first, last);
    return result;
}

String String::trimmed() const
{
    String result;
    myText.trimmedInto(result.myText);
    return result;
}

int32_t String::find(const char16_t* needle, int32_t start) const
{
    return needle != nullptr ? myText.find(needle, wideLength(needle), start) : -1;
}

int32_t String::nthIndexOf(int32_t n, char16_t unit) const { return myText.nthIndexOf(n, unit); }

int32_t String::indexNotOf(int32_t start, char16_t unit) const { return myText.indexNotOf(start, unit); }

String operator+(const String& left, const String& right)
{
    // Starting from a String without a buffer means that two sides without text give a result
    // whose chars() is null.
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
    // The limit keeps the byte count, and the UTF-8 branch's n + 1 units, within a signed 32-bit
    // number.
    if (n == 0 || n >= INT32_MAX / 2)
        return false;
    if (encodingTag == TypeId_String) {
        // With n = 5 there are 2 units and room for 3, which is 6 bytes, so all five bytes fit;
        // the terminator then overwrites the odd one.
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
        // Decoding in place works because unit i covers exactly bytes 2i and 2i + 1, and both are
        // read before the unit is stored.
        for (int32_t i = 0; i < units; ++i)
            buffer[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        buffer[units] = 0;
        myText.adopt(buffer, units);
        return true;
    }
    if (encodingTag == TextEncoding_Utf8) {
        // Each UTF-16 unit takes at least one byte of UTF-8, so n units and a terminator are
        // enough for any input.
        char16_t* buffer = new (std::nothrow) char16_t[static_cast<size_t>(n) + 1];
        uint8_t* bytes = new (std::nothrow) uint8_t[n];
        // Either allocation may have failed alone; delete[] accepts the null one, so both are
        // released here.
        if (!buffer || !bytes) {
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
        // The length is measured up to the first zero unit, so it can be smaller than the array.
        myText.adopt(buffer, wideLength(buffer));
        return true;
    }
    return false;
}
