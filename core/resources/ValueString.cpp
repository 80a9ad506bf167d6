/*
 * A UTF-16 string value that owns its buffer and copies text on every transfer. Nearly all changes
 * end in setText, which builds a new terminated buffer and then replaces the old one; trimming and
 * case changes work in place instead. Narrow text and integers are widened first. A null buffer
 * (no text) differs from an allocated empty text, and comparisons and searches depend on that
 * difference. When memory runs out the value falls back to no text, without reporting an error.
 */
#include "core/resources/ValueString.h"

#include "core/resources/Resource.h"
#include "core/resources/ResourceManager.h"
#include "core/resources/ResourceTypes.h"
#include "core/text/String.h"
#include "core/base/Text.h"

#include <cstring>
#include <new>

namespace {

constexpr int32_t IntTextCapacity = 16;  // "-2147483648" and its terminator

// The result may equal length, because that is a valid end position: with length 3, -1 gives 0 and
// 9 gives 3.
int32_t clampIndex(int32_t index, int32_t length)
{
    if (index < 0)
        return 0;
    return index > length ? length : index;
}

// Widens an 8-bit text into a fresh buffer; null when it cannot be allocated.
char16_t* widened(const char* text, int32_t* length)
{
    // The length is set even when the allocation fails, so callers must test the pointer; they
    // also own the buffer and free it with delete[].
    int32_t n = narrowLength(text);
    char16_t* wide = new (std::nothrow) char16_t[static_cast<size_t>(n) + 1];
    if (wide)
        narrowToWide(wide, text);
    *length = n;
    return wide;
}

}  // namespace

ValueString::ValueString() : myData(nullptr), myLength(0) {}

ValueString::ValueString(const char16_t* text) : ValueString() { assignWide(text); }

ValueString::ValueString(const char* text) : ValueString() { assignNarrow(text); }

// Reads at most count units but stops early at a terminator; a count of 0 means no limit. From
// "abc", count 2 gives "ab", while 0 or 5 gives "abc". Null text or a negative count leaves no
// text.
ValueString::ValueString(const char16_t* text, int32_t count) : ValueString()
{
    if (!text || count < 0)
        return;
    int32_t n = 0;
    while (text[n] && (count == 0 || n < count))
        ++n;
    setText(text, n, nullptr, 0);
}

ValueString::ValueString(const ValueString& other) : ValueString()
{
    if (other.myData)
        setText(other.myData, other.myLength, nullptr, 0);
}

ValueString& ValueString::operator=(const ValueString& other)
{
    if (&other != this)
        assign(other);
    return *this;
}

ValueString::~ValueString() { clear(); }

void ValueString::clear()
{
    delete[] myData;
    myData = nullptr;
    myLength = 0;
}

// Either source may point into this object's own buffer, as the append methods do with myData, so
// the copy must be finished before clear frees it. The total must stay below INT32_MAX so that the
// length plus terminator still fits. If the total is too large or memory is short, the old text is
// dropped as well.
void ValueString::setText(const char16_t* a, int32_t lengthA, const char16_t* b, int32_t lengthB)
{
    int64_t total = static_cast<int64_t>(lengthA) + lengthB;
    char16_t* fresh = total < INT32_MAX ? new (std::nothrow) char16_t[static_cast<size_t>(total) + 1] : nullptr;
    if (fresh) {
        if (lengthA > 0)
            std::memcpy(fresh, a, static_cast<size_t>(lengthA) * sizeof(char16_t));
        if (lengthB > 0)
            std::memcpy(fresh + lengthA, b, static_cast<size_t>(lengthB) * sizeof(char16_t));
        fresh[total] = 0;
    }
    clear();
    if (fresh) {
        myData = fresh;
        myLength = static_cast<int32_t>(total);
    }
}

// The parameter is an independent copy, so assigning a value to itself works.
void ValueString::assign(ValueString other)
{
    if (other.myData)
        setText(other.myData, other.myLength, nullptr, 0);
    else
        clear();
}

