// Text resources, line wrapping and placeholder substitution.
//
// Text resources (the 0x21FF.... ids) load through the resource manager in the current language
// and are released again at once. wrapText breaks a text into lines no wider than a pixel width:
// at newlines, after spaces (which the trimming of each line drops) and before and after every
// CJK break character; a word wider than the line is cut after the most characters that fit,
// counted from its first non-space, and a word whose first character does not fit stays whole.
// Placeholders are "%0S", "%1S", ...; every argument is upper-cased in place, whether or not its
// placeholder occurs, and only the first occurrence of each placeholder is replaced.
#pragma once

#include "core/containers/Array.h"
#include "core/resources/ValueString.h"

#include <cstdint>

class Font;
class String;

// out becomes empty, then receives the text of the id (empty when it does not load).
void loadText(String& out, int32_t textId);
// Appends the text of the id; out is unchanged when it does not load.
void assignTextResource(String& out, int32_t textId);

// The lines of the text (one empty line for an empty or null text). font may be null: every
// width is then 0.
Array<ValueString> wrapText(const char16_t* text, int32_t maxWidth, Font* font);
Array<ValueString> wrapString(const ValueString& text, int32_t maxWidth, Font* font);
// The next position after pos at which a line may end (pos lies within the text).
int32_t nextBreakPosition(const char16_t* text, int32_t pos);
bool isCjkBreakChar(int32_t ch);

ValueString substituteArgs(const ValueString& text, Array<ValueString>& args);
// The text with the first occurrence of pattern replaced by the replacement, which is upper-cased
// in place first.
ValueString replaceFirst(const ValueString& text, const ValueString& pattern, ValueString& replacement);
