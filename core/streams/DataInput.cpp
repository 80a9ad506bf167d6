/*
 * Builds every typed read on the derived stream's virtual read, followed by the optional byte
 * reversal. No error is checked on the way; the sticky flag carries it to the caller.
 */
#include "core/streams/DataInput.h"

#include <cstring>

// Typed values are copied byte by byte from little-endian order.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the streams assume a little-endian host");

DataInput::DataInput() : DataInput(false) {}

DataInput::DataInput(bool byteSwap) : myByteSwap(byteSwap), myError(false), mySize(0) {}

DataInput::~DataInput() = default;

void reverseBytes(uint8_t* bytes, uint32_t n)
{
    // Swaps inward from both ends, so the middle byte of an odd count stays put and n below 2
    // changes nothing.
    for (uint32_t i = 0; i < n / 2; ++i) {
        uint8_t t = bytes[i];
        bytes[i] = bytes[n - 1 - i];
        bytes[n - 1 - i] = t;
    }
}

void DataInput::fixByteOrder(void* bytes, uint32_t n) const
{
    if (myByteSwap && bytes != nullptr)
        reverseBytes(static_cast<uint8_t*>(bytes), n);
}

namespace {

// Reads sizeof(T) bytes into a zeroed local, so a failed read yields 0; the host is little-endian.
template <typename T>
T readValue(DataInput& in)
{
    uint8_t bytes[sizeof(T)] = {};
    in.read(bytes, sizeof(T));
    // Bytes 01 02 read as 16 bits give 0x0201, or 0x0102 with the swap flag set.
    in.fixByteOrder(bytes, sizeof(T));
    T value;
    // Copying avoids the alignment and aliasing trouble of casting the buffer to T.
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

}  // namespace

uint8_t DataInput::readU8()
{
    uint8_t b = 0;
    read(&b, 1);
    return b;
}

// Keeps the bit pattern: 0xFF becomes -1.
int8_t DataInput::readS8() { return static_cast<int8_t>(readU8()); }
uint16_t DataInput::readU16() { return readValue<uint16_t>(*this); }
int16_t DataInput::readS16() { return readValue<int16_t>(*this); }
uint32_t DataInput::readU32() { return readValue<uint32_t>(*this); }
int32_t DataInput::readS32() { return readValue<int32_t>(*this); }
uint64_t DataInput::readU64() { return readValue<uint64_t>(*this); }
int64_t DataInput::readS64() { return readValue<int64_t>(*this); }