void ValueString::assignWide(const char16_t* text)
{
    if (text)
        setText(text, wideLength(text), nullptr, 0);
    else
        clear();
}

void ValueString::assignNarrow(const char* text)
{
    if (!text) {
        clear();
        return;
    }
    int32_t n = 0;
    char16_t* wide = widened(text, &n);
    if (wide)
        setText(wide, n, nullptr, 0);
    else
        clear();
    delete[] wide;
}

void ValueString::assignInt(int32_t value)
{
    char digits[IntTextCapacity];
    formatNarrow(digits, sizeof digits, "%d", value);
    assignNarrow(digits);
}

void ValueString::assignChar(char16_t unit)
{
    // A zero unit would be a terminator inside the text, so it means no text.
    if (unit == 0) {
        clear();
        return;
    }
    setText(&unit, 1, nullptr, 0);
}

void ValueString::append(ValueString other)
{
    if (other.myLength <= 0 || !other.myData)
        return;
    setText(myData, myLength, other.myData, other.myLength);
}

// Null or empty input leaves the value untouched, including one that has no text yet.
void ValueString::appendWide(const char16_t* text)
{
    int32_t n = text ? wideLength(text) : 0;
    if (n <= 0)
        return;
    setText(myData, myLength, text, n);
}

void ValueString::appendNarrow(const char* text)
{
    if (!text || !*text)
        return;
    int32_t n = 0;
    char16_t* wide = widened(text, &n);
    // If widening fails the existing text is cleared too, matching what setText does when it
    // cannot allocate.
    if (wide)
        setText(myData, myLength, wide, n);
    else
        clear();
    delete[] wide;
}

void ValueString::appendInt(int32_t value)
{
    char digits[IntTextCapacity];
    formatNarrow(digits, sizeof digits, "%d", value);
    appendNarrow(digits);
}

// Leaves this object alone. A side without text counts as length 0, so joining two such values
// gives an allocated empty text, not a null buffer.
ValueString ValueString::concat(ValueString other) const
{
    ValueString result;
    result.setText(myData, myData ? myLength : 0, other.myData, other.myData ? other.myLength : 0);
    return result;
}

ValueString ValueString::concatWide(const char16_t* text) const
{
    ValueString result;
    result.setText(myData, myData ? myLength : 0, text, text ? wideLength(text) : 0);
    return result;
}

// A value without text equals nothing, not even another one without text, whereas two allocated
// empty texts are equal.
bool ValueString::equals(ValueString other) const
{
    if (!myData || !other.myData || myLength != other.myLength)
        return false;
    return std::memcmp(myData, other.myData, static_cast<size_t>(myLength) * sizeof(char16_t)) == 0;
}

bool ValueString::isSameText(ValueString other) const { return equals(other); }

bool ValueString::equalsWide(const char16_t* text) const { return myData && text && compareWide(myData, text) == 0; }

// True only when the first match lies at index 0. An empty or null prefix is never found, so the
// answer is then false.
bool ValueString::startsWith(const char16_t* text) const { return indexOfWideFrom(text, 0) == 0; }

bool ValueString::startsWith(ValueString other) const { return indexOfWideFrom(other.myData, 0) == 0; }

int32_t ValueString::indexOfChar(char16_t unit) const { return indexOfCharFrom(unit, 0); }

int32_t ValueString::indexOfCharFrom(char16_t unit, int32_t start) const
{
    if (!myData || start > myLength)
        return -1;
    // A start equal to the length is allowed because it lands on the terminator, which ends the
    // loop at once. For the same reason a search for unit 0 returns -1.
    for (int32_t i = start < 0 ? 0 : start; myData[i]; ++i)
        if (myData[i] == unit)
            return i;
    return -1;
}

int32_t ValueString::indexOf(ValueString other) const { return indexOfWideFrom(other.myData, 0); }

