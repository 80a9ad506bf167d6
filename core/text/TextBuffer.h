// TextBuffer<Unit>: the buffer logic String (UTF-16) and ByteString (8-bit) share.
//
// An owned, zero-terminated array of units with its length. The array is null for a text that was
// never given one; an empty text is a one-unit array holding only the terminator. Every change
// builds the whole new text in a fresh array first, so when that cannot be allocated the text
// stays as it was. Searches and substrings keep within the text.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

// The walk behind the substrings over a text of `length` units: a negative first counts as 0 and
// a negative last means down to position 0; with last >= first the units first .. last come
// forward, cut at the end of the text; with last < first they come backward from first down to
// last, and a backward walk from the end of the text or beyond gives nothing. Sets the first
// position, the number of units and the step (+1 or -1); false when the walk yields no unit.
// Callers also stop at a zero unit.
bool substringWalk(int32_t length, int32_t first, int32_t last, int32_t* start, int32_t* count, int32_t* step);

template <typename Unit>
class TextBuffer {
public:
    TextBuffer() = default;
    ~TextBuffer() { clear(); }
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    const Unit* units() const { return myUnits; }
    int32_t length() const { return myLength; }

    void clear()
    {
        delete[] myUnits;
        myUnits = nullptr;
        myLength = 0;
    }

    // The text becomes a followed by b (either may be this buffer's own units); false, leaving
    // the text as it was, when the new array cannot be allocated or would be too long.
    bool set(const Unit* a, int32_t lengthA, const Unit* b, int32_t lengthB)
    {
        const int64_t total = static_cast<int64_t>(lengthA) + lengthB;
        if (total >= INT32_MAX)
            return false;
        Unit* fresh = new (std::nothrow) Unit[static_cast<size_t>(total) + 1];
        if (fresh == nullptr)
            return false;
        if (lengthA > 0)
            std::memcpy(fresh, a, static_cast<size_t>(lengthA) * sizeof(Unit));
        if (lengthB > 0)
            std::memcpy(fresh + lengthA, b, static_cast<size_t>(lengthB) * sizeof(Unit));
        fresh[total] = 0;
        adopt(fresh, static_cast<int32_t>(total));
        return true;
    }

    // Takes over a zero-terminated array of that length (from new[]).
    void adopt(Unit* units, int32_t length)
    {
        delete[] myUnits;
        myUnits = units;
        myLength = length;
    }

    // out := the units first .. last by substringWalk, stopping at a zero unit; an empty text
    // when this one has no array or the walk yields nothing. out is left alone when memory runs
    // out. out must not be this buffer.
    void substringInto(TextBuffer& out, int32_t first, int32_t last) const
    {
        int32_t start = 0, count = 0, step = 0;
        if (myUnits == nullptr || !substringWalk(myLength, first, last, &start, &count, &step)) {
            out.set(nullptr, 0, nullptr, 0);
            return;
        }
        Unit* units = new (std::nothrow) Unit[static_cast<size_t>(count) + 1];
        if (units == nullptr)
            return;
        int32_t n = 0;
        for (int32_t p = start; n < count && myUnits[p]; p += step)
            units[n++] = myUnits[p];
        units[n] = 0;
        out.adopt(units, n);
    }

    // out := the text without leading and trailing tab, line feed, form feed, carriage return
    // and space.
    void trimmedInto(TextBuffer& out) const
    {
        int32_t first = 0;
        while (first < myLength && isBlank(myUnits[first]))
            ++first;
        int32_t last = myLength - 1;
        while (last >= first && isBlank(myUnits[last]))
            --last;
        if (last < first) {
            out.set(nullptr, 0, nullptr, 0);
            return;
        }
        substringInto(out, first, last);
    }

    // First p >= start with p < length - needleLength where the needle occurs; an empty needle
    // gives start when start <= length; -1 otherwise.
    int32_t find(const Unit* needle, int32_t needleLength, int32_t start) const
    {
        if (needle == nullptr)
            return -1;
        if (needleLength == 0)
            return start <= myLength ? start : -1;
        for (int32_t p = start < 0 ? 0 : start; p < myLength - needleLength; ++p)
            if (std::memcmp(myUnits + p, needle, static_cast<size_t>(needleLength) * sizeof(Unit)) == 0)
                return p;
        return -1;
    }

    // The n-th occurrence (counted from 1; 0 means the last); -1 when there is none.
    int32_t nthIndexOf(int32_t n, Unit unit) const
    {
        if (n < 0)
            return -1;
        int32_t found = -1;
        int32_t seen = 0;
        for (int32_t i = 0; i < myLength; ++i) {
            if (myUnits[i] != unit)
                continue;
            found = i;
            if (++seen == n)
                return i;
        }
        return n == 0 ? found : -1;
    }

    // First index >= start (a negative start counts as 0) whose unit differs; -1 when none.
    int32_t indexNotOf(int32_t start, Unit unit) const
    {
        for (int32_t i = start < 0 ? 0 : start; i < myLength; ++i)
            if (myUnits[i] != unit)
                return i;
        return -1;
    }

private:
    static bool isBlank(Unit u) { return u == 9 || u == 10 || u == 12 || u == 13 || u == 32; }

    Unit* myUnits = nullptr;
    int32_t myLength = 0;
};
