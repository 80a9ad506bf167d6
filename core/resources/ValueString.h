// ValueString: the game code's text value, a zero-terminated UTF-16 text with its length.
//
// Values are copied deeply and share nothing; operations documented as taking another value
// "by value" take their own copy. Data is null for a value that was never given text; a value
// can also hold an empty text (data with only the terminator). Every change builds the whole new
// text in a fresh buffer; a text that cannot be allocated leaves the value empty (data null).
// No operation reports an error. Indices given to charAt and unitPointer are not checked; every
// search and substring keeps within the text.
//
// fromTextId loads a localised text through the current game root's resource manager, in the
// current language, and upper-cases it; ids 0 and below and 0x7FFF stand for no text.
#pragma once

#include <cstdint>

class ValueString {
public:
    ValueString();
    // A null text gives an empty value.
    explicit ValueString(const char16_t* text);
    // Widened unit by unit (Latin-1).
    explicit ValueString(const char* text);
    // The first count units of text (fewer when it ends first); count 0 means the whole text.
    // A negative count or a null text gives an empty value.
    ValueString(const char16_t* text, int32_t count);
    ValueString(const ValueString& other);
    ValueString& operator=(const ValueString& other);
    ~ValueString();

    int32_t length() const { return myLength; }
    int32_t size() const { return myLength; }
    const char16_t* chars() const { return myData; }
    char16_t charAt(int32_t index) const { return myData[index]; }
    const char16_t* unitPointer(int32_t index) const { return myData ? myData + index : nullptr; }
    bool isEmpty() const { return !myData || myLength <= 0; }

    void assign(ValueString other);
    void assignWide(const char16_t* text);
    void assignNarrow(const char* text);
    // The decimal form, as "%d" prints it.
    void assignInt(int32_t value);
    // A one-unit text; the unit 0 gives an empty value.
    void assignChar(char16_t unit);

    // Appending an empty text changes nothing.
    void append(ValueString other);
    void appendWide(const char16_t* text);
    void appendNarrow(const char* text);
    void appendInt(int32_t value);

    // This text followed by the other; a missing text counts as empty.
    ValueString concat(ValueString other) const;
    ValueString concatWide(const char16_t* text) const;

    // True when both hold data and the texts are equal unit for unit.
    bool equals(ValueString other) const;
    bool isSameText(ValueString other) const;
    bool equalsWide(const char16_t* text) const;
    // True when the first occurrence of the text is at index 0 (an empty text is never found).
    bool startsWith(const char16_t* text) const;
    bool startsWith(ValueString other) const;

    int32_t indexOfChar(char16_t unit) const;
    // First index >= start holding the unit; -1 when absent or start lies past the text.
    int32_t indexOfCharFrom(char16_t unit, int32_t start) const;
    int32_t indexOf(ValueString other) const;
    // First index >= start where the needle begins; an empty needle is never found (-1).
    int32_t indexOfWideFrom(const char16_t* needle, int32_t start) const;

    // The units from start to the end (start is kept within 0 .. length).
    ValueString substringFrom(int32_t start) const;
    // Units start .. end - 1 (both kept within 0 .. length): an empty text when start == end,
    // an empty value when end < start.
    ValueString substring(int32_t start, int32_t end) const;

    // These change the value itself and return a copy of the result.
    // Removes leading and trailing spaces (unit 32 only; tabs and line breaks stay).
    ValueString trimmed();
    // The engine's own locale-free 16-bit case mapping.
    ValueString toUpperCase();
    ValueString toLowerCase();

    static ValueString fromInt(int32_t value);
    // The text resource of the id, upper-cased; empty when there is no text or it does not load.
    static ValueString fromTextId(int32_t textId);
    // The text narrowed and read as a decimal integer the way atoi reads it.
    int32_t toInt() const;
    // The decimal value of a one-unit text, read the same way.
    int32_t digitValue() const;

private:
    // Replaces the text with a followed by b (either may be this value's own data).
    void setText(const char16_t* a, int32_t lengthA, const char16_t* b, int32_t lengthB);
    void clear();

    char16_t* myData;
    int32_t myLength;
};
