#include "core/base/Identifier.h"

#include "core/base/Text.h"

namespace {

uint32_t foldByte(uint32_t h, uint8_t byte, bool foldCase)
{
    if (foldCase && byte >= 'A' && byte <= 'Z')
        byte = static_cast<uint8_t>(byte + ('a' - 'A'));
    // The byte enters sign-extended: 0x80..0xFF contribute 0xFFFFFF80..0xFFFFFFFF.
    const uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(byte)));
    return (h << 4) ^ (h >> 28) ^ c;
}

uint32_t toId(uint32_t h) { return (h & 0x7FFFFFFFu) | 0x80000000u; }

}  // namespace

uint32_t hashIdentifier(const char* text, bool foldCase)
{
    if (!text)
        return 0;
    uint32_t h = static_cast<uint32_t>(narrowLength(text));
    for (const char* p = text; *p; ++p)
        h = foldByte(h, static_cast<uint8_t>(*p), foldCase);
    return h;
}

uint32_t hashWideIdentifier(const char16_t* text, bool foldCase)
{
    if (!text)
        return 0;
    // Same result as narrowing into a temporary buffer and hashing that, without the buffer:
    // every unit narrows to exactly one byte and only the unit 0 narrows to 0.
    uint32_t h = static_cast<uint32_t>(wideLength(text));
    for (const char16_t* p = text; *p; ++p)
        h = foldByte(h, static_cast<uint8_t>(narrowUnit(*p)), foldCase);
    return h;
}

uint32_t nameToId(const char* name) { return toId(hashIdentifier(name, false)); }

uint32_t wideNameToId(const char16_t* name) { return toId(hashWideIdentifier(name, false)); }
