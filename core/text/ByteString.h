// ByteString: an Object owning a zero-terminated 8-bit text (property values, device names).
//
// The buffer is null for a string that was never given text. Appending builds the whole new text
// in a fresh buffer; when that cannot be allocated the string stays as it was. find does not try
// the last possible position, so a needle that would end on the last character is not found: the
// properties reader relies on that for a separator at the end of a line.
#pragma once

#include "core/base/Object.h"
#include "core/text/TextBuffer.h"

#include <cstdint>

class DataInput;

class ByteString : public Object {
public:
    ByteString();
    explicit ByteString(const char* text);
    ByteString(const ByteString& other);
    ByteString& operator=(const ByteString& other);
    ~ByteString() override;

    const char* c_str() const { return myText.units(); }
    int32_t length() const { return myText.length(); }
    // The character at index, sign-extended; the index is not checked.
    int32_t at(int32_t index) const { return static_cast<signed char>(myText.units()[index]); }

    void clear();
    // A null text changes nothing.
    ByteString& append(const char* text);
    ByteString& appendString(const ByteString& other);
    ByteString& assign(const char* text);
    ByteString& assignString(const ByteString& other);

    // First position p >= start with p < length - needle length where the needle occurs;
    // an empty needle gives start when start <= length; -1 otherwise.
    int32_t find(const char* needle, int32_t start) const;
    // The walk of String::substring, on characters.
    ByteString substring(int32_t first, int32_t last) const;
    // Without leading and trailing tab, line feed, form feed, carriage return and space.
    ByteString trimmed() const;
    // The n-th occurrence (counted from 1; 0 means the last); -1 when there is none.
    int32_t nthIndexOf(int32_t n, char c) const;
    // First index >= start (a negative start counts as 0) whose character differs; -1 when none.
    int32_t indexNotOf(int32_t start, char c) const;

    // Under the tag TypeId_ByteString, replaces the text with every byte still available in the
    // stream (the text ends at its first zero byte). False, and empty, for another tag, an empty
    // stream or a failed allocation.
    bool readFrom(DataInput& input, uint32_t tag);

private:
    TextBuffer<char> myText;
};

ByteString operator+(const ByteString& left, const ByteString& right);
ByteString operator+(const ByteString& left, const char* right);
ByteString operator+(const char* left, const ByteString& right);
