/*
 * Keeps a zero-terminated byte string in a buffer it owns, where a null buffer (fresh or cleared)
 * differs from an allocated empty text. Copies, assignments and operator+ go through append, which
 * has setText join old and new text in a fresh buffer; readFrom instead adopts the buffer it
 * fills. trimmed only finds the bounds and leaves the copying to substring, whose index arithmetic
 * comes from substringWalk, shared with String.
 */
#include "core/ByteString.h"

#include "core/String.h"
#include "core/DataInput.h"
#include "core/Text.h"

#include <cstring>
#include <new>

namespace {

// Vertical tab (11) is not in the set, so trimmed leaves it in place.
bool isBlank(char c) { return c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

} // namespace

ByteString::ByteString()
    : myBuffer(nullptr)
    , myLength(0)
{
    setTypeId(TypeId_ByteString);
}

ByteString::ByteString(const char* text)
    : ByteString()
{
    append(text);
}

ByteString::ByteString(const ByteString& other)
    : ByteString()
{
    append(other.myBuffer);
}

ByteString& ByteString::operator=(const ByteString& other) { return assignString(other); }

ByteString::~ByteString() { clear(); }

void ByteString::clear()
{
    delete[] myBuffer;
    myBuffer = nullptr;
    myLength = 0;
}

// Joins a and b before freeing the old buffer, so either may point into myBuffer, as when a string
// is appended to itself. On failure the old text stays.
bool ByteString::setText(const char* a, int32_t lengthA, const char* b, int32_t lengthB)
{
    int64_t total = static_cast<int64_t>(lengthA) + lengthB;
    if (total >= INT32_MAX)
        return false;
    char* fresh = new (std::nothrow) char[static_cast<size_t>(total) + 1];
    if (!fresh)
        return false;
    if (lengthA > 0)
        std::memcpy(fresh, a, static_cast<size_t>(lengthA));
    if (lengthB > 0)
        std::memcpy(fresh + lengthA, b, static_cast<size_t>(lengthB));
    fresh[total] = 0;
    delete[] myBuffer;
    myBuffer = fresh;
    myLength = static_cast<int32_t>(total);
    return true;
}

// Null text changes nothing, but "" turns a null buffer into an allocated empty string.
ByteString& ByteString::append(const char* text)
{
    if (text)
        setText(myBuffer, myLength, text, narrowLength(text));
    return *this;
}

ByteString& ByteString::appendString(const ByteString& other) { return append(other.myBuffer); }

ByteString& ByteString::assign(const char* text)
{
    clear();
    return append(text);
}

ByteString& ByteString::assignString(const ByteString& other)
{
    // Without this, clear() would drop the very text about to be copied.
    if (&other == this)
        return *this;
    clear();
    return append(other.myBuffer);
}

int32_t ByteString::find(const char* needle, int32_t start) const
{
    if (!needle)
        return -1;
    int32_t n = narrowLength(needle);
    if (n == 0)
        return start <= myLength ? start : -1;
    for (int32_t p = start < 0 ? 0 : start; p < myLength - n; ++p)
        if (std::memcmp(myBuffer + p, needle, static_cast<size_t>(n)) == 0)
            return p;
    return -1;
}

// Both ends are inclusive, and a last below first reverses: on "abcd", (1, 2) gives "bc" and (3,
// 1) gives "dcb". A range outside the text gives "", a failed allocation a null string.
ByteString ByteString::substring(int32_t first, int32_t last) const
{
    ByteString result;
    int32_t start = 0, count = 0, step = 0;
    if (!myBuffer || !substringWalk(myLength, first, last, &start, &count, &step)) {
        result.append("");
        return result;
    }
    char* chars = new (std::nothrow) char[static_cast<size_t>(count) + 1];
    if (!chars)
        return result;
    int32_t n = 0;
    for (int32_t p = start; n < count && myBuffer[p]; p += step)
        chars[n++] = myBuffer[p];
    chars[n] = 0;
    result.setText(chars, n, nullptr, 0);
    delete[] chars;
    return result;
}

ByteString ByteString::trimmed() const
{
    int32_t first = 0;
    while (first < myLength && isBlank(myBuffer[first]))
        ++first;
    int32_t last = myLength - 1;
    while (last >= first && isBlank(myBuffer[last]))
        --last;
    if (last < first) {
        ByteString empty;
        empty.append("");
        return empty;
    }
    return substring(first, last);
}

// Counts matches from 1, with 0 meaning the last: in "a,b,c" the comma is at 1 for n = 1 and at 3
// for n = 2 or 0, while n = 3 gives -1.
int32_t ByteString::nthIndexOf(int32_t n, char c) const
{
    if (n < 0)
        return -1;
    int32_t found = -1;
    int32_t seen = 0;
    for (int32_t i = 0; i < myLength; ++i) {
        if (myBuffer[i] != c)
            continue;
        found = i;
        if (++seen == n)
            return i;
    }
    return n == 0 ? found : -1;
}

int32_t ByteString::indexNotOf(int32_t start, char c) const
{
    for (int32_t i = start < 0 ? 0 : start; i < myLength; ++i)
        if (myBuffer[i] != c)
            return i;
    return -1;
}

ByteString operator+(const ByteString& left, const ByteString& right)
{
    ByteString result(left);
    result.appendString(right);
    return result;
}

ByteString operator+(const ByteString& left, const char* right)
{
    ByteString result(left);
    result.append(right);
    return result;
}

ByteString operator+(const char* left, const ByteString& right)
{
    ByteString result(left);
    result.appendString(right);
    return result;
}

// Takes all the bytes available. The string is cleared first, so a failure leaves it null, not
// with its old text.
bool ByteString::readFrom(DataInput& input, uint32_t tag)
{
    clear();
    uint32_t n = input.available();
    if (tag != TypeId_ByteString || n == 0 || n >= INT32_MAX)
        return false;
    char* buffer = new (std::nothrow) char[static_cast<size_t>(n) + 1];
    if (!buffer)
        return false;
    input.read(buffer, n);
    if (input.hasError()) {
        delete[] buffer;
        return false;
    }
    buffer[n] = 0;
    myBuffer = buffer;
    // Measured, not set to n: a zero byte inside the data ends the string there.
    myLength = narrowLength(buffer);
    return true;
}
