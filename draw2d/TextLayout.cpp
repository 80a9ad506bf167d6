#include "draw2d/TextLayout.h"

#include "core/containers/PtrArray.h"
#include "core/resources/Resource.h"
#include "core/resources/ResourceManager.h"
#include "core/resources/ResourceTypes.h"
#include "core/text/String.h"
#include "draw2d/Font.h"
#include "draw2d/FontFace.h"

#include <new>

namespace {

constexpr char16_t Space = 32;
constexpr char16_t Newline = 10;

int32_t textLength(const char16_t* text)
{
    int32_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

// Widths of ranges [a, b) of one text. The candidates of a line share their start and grow, so
// the width of a longer candidate extends the last one: a face's width of n characters is the
// sum of their steps less one spacing, which makes width(a, c) = width(a, b) + width(b - 1, c) -
// width(b - 1, b) exact without knowing the spacing.
class RangeWidths {
public:
    RangeWidths(const char16_t* text, Font* font)
        : myText(text), myFace(font ? font->face() : nullptr), myStart(-1), myEnd(-1), myWidth(0)
    {}

    int32_t of(int32_t a, int32_t b)
    {
        if (!myFace)
            return 0;
        if (a == myStart && b == myEnd)
            return myWidth;
        if (a == myStart && myEnd > a && b > myEnd) {
            const char16_t* seam = myText + myEnd - 1;
            myWidth += myFace->measure(seam, b - myEnd + 1, -1, nullptr) - myFace->measure(seam, 1, -1, nullptr);
        } else {
            myWidth = measure(a, b);
        }
        myStart = a;
        myEnd = b;
        return myWidth;
    }

    int32_t measure(int32_t a, int32_t b) const { return myFace ? myFace->measure(myText + a, b - a, -1, nullptr) : 0; }

private:
    const char16_t* myText;
    FontFace* myFace;
    int32_t myStart;
    int32_t myEnd;
    int32_t myWidth;
};

void trimRange(const char16_t* text, int32_t from, int32_t to, int32_t* a, int32_t* b)
{
    while (from < to && text[from] == Space)
        ++from;
    while (to > from && text[to - 1] == Space)
        --to;
    *a = from;
    *b = to;
}

ValueString rangeText(const char16_t* text, int32_t a, int32_t b)
{
    // The units constructor reads a count of 0 as the whole text.
    return b > a ? ValueString(text + a, b - a) : ValueString(u"");
}

}  // namespace

void loadText(String& out, int32_t textId)
{
    out.assignNarrow("");
    assignTextResource(out, textId);
}

void assignTextResource(String& out, int32_t textId)
{
    ResourceManager* manager = findResourceManager();
    Resource* resource = nullptr;
    if (!manager || manager->load(static_cast<uint32_t>(textId), &resource) == ResourceLoad_Failed || !resource)
        return;
    if (resource->typeId() == TypeId_TextResource) {
        if (const String* text = static_cast<TextResource*>(resource)->text())
            out.appendString(*text);
    }
    manager->release(&resource);
}

bool isCjkBreakChar(int32_t ch)
{
    return (ch >= 0x2E80 && ch <= 0xAC00) || (ch >= 0xF900 && ch <= 0xFB00) || (ch >= 0xFF00 && ch <= 0xFFE0);
}

int32_t nextBreakPosition(const char16_t* text, int32_t pos)
{
    if (isCjkBreakChar(text[pos]))
        return pos + 1;
    if (text[pos] == 0)
        return pos;
    // A text that opens with a space looks for its break from the second character on, and
    // that character itself is not tested for CJK.
    if (pos == 0 && text[0] == Space) {
        pos = 1;
        if (text[1] == 0)
            return 1;
    }
    if (text[pos] == Space)
        return pos + 1;
    // One pass: a CJK character before the next space breaks before it; else after the space;
    // else at the end.
    for (int32_t j = pos + 1;; ++j) {
        const char16_t c = text[j];
        if (c == 0)
            return j;
        if (c == Space)
            return j + 1;
        if (isCjkBreakChar(c))
            return j;
    }
}

Array<ValueString> wrapText(const char16_t* text, int32_t maxWidth, Font* font)
{
    if (!text)
        text = u"";
    const int32_t length = textLength(text);
    RangeWidths widths(text, font);
    PtrArray lines;
    int32_t newlineFrom = -1;  // the newline search below is valid for line starts from here
    int32_t newlineAt = -1;
    int32_t lineStart = 0;
    do {
        if (newlineFrom < 0 || lineStart < newlineFrom || (newlineAt >= 0 && newlineAt < lineStart)) {
            newlineFrom = lineStart;
            newlineAt = -1;
            for (int32_t j = lineStart; j < length; ++j) {
                if (text[j] == Newline) {
                    newlineAt = j;
                    break;
                }
            }
        }
        int32_t nl = newlineAt;
        if (nl >= 0) {
            while (nl + 1 < length && text[nl + 1] == Newline)
                ++nl;
        }

        int32_t i = lineStart;
        int32_t a = lineStart;
        int32_t b = lineStart;
        for (;;) {
            const int32_t start = i;
            const int32_t previousA = a;
            const int32_t previousB = b;
            i = nextBreakPosition(text, i);
            if (nl >= 0 && nl < i)
                i = nl;
            trimRange(text, lineStart, i, &a, &b);
            if (b > a && widths.of(a, b) > maxWidth) {
                if (start == lineStart) {
                    // The cut is counted from the first non-space, so the trimmed leading
                    // spaces are neither repeated nor lost.
                    int32_t k = b - a - 1;
                    while (k >= 1 && widths.measure(a, a + k) > maxWidth)
                        --k;
                    if (k >= 1) {
                        i = a + k;
                        b = a + k;
                    }
                } else {
                    i = start;
                    a = previousA;
                    b = previousB;
                }
                break;
            }
            if (i == nl) {
                i = nl + 1;
                break;
            }
            if (i >= length)
                break;
        }
        ValueString* line = new (std::nothrow) ValueString(rangeText(text, a, b));
        if (line && lines.append(line) != 0) {
            delete line;
            line = nullptr;
        }
        lineStart = i;
    } while (lineStart < length);

    Array<ValueString> result(lines.size());
    for (int32_t n = 0; n < lines.size(); ++n) {
        ValueString* line = static_cast<ValueString*>(lines.at(n));
        if (result.length() == lines.size())
            *result.at(n) = *line;
        delete line;
    }
    return result;
}

Array<ValueString> wrapString(const ValueString& text, int32_t maxWidth, Font* font)
{
    return wrapText(text.chars(), maxWidth, font);
}

ValueString replaceFirst(const ValueString& text, const ValueString& pattern, ValueString& replacement)
{
    replacement.toUpperCase();
    const int32_t p = text.indexOf(pattern);
    if (p < 0)
        return text;
    ValueString result = text.substring(0, p);
    result.append(replacement);
    result.append(text.substringFrom(p + pattern.length()));
    return result;
}

ValueString substituteArgs(const ValueString& text, Array<ValueString>& args)
{
    ValueString result(text);
    for (int32_t i = 0; i < args.length(); ++i) {
        ValueString pattern("%");
        pattern.appendInt(i);
        pattern.appendNarrow("S");
        result = replaceFirst(result, pattern, *args.at(i));
    }
    return result;
}
