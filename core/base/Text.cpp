/*
 * Converts and formats text without consulting the process locale. One sequence reader serves both
 * UTF-8 decoding and counting, and one length rule serves both measuring and encoding; the record
 * forms wrap these around a two-byte prefix. Copying, comparing and narrowing treat a null source
 * as empty text, while case mapping goes unit by unit. Wide formatting parses each field into a
 * small description, reads its argument from a private copy of the list, and sends the result
 * through a bounded writer that goes on counting once the buffer is full.
 */
#include "core/base/Text.h"

#include <climits>
#include <cstdio>

namespace {

// The top two bits of a continuation byte are 10, so 0x80 to 0xBF pass.
bool isContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// Length in bytes of the sequence at bytes[i] and its unit; 0 when malformed or cut off.
int32_t readSequence(const uint8_t* bytes, int32_t byteCount, int32_t i, char16_t* unit)
{
    // The caller must ensure i < byteCount, because the lead byte is read before any bounds test.
    const uint8_t lead = bytes[i];
    // The high four bits choose the length. Values 8 to 11 are stray continuation bytes and 15
    // would start a four-byte form, so both end in the default.
    switch (lead >> 4) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7: *unit = lead; return 1;
    case 12:
    case 13:
        // The bounds test comes first so that a cut-off sequence is never read past its end. C3 A9
        // gives (3 << 6) | 0x29 = 0xE9.
        if (i + 1 >= byteCount || !isContinuation(bytes[i + 1]))
            return 0;
        *unit = static_cast<char16_t>(((lead & 0x1F) << 6) | (bytes[i + 1] & 0x3F));
        return 2;
    case 14:
        if (i + 2 >= byteCount || !isContinuation(bytes[i + 1]) || !isContinuation(bytes[i + 2]))
            return 0;
        *unit = static_cast<char16_t>(((lead & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F));
        return 3;
    default: return 0;
    }
}

// Must agree with the branches of encodeUtf8. Unit 0 fails the first test and counts as two bytes,
// matching its C0 80 form; each half of a surrogate pair counts three.
int32_t unitUtf8Length(char16_t unit)
{
    if (unit >= 1 && unit <= 0x7F)
        return 1;
    return unit <= 0x7FF ? 2 : 3;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Ranges of Latin Extended-A whose upper-case letter is the even (or odd) unit of each pair.
bool inPairRange(char16_t u, bool* upperIsEven)
{
    // The ranges leave out 0x138, 0x149 and 0x178, which have no neighbour as their case partner.
    // Leaving them out is also where the parity flips: 0x100 is a capital, and so is 0x139.
    if (u >= 0x100 && u <= 0x137) {
        *upperIsEven = true;
        return true;
    }
    if (u >= 0x139 && u <= 0x148) {
        *upperIsEven = false;
        return true;
    }
    if (u >= 0x14A && u <= 0x177) {
        *upperIsEven = true;
        return true;
    }
    if (u >= 0x179 && u <= 0x17E) {
        *upperIsEven = false;
        return true;
    }
    return false;
}

}  // namespace

// --- UTF-8 ---------------------------------------------------------------------------------------

int32_t decodeUtf8(const uint8_t* source, int32_t byteCount, char16_t* destination, int32_t capacity)
{
    if (!source || !destination || capacity <= 0)
        return 0;
    int32_t written = 0;
    int32_t i = 0;
    // Both limits are tested before each read, so decoding stops quietly when the destination is
    // full, even if source bytes remain.
    while (i < byteCount && written < capacity) {
        char16_t unit = 0;
        const int32_t length = readSequence(source, byteCount, i, &unit);
        if (length == 0) {
            // Only the first unit is cleared; the units decoded after it stay in the buffer. A
            // caller therefore sees empty text together with a count that may be above zero.
            destination[0] = 0;
            return written;
        }
        destination[written++] = unit;
        i += length;
    }
    // With capacity 4 and the bytes "abcd", four units are written, then the terminator replaces
    // the 'd' at index 3, and the result is still 4.
    destination[written < capacity - 1 ? written : capacity - 1] = 0;
    return written;
}

int32_t utf8Length(const char16_t* source, int32_t unitCount)
{
    if (!source)
        return 0;
    int32_t length = 0;
    for (int32_t k = 0; k < unitCount; ++k)
        length += unitUtf8Length(source[k]);
    return length;
}

int32_t encodeUtf8(const char16_t* source, int32_t unitCount, uint8_t* destination, int32_t capacity)
{
    if (!source || !destination || capacity < 3)
        return 0;
    int32_t position = 0;
    // A unit may need three bytes, so this bound leaves room for the longest form without testing
    // inside the branches. With capacity 10 the last start position is 6, and the bytes end at
    // index 8 at the latest.
    for (int32_t k = 0; k < unitCount && position < capacity - 3; ++k) {
        const char16_t u = source[k];
        if (u >= 1 && u <= 0x7F) {
            destination[position++] = static_cast<uint8_t>(u);
        } else if (u <= 0x7FF) {
            // Unit 0 also comes here and becomes C0 80, so the output holds no zero byte. 0xE9
            // becomes C3 A9.
            destination[position++] = static_cast<uint8_t>(0xC0 | ((u >> 6) & 0x1F));
            destination[position++] = static_cast<uint8_t>(0x80 | (u & 0x3F));
        } else {
            // Four, six and six bits go into the three bytes: 0x20AC becomes E2 82 AC.
            destination[position++] = static_cast<uint8_t>(0xE0 | (u >> 12));
            destination[position++] = static_cast<uint8_t>(0x80 | ((u >> 6) & 0x3F));
            destination[position++] = static_cast<uint8_t>(0x80 | (u & 0x3F));
        }
    }
    // Measured from the source rather than from position, so a result larger than the room tells
    // the caller that the text was cut.
    return utf8Length(source, unitCount);
}

int32_t countUtf8Chars(const uint8_t* bytes, int32_t byteCount)
{
    if (!bytes)
        return 0;
    int32_t count = 0;
    // The count rises once per decoded sequence while i moves by its length. An error discards the
    // count gathered so far, so 0 means either empty or malformed input.
    for (int32_t i = 0; i < byteCount; ++count) {
        char16_t unit = 0;
        const int32_t length = readSequence(bytes, byteCount, i, &unit);
        if (length == 0)
            return 0;
        i += length;
    }
    return count;
}

int32_t decodeUtf8Record(const uint8_t* record, int32_t recordSize, char16_t* destination, int32_t capacity)
{
    if (!record || recordSize < 3)
        return 0;
    // The two prefix bytes are skipped, not read: recordSize alone decides how many bytes are
    // decoded. Records under three bytes return earlier and leave the destination untouched.
    return decodeUtf8(record + 2, recordSize - 2, destination, capacity);
}

int32_t encodeUtf8Record(const char16_t* source, int32_t unitCount, uint8_t* destination, int32_t capacity)
{
    if (!destination || capacity <= 2)
        return 0;
    // The text is encoded first because its length is needed for the prefix. If fewer than three
    // bytes remain after the prefix, encodeUtf8 gives 0 and the record is just two zero bytes.
    const int32_t length = encodeUtf8(source, unitCount, destination + 2, capacity - 2);
    // Low byte first: a length of 300 is stored as 2C 01.
    destination[0] = static_cast<uint8_t>(length & 0xFF);
    destination[1] = static_cast<uint8_t>((length >> 8) & 0xFF);
    return length + 2;
}

int32_t utf8RecordLength(const char16_t* source, int32_t unitCount) { return utf8Length(source, unitCount) + 2; }

int32_t countUtf8RecordChars(const uint8_t* record, int32_t recordSize)
{
    if (!record || recordSize < 3)
        return 0;
    return countUtf8Chars(record + 2, recordSize - 2);
}

// --- Parsing -------------------------------------------------------------------------------------

int32_t parseHex(const char* text)
{
    if (!text)
        return 0;
    // Unsigned, so that shifting high digits out is well defined. More than eight digits keep the
    // last eight, and "FFFFFFFF" comes back as -1.
    uint32_t value = 0;
    for (const char* p = text;; ++p) {
        uint32_t digit;
        if (*p >= '0' && *p <= '9')
            digit = static_cast<uint32_t>(*p - '0');
        else if (*p >= 'a' && *p <= 'f')
            digit = static_cast<uint32_t>(*p - 'a' + 10);
        else if (*p >= 'A' && *p <= 'F')
            digit = static_cast<uint32_t>(*p - 'A' + 10);
        else
            break;
        // Each digit moves the earlier ones up four bits: "1F" gives 1, then 16 | 15 = 31. Text
        // starting "0x" stops at the x and gives 0.
        value = (value << 4) | digit;
    }
    return static_cast<int32_t>(value);
}

int32_t parseInt(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    while (isBlank(*p))
        ++p;
    bool negative = false;
    // Either sign is stepped over, but only '-' sets the flag. A second sign is not a digit, so
    // "+-5" gives 0.
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // Accumulated unsigned because signed overflow would be undefined; negation by 0u - value also
    // wraps, so "-2147483648" comes out exactly.
    uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = value * 10u + static_cast<uint32_t>(*p - '0');
    return static_cast<int32_t>(negative ? 0u - value : value);
}

// --- 8- and 16-bit text --------------------------------------------------------------------------

int32_t narrowLength(const char* text)
{
    int32_t n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}

int32_t wideLength(const char16_t* text)
{
    int32_t n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}

// The destination must have room for the source and its terminator, as no size is passed. A null
// source leaves an empty text.
char* narrowCopy(char* destination, const char* source)
{
    int32_t i = 0;
    if (source)
        for (; source[i]; ++i)
            destination[i] = source[i];
    destination[i] = 0;
    return destination;
}

char* narrowConcat(char* destination, const char* source)
{
    // The copy starts on the old terminator. The source must not be the destination itself, since
    // its end would be overwritten before the loop reached it.
    narrowCopy(destination + narrowLength(destination), source);
    return destination;
}

char16_t* wideCopy(char16_t* destination, const char16_t* source)
{
    int32_t i = 0;
    if (source)
        for (; source[i]; ++i)
            destination[i] = source[i];
    destination[i] = 0;
    return destination;
}

char16_t* wideConcat(char16_t* destination, const char16_t* source)
{
    wideCopy(destination + wideLength(destination), source);
    return destination;
}

char16_t* wideCopyN(char16_t* destination, const char16_t* source, int32_t count)
{
    if (count <= 0)
        return destination;
    int32_t i = 0;
    if (source)
        for (; i < count && source[i]; ++i)
            destination[i] = source[i];
    // The rest of the count places is zero-filled, so all of them are written: count 4 turns "ab"
    // into a, b, 0, 0, and "abcd" into a, b, c, 0.
    for (; i < count; ++i)
        destination[i] = 0;
    destination[count - 1] = 0;
    return destination;
}

int32_t compareNarrow(const char* a, const char* b)
{
    const char* pa = a ? a : "";
    const char* pb = b ? b : "";
    for (;; ++pa, ++pb) {
        // The cast makes bytes from 0x80 up sort after ASCII even where char is signed.
        const int32_t ca = static_cast<uint8_t>(*pa);
        const int32_t cb = static_cast<uint8_t>(*pb);
        // Testing ca alone for zero is enough: the loop gets past the first test only when both
        // are equal, so both texts end here together.
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

int32_t compareWide(const char16_t* a, const char16_t* b)
{
    static const char16_t empty[1] = {0};
    const char16_t* pa = a ? a : empty;
    const char16_t* pb = b ? b : empty;
    for (;; ++pa, ++pb) {
        const int32_t ca = *pa;
        const int32_t cb = *pb;
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

// Going through uint8_t prevents sign extension: where char is signed, byte 0xE9 would otherwise
// widen to 0xFFE9.
char16_t widenUnit(char byte) { return static_cast<char16_t>(static_cast<uint8_t>(byte)); }

char narrowUnit(char16_t unit) { return unit <= 0xFF ? static_cast<char>(static_cast<uint8_t>(unit)) : '?'; }

char16_t* narrowToWide(char16_t* destination, const char* source)
{
    int32_t i = 0;
    if (source)
        for (; source[i]; ++i)
            destination[i] = widenUnit(source[i]);
    destination[i] = 0;
    return destination;
}

char* wideToNarrow(char* destination, const char16_t* source, int32_t size)
{
    if (size <= 0)
        return destination;
    int32_t i = 0;
    if (source)
        for (; i < size && source[i]; ++i)
            destination[i] = narrowUnit(source[i]);
    // A shorter text gets its terminator right after the last character, and the bytes between
    // that and the final one are left as they were. When the text fills the buffer, the line below
    // overwrites its last character.
    if (i < size)
        destination[i] = 0;
    destination[size - 1] = 0;
    return destination;
}

char* wideToNarrowCopy(char* destination, const char16_t* source)
{
    int32_t i = 0;
    if (source)
        for (; source[i]; ++i)
            destination[i] = narrowUnit(source[i]);
    destination[i] = 0;
    return destination;
}

char16_t toUpperUnit(char16_t u)
{
    if (u < 0x80)
        return (u >= 'a' && u <= 'z') ? static_cast<char16_t>(u - 0x20) : u;
    if (u < 0x100) {
        // 0xF7 is the division sign, which sits among the small letters without being one. The
        // sharp s at 0xDF lies below the range and stays unchanged.
        if (u >= 0xE0 && u <= 0xFE && u != 0xF7)
            return static_cast<char16_t>(u - 0x20);
        // The capital of 0xFF lies outside Latin-1, so the usual step of 0x20 does not apply.
        if (u == 0xFF)
            return 0x178;
        if (u == 0xB5)
            return 0x39C;  // micro sign: Greek capital mu
        return u;
    }
    if (u < 0x180) {
        // The dotted and dotless i lie inside the first pair range, so they must be handled before
        // the parity rule, which would pair them with each other.
        if (u == 0x130)
            return u;
        if (u == 0x131)
            return 'I';
        if (u == 0x17F)
            return 'S';
        bool upperIsEven = false;
        // A unit whose parity is not that of the capitals is the small letter, one above its
        // partner: 0x101 becomes 0x100, and 0x13A becomes 0x139.
        if (inPairRange(u, &upperIsEven) && ((u & 1) == 0) != upperIsEven)
            return static_cast<char16_t>(u - 1);
        return u;
    }
    if (u >= 0x386 && u <= 0x3CE) {
        if (u == 0x3AC)
            return 0x386;
        // The accented Greek letters do not follow the 0x20 step of the plain alphabet, so each
        // group has its own offset; here 0x3AD becomes 0x388.
        if (u >= 0x3AD && u <= 0x3AF)
            return static_cast<char16_t>(u - 0x25);
        if (u == 0x3C2)
            return 0x3A3;  // final sigma
        if ((u >= 0x3B1 && u <= 0x3C1) || (u >= 0x3C3 && u <= 0x3CB))
            return static_cast<char16_t>(u - 0x20);
        if (u == 0x3CC)
            return 0x38C;
        if (u >= 0x3CD)
            return static_cast<char16_t>(u - 0x3F);
        return u;
    }
    if (u >= 0x430 && u <= 0x44F)
        return static_cast<char16_t>(u - 0x20);
    // The second row of small Cyrillic letters maps to the block before the main capitals: 0x451
    // becomes 0x401.
    if (u >= 0x450 && u <= 0x45F)
        return static_cast<char16_t>(u - 0x50);
    return u;
}

// Not an exact inverse of toUpperUnit, where several units share one capital: 0xB5 rises to 0x39C,
// which comes back as 0x3BC, and final sigma returns as 0x3C3.
char16_t toLowerUnit(char16_t u)
{
    if (u < 0x80)
        return (u >= 'A' && u <= 'Z') ? static_cast<char16_t>(u + 0x20) : u;
    // 0xD7 is the multiplication sign, the counterpart of the exception at 0xF7.
    if (u < 0x100)
        return (u >= 0xC0 && u <= 0xDE && u != 0xD7) ? static_cast<char16_t>(u + 0x20) : u;
    if (u < 0x180) {
        if (u == 0x130)
            return 'i';
        if (u == 0x131)
            return u;
        if (u == 0x178)
            return 0xFF;
        bool upperIsEven = false;
        if (inPairRange(u, &upperIsEven) && ((u & 1) == 0) == upperIsEven)
            return static_cast<char16_t>(u + 1);
        return u;
    }
    if (u >= 0x386 && u <= 0x3AB) {
        if (u == 0x386)
            return 0x3AC;
        if (u >= 0x388 && u <= 0x38A)
            return static_cast<char16_t>(u + 0x25);
        if (u == 0x38C)
            return 0x3CC;
        if (u == 0x38E || u == 0x38F)
            return static_cast<char16_t>(u + 0x3F);
        if ((u >= 0x391 && u <= 0x3A1) || (u >= 0x3A3 && u <= 0x3AB))
            return static_cast<char16_t>(u + 0x20);
        return u;
    }
    if (u >= 0x400 && u <= 0x40F)
        return static_cast<char16_t>(u + 0x50);
    if (u >= 0x410 && u <= 0x42F)
        return static_cast<char16_t>(u + 0x20);
    return u;
}

char16_t* toUpperInPlace(char16_t* text)
{
    // Each unit maps to exactly one unit, so the text keeps its length and no extra room is
    // needed.
    if (text)
        for (char16_t* p = text; *p; ++p)
            *p = toUpperUnit(*p);
    return text;
}

char16_t* toLowerInPlace(char16_t* text)
{
    if (text)
        for (char16_t* p = text; *p; ++p)
            *p = toLowerUnit(*p);
    return text;
}

// --- Formatting ----------------------------------------------------------------------------------

int32_t formatNarrow(char* buffer, size_t capacity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int32_t n = formatNarrowV(buffer, capacity, format, args);
    va_end(args);
    return n;
}

int32_t formatNarrowV(char* buffer, size_t capacity, const char* format, va_list args)
{
    if (!format) {
        if (buffer && capacity)
            buffer[0] = 0;
        return 0;
    }
    // With capacity 0 the buffer is withheld and vsnprintf only measures the text.
    return std::vsnprintf(capacity ? buffer : nullptr, capacity, format, args);
}

namespace {

// Bounded output that stores what fits and counts everything. With capacity 4, "hello" stores h,
// e, l and a terminator, and finish returns 5. A null buffer is treated as capacity 0, which gives
// a measuring pass.
class WideOut {
public:
    WideOut(char16_t* buffer, size_t capacity) : myBuffer(buffer), myCapacity(buffer ? capacity : 0) {}

    void put(char16_t unit)
    {
        // Written as a sum because myCapacity - 1 would wrap round for capacity 0. The last place
        // is kept for the terminator.
        if (myLength + 1 < myCapacity)
            myBuffer[myLength] = unit;
        ++myLength;
    }
    void pad(int32_t count)
    {
        for (int32_t k = 0; k < count; ++k)
            put(u' ');
    }
    // Must be called after the last put, since nothing before it terminates the buffer.
    int32_t finish()
    {
        if (myCapacity)
            myBuffer[myLength < myCapacity - 1 ? myLength : myCapacity - 1] = 0;
        return myLength > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(myLength);
    }

private:
    char16_t* myBuffer;
    size_t myCapacity;
    size_t myLength = 0;
};

// One parsed conversion. A negative width or precision means not given, which differs from 0:
// "%.0s" prints nothing. At most seven flags are kept, so the array stays zero-terminated.
struct FormatField {
    char flags[8] = {};
    int32_t flagCount = 0;
    bool leftAlign = false;
    int32_t width = -1;
    int32_t precision = -1;
    int32_t longness = 0;  // -2 hh, -1 h, 0 none, 1 l, 2 ll, 3 z
};

// Width and precision beyond this are clamped, so a number always fits the scratch buffer.
constexpr int32_t MaxFieldWidth = 200;

template <typename CharT>
void putText(WideOut& out, const CharT* text, const FormatField& field)
{
    static const char nullText[] = "(null)";
    int32_t length = 0;
    if (!text) {
        for (length = 0; nullText[length] && (field.precision < 0 || length < field.precision); ++length) {}
    } else {
        // The precision is tested before the unit is read, so a text without a terminator can be
        // printed as long as the precision covers only its valid units.
        while ((field.precision < 0 || length < field.precision) && text[length])
            ++length;
    }
    // Width is a minimum: "ab" in width 5 gets three spaces, and longer text is not cut. Padding
    // is made of spaces whatever the flags say.
    const int32_t padding = field.width > length ? field.width - length : 0;
    if (!field.leftAlign)
        out.pad(padding);
    for (int32_t k = 0; k < length; ++k) {
        if (!text)
            out.put(static_cast<char16_t>(nullText[k]));
        else if constexpr (sizeof(CharT) == 1)
            out.put(widenUnit(text[k]));
        else
            out.put(text[k]);
    }
    if (field.leftAlign)
        out.pad(padding);
}

void putUnit(WideOut& out, char16_t unit, const FormatField& field)
{
    const int32_t padding = field.width > 1 ? field.width - 1 : 0;
    if (!field.leftAlign)
        out.pad(padding);
    out.put(unit);
    if (field.leftAlign)
        out.pad(padding);
}

// The list is passed by pointer so that the argument read here also advances the caller's list;
// otherwise the next conversion would read the same argument again.
void putNumber(WideOut& out, const FormatField& field, char conversion, va_list* args)
{
    // A plain %d, %i or %u (the HUD's numbers, every frame) is written digit by digit: the text
    // the C library writes for it, without building and parsing a format.
    if (field.flagCount == 0 && field.width < 0 && field.precision < 0 && field.longness == 0 &&
        (conversion == 'd' || conversion == 'i' || conversion == 'u')) {
        unsigned int magnitude = 0;
        bool negative = false;
        if (conversion == 'u') {
            magnitude = va_arg(*args, unsigned int);
        } else {
            const int value = va_arg(*args, int);
            negative = value < 0;
            // Negating in unsigned arithmetic gives the right magnitude even for INT_MIN, whose
            // positive value does not fit an int.
            magnitude = negative ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
        }
        char digits[12];
        int32_t count = 0;
        // The do loop makes 0 print as one digit. Digits come out lowest first, so 42 is stored as
        // '2', '4' and then written backwards. A 32-bit value needs ten places at most.
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (negative)
            out.put(u'-');
        while (count > 0)
            out.put(static_cast<char16_t>(digits[--count]));
        return;
    }
    // The field is rebuilt as a narrow format for snprintf. Flags "-0", width 8, precision 3 and
    // longness 1 with 'x' become "%-08.3lx".
    char format[32];
    int32_t n = 0;
    format[n++] = '%';
    for (int32_t k = 0; k < field.flagCount; ++k)
        format[n++] = field.flags[k];
    format[n] = 0;
    char tail[4] = {conversion, 0, 0, 0};
    char widthText[24] = "";
    if (field.width >= 0 && field.precision >= 0)
        std::snprintf(widthText, sizeof widthText, "%d.%d", field.width, field.precision);
    else if (field.width >= 0)
        std::snprintf(widthText, sizeof widthText, "%d", field.width);
    else if (field.precision >= 0)
        std::snprintf(widthText, sizeof widthText, ".%d", field.precision);

    char full[64];
    char text[MaxFieldWidth + 64];
    const bool isSigned = conversion == 'd' || conversion == 'i';
    if (conversion == 'p') {
        std::snprintf(full, sizeof full, "%s%s%s", format, widthText, tail);
        std::snprintf(text, sizeof text, full, va_arg(*args, void*));
    } else if (field.longness >= 1) {
        const char* modifier = field.longness == 1 ? "l" : field.longness == 2 ? "ll" : "z";
        std::snprintf(full, sizeof full, "%s%s%s%s", format, widthText, modifier, tail);
        // The type given to va_arg must match what the caller passed, so each length modifier
        // reads its own type.
        if (field.longness == 1) {
            if (isSigned)
                std::snprintf(text, sizeof text, full, va_arg(*args, long));
            else
                std::snprintf(text, sizeof text, full, va_arg(*args, unsigned long));
        } else if (field.longness == 2) {
            if (isSigned)
                std::snprintf(text, sizeof text, full, va_arg(*args, long long));
            else
                std::snprintf(text, sizeof text, full, va_arg(*args, unsigned long long));
        } else {
            std::snprintf(text, sizeof text, full, va_arg(*args, size_t));
        }
    } else {
        // Values of char and short reach a variadic call as int, so int is read here and the h or
        // hh modifier makes snprintf narrow it.
        const char* modifier = field.longness == -1 ? "h" : field.longness == -2 ? "hh" : "";
        std::snprintf(full, sizeof full, "%s%s%s%s", format, widthText, modifier, tail);
        if (isSigned)
            std::snprintf(text, sizeof text, full, va_arg(*args, int));
        else
            std::snprintf(text, sizeof text, full, va_arg(*args, unsigned int));
    }
    for (const char* p = text; *p; ++p)
        out.put(widenUnit(*p));
}

}  // namespace

// The formats are built at run time from checked pieces; the compiler cannot see them.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

int32_t formatWideV(char16_t* buffer, size_t capacity, const char16_t* format, va_list args)
{
    WideOut out(buffer, capacity);
    if (!format)
        return out.finish();
    va_list ap;
    // Arguments are consumed from a copy, so the caller's list is left where it was. The local
    // list can also have its address passed to putNumber; where va_list is an array type, a
    // parameter would have decayed to a pointer.
    va_copy(ap, args);
    for (const char16_t* p = format; *p;) {
        if (*p != u'%') {
            out.put(*p++);
            continue;
        }
        const char16_t* start = p++;
        FormatField field;
        for (; *p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0'; ++p) {
            if (*p == u'-')
                field.leftAlign = true;
            if (field.flagCount < 7)
                field.flags[field.flagCount++] = static_cast<char>(*p);
        }
        if (*p == u'*') {
            field.width = va_arg(ap, int);
            // A negative '*' width means left alignment with the positive width, as in printf. The
            // '-' is also added to the flags because putNumber passes those on to snprintf.
            // INT_MIN cannot be negated and takes the clamp value directly.
            if (field.width < 0) {
                field.leftAlign = true;
                if (field.flagCount < 7)
                    field.flags[field.flagCount++] = '-';
                field.width = field.width == INT_MIN ? MaxFieldWidth : -field.width;
            }
            ++p;
        } else {
            // The remainder keeps the running value below 100000, so a long row of digits cannot
            // overflow the int. A first digit replaces the -1 that means not given.
            for (; *p >= u'0' && *p <= u'9'; ++p)
                field.width = (field.width < 0 ? 0 : field.width) * 10 % 100000 + (*p - u'0');
        }
        if (*p == u'.') {
            ++p;
            // A dot without digits means precision 0, as in printf. A negative '*' precision stays
            // negative and so counts as not given.
            field.precision = 0;
            if (*p == u'*') {
                field.precision = va_arg(ap, int);
                ++p;
            } else {
                for (; *p >= u'0' && *p <= u'9'; ++p)
                    field.precision = field.precision * 10 % 100000 + (*p - u'0');
            }
        }
        // The clamp must come before the conversion, because putNumber's scratch buffer is sized
        // from this limit.
        if (field.width > MaxFieldWidth)
            field.width = MaxFieldWidth;
        if (field.precision > MaxFieldWidth)
            field.precision = MaxFieldWidth;
        if (*p == u'h') {
            field.longness = -1;
            if (*++p == u'h') {
                field.longness = -2;
                ++p;
            }
        } else if (*p == u'l' || *p == u'w') {
            field.longness = 1;
            if (*++p == u'l') {
                field.longness = 2;
                ++p;
            }
        } else if (*p == u'z') {
            field.longness = 3;
            ++p;
        }
        const char16_t conversion = *p;
        // At the end of the format p stays on the terminator so that the outer loop stops; a lone
        // trailing '%' is then printed by the default branch.
        if (conversion)
            ++p;
        switch (conversion) {
        case u'd':
        case u'i':
        case u'u':
        case u'x':
        case u'X':
        case u'o':
        case u'p': putNumber(out, field, static_cast<char>(conversion), &ap); break;
        case u'c':
            putUnit(out,
                    field.longness < 0 ? widenUnit(static_cast<char>(va_arg(ap, int)))
                                       : static_cast<char16_t>(va_arg(ap, int)),
                    field);
            break;
        case u'C':
            putUnit(out,
                    field.longness > 0 ? static_cast<char16_t>(va_arg(ap, int))
                                       : widenUnit(static_cast<char>(va_arg(ap, int))),
                    field);
            break;
        case u's':
            // Plain %s and %ls read 16-bit text, and only h or hh selects 8-bit text. %S is the
            // mirror case, needing l to read 16-bit text.
            if (field.longness < 0)
                putText(out, va_arg(ap, const char*), field);
            else
                putText(out, va_arg(ap, const char16_t*), field);
            break;
        case u'S':
            if (field.longness > 0)
                putText(out, va_arg(ap, const char16_t*), field);
            else
                putText(out, va_arg(ap, const char*), field);
            break;
        case u'%': out.put(u'%'); break;
        case u'n':
            (void)va_arg(ap, void*);  // never written through
            break;
        default:
            // Not a conversion we know: show it as written, consuming nothing.
            for (const char16_t* q = start; q < p; ++q)
                out.put(*q);
            break;
        }
    }
    va_end(ap);
    return out.finish();
}

int32_t formatWide(char16_t* buffer, size_t capacity, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const int32_t n = formatWideV(buffer, capacity, format, args);
    va_end(args);
    return n;
}
