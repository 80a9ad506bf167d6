// String: the engine's text object, an Object owning a zero-terminated UTF-16 buffer.
//
// The buffer is null for a String that was never given text; a String given an empty text holds
// a one-unit buffer with only the terminator, so chars() is then an empty text, not null.
// Appending builds the whole new text in a fresh buffer; when that cannot be allocated the String
// stays as it was. 8-bit text is widened unit by unit (Latin-1). Searches and substrings keep
// within the text.
#pragma once

#include "core/base/Object.h"
#include "core/text/TextBuffer.h"

#include <cstdint>

class DataInput;

class String : public Object {
public:
    String();
    explicit String(const char16_t* text);
    explicit String(const char* text);
    String(const String& other);
    String& operator=(const String& other);
    ~String() override;

    const char16_t* chars() const { return myText.units(); }
    int32_t length() const { return myText.length(); }

    // Frees the buffer; length 0.
    void clear();
    // A null text changes nothing.
    String& append(const char16_t* text);
    String& appendNarrow(const char* text);
    String& appendString(const String& other);
    String& assignWide(const char16_t* text);
    String& assignNarrow(const char* text);
    String& assignString(const String& other);

    // The units first .. last; see substringWalk for the whole rule.
    String substring(int32_t first, int32_t last) const;
    // Without leading and trailing tab, line feed, form feed, carriage return and space.
    String trimmed() const;
    // First index >= start where the needle occurs, trying start indices below
    // length - needle length only (a needle that would end on the last unit is not found);
    // an empty needle gives start when start <= length; -1 when not found.
    int32_t find(const char16_t* needle, int32_t start) const;
    // Index of the n-th occurrence (counted from 1; 0 means the last); -1 when there is none.
    int32_t nthIndexOf(int32_t n, char16_t unit) const;
    // First index >= start (a negative start counts as 0) whose unit differs; -1 when none.
    int32_t indexNotOf(int32_t start, char16_t unit) const;

    // Replaces the text with every byte still available in the stream: raw little-endian UTF-16
    // under the tag TypeId_String, UTF-8 under TextEncoding_Utf8 (malformed UTF-8 gives an empty
    // text). False, and empty, for another tag, an empty stream or a failed allocation.
    bool readFrom(DataInput& input, uint32_t encodingTag);

private:
    TextBuffer<char16_t> myText;
};

// Concatenation: a copy of the side that has text (a String with a buffer or a non-null text)
// with the other side appended when it has text too.
String operator+(const String& left, const String& right);
String operator+(const String& left, const char16_t* right);
String operator+(const char16_t* left, const String& right);
String operator+(const String& left, const char* right);
String operator+(const char* left, const String& right);
