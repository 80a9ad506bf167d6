/*
 * Puts an 8-bit, zero-terminated interface over TextBuffer<char>: lengths are measured here, while
 * copying, searching and ownership of the array stay in the buffer. Construction, assignment and
 * concatenation all end in append, which leaves the string unchanged for a null text. readFrom
 * instead fills an array of its own and hands it over.
 */
#include "core/text/ByteString.h"

#include "core/streams/DataInput.h"
#include "core/base/Text.h"

#include <cstring>
#include <new>

ByteString::ByteString() { setTypeId(TypeId_ByteString); }

ByteString::ByteString(const char* text) : ByteString() { append(text); }

ByteString::ByteString(const ByteString& other) : ByteString() { append(other.c_str()); }

ByteString& ByteString::operator=(const ByteString& other) { return assignString(other); }

ByteString::~ByteString() = default;

void ByteString::clear() { myText.clear(); }

ByteString& ByteString::append(const char* text)
{
    // The buffer copies both pieces into a fresh array before it frees the old one, so text may
    // point into this very string.
    if (text)
        myText.set(myText.units(), myText.length(), text, narrowLength(text));
    return *this;
}

ByteString& ByteString::appendString(const ByteString& other) { return append(other.c_str()); }

ByteString& ByteString::assign(const char* text)
{
    clear();
    return append(text);
}

ByteString& ByteString::assignString(const ByteString& other)
{
    // Clearing would free the characters about to be copied, so self-assignment has to return
    // first.
    if (&other == this)
        return *this;
    clear();
    return append(other.c_str());
}

int32_t ByteString::find(const char* needle, int32_t start) const
{
    return needle != nullptr ? myText.find(needle, narrowLength(needle), start) : -1;
}

ByteString ByteString::substring(int32_t first, int32_t last) const
{
    ByteString result;
    myText.substringInto(result.myText, first, last);
    return result;
}

ByteString ByteString::trimmed() const
{
    ByteString result;
    myText.trimmedInto(result.myText);
    return result;
}

int32_t ByteString::nthIndexOf(int32_t n, char c) const { return myText.nthIndexOf(n, c); }

int32_t ByteString::indexNotOf(int32_t start, char c) const { return myText.indexNotOf(start, c); }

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

bool ByteString::readFrom(DataInput& input, uint32_t tag)
{
    clear();
    uint32_t n = input.available();
    // The length is a signed 32-bit number and the array needs one more place for the terminator,
    // hence the upper limit.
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
    // The array passes to myText, which frees it later; the length stops at the first zero byte,
    // even when more bytes were read.
    myText.adopt(buffer, narrowLength(buffer));
    return true;
}