int32_t ValueString::indexOfWideFrom(const char16_t* needle, int32_t start) const
{
    if (!myData || !needle || !needle[0])
        return -1;
    // Searching "banana" for "ana" from 2 skips the n at index 2 and matches at 3. A negative
    // start counts as 0, and a start past the end never enters the loop.
    for (int32_t i = start < 0 ? 0 : start; i < myLength; ++i) {
        if (myData[i] != needle[0])
            continue;
        // Both texts are terminated, so the first mismatch (at the latest our terminator
        // against a needle unit) ends the comparison inside both.
        int32_t j = 1;
        while (needle[j] && myData[i + j] == needle[j])
            ++j;
        if (!needle[j])
            return i;
    }
    return -1;
}

// Clamping first matters: for "abc" from 7, substring receives (3, 3) and returns an empty text,
// where (7, 3) would return no text.
ValueString ValueString::substringFrom(int32_t start) const { return substring(clampIndex(start, myLength), myLength); }

// The end is exclusive, and both bounds are clamped once their order has been checked. On "hello",
// (-2, 3) gives "hel" and (2, 99) gives "llo".
ValueString ValueString::substring(int32_t start, int32_t end) const
{
    ValueString result;
    if (end < start)
        return result;
    start = clampIndex(start, myLength);
    end = clampIndex(end, myLength);
    if (end < start)
        end = start;
    result.setText(myData ? myData + start : nullptr, end - start, nullptr, 0);
    return result;
}

// Changes this object as well as returning a copy, and removes only the space character, not tabs
// or line breaks. For "  ab ", first is 2 and last is 4, so two units move to the front. Source
// and target can overlap, hence memmove.
ValueString ValueString::trimmed()
{
    if (myData) {
        int32_t first = 0;
        while (first < myLength && myData[first] == u' ')
            ++first;
        int32_t last = myLength;
        while (last > first && myData[last - 1] == u' ')
            --last;
        int32_t n = last - first;
        std::memmove(myData, myData + first, static_cast<size_t>(n) * sizeof(char16_t));
        myData[n] = 0;
        myLength = n;
    }
    return *this;
}

// The object itself is converted, and the returned value is a separate copy of the result.
ValueString ValueString::toUpperCase()
{
    if (myData && myLength > 0)
        toUpperInPlace(myData);
    return *this;
}

ValueString ValueString::toLowerCase()
{
    if (myData && myLength > 0)
        toLowerInPlace(myData);
    return *this;
}

ValueString ValueString::fromInt(int32_t value)
{
    ValueString result;
    result.assignInt(value);
    return result;
}

int32_t ValueString::toInt() const
{
    if (!myData)
        return 0;
    char* narrow = new (std::nothrow) char[static_cast<size_t>(myLength) + 1];
    if (!narrow)
        return 0;
    // The count includes the terminator, so parseInt gets a terminated string. No text and a
    // failed allocation both give 0, which callers cannot tell from a real zero.
    wideToNarrow(narrow, myData, myLength + 1);
    int32_t value = parseInt(narrow);
    delete[] narrow;
    return value;
}

int32_t ValueString::digitValue() const
{
    // Only a text of exactly one unit is parsed; "12" gives 0.
    if (!myData || myLength != 1)
        return 0;
    char digit[2] = {narrowUnit(myData[0]), 0};
    return parseInt(digit);
}

// An id out of range, a missing manager, a failed load or a resource of another type all leave the
// text empty, with no error reported.
ValueString ValueString::fromTextId(int32_t textId)
{
    String text;
    text.assignNarrow("");
    ResourceManager* manager = findResourceManager();
    Resource* resource = nullptr;
    if (textId > 0 && textId != 0x7FFF && manager &&
        manager->load(static_cast<uint32_t>(textId), &resource) != ResourceLoad_Failed && resource) {
        // The type id is checked before the cast, since the manager returns a plain Resource. The
        // characters are copied into the local text before release, so the result does not depend
        // on the resource staying loaded.
        if (resource->typeId() == TypeId_TextResource && static_cast<TextResource*>(resource)->text())
            text.appendString(*static_cast<TextResource*>(resource)->text());
        manager->release(&resource);
    }
    ValueString value(text.chars(), text.length());
    return value.toUpperCase();
}
