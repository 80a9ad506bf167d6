/*
 * Splits a fuzz input into the parts of a level and joins parts into such an input. Both
 * directions use the same order, so a seed made by joining comes apart into the same parts.
 */
#include "fuzz/level/load/level_input.h"

namespace {

Bytes takePart(const uint8_t* data, size_t size, size_t* at)
{
    // Without room for a length the rest is dropped, so the later parts and the mask come out
    // empty.
    if (*at + 2 > size) {
        *at = size;
        return Bytes();
    }
    const size_t length = static_cast<size_t>(data[*at]) << 8 | data[*at + 1];
    *at += 2;
    // A length beyond the input is cut to what is left: 256 declared with 10 bytes remaining gives
    // 10.
    const size_t n = length < size - *at ? length : size - *at;
    Bytes part(data + *at, data + *at + n);
    *at += n;
    return part;
}

// The length field has 16 bits, so a part must not exceed 65535 bytes to come back whole.
void putPart(Bytes& out, const Bytes& part)
{
    out.push_back(static_cast<uint8_t>(part.size() >> 8));
    out.push_back(static_cast<uint8_t>(part.size()));
    out.insert(out.end(), part.begin(), part.end());
}

}  // namespace

LevelInput splitLevelInput(const uint8_t* data, size_t size)
{
    LevelInput input;
    size_t at = 0;
    input.myDescription = takePart(data, size, &at);
    input.myObjects = takePart(data, size, &at);
    input.myStencil = takePart(data, size, &at);
    input.myMask.assign(data + at, data + size);
    return input;
}

Bytes joinLevelInput(const LevelInput& input)
{
    Bytes out;
    putPart(out, input.myDescription);
    putPart(out, input.myObjects);
    putPart(out, input.myStencil);
    out.insert(out.end(), input.myMask.begin(), input.myMask.end());
    return out;
}
