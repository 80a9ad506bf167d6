/*
 * Turns typed values into bytes for the derived stream's virtual write, mirroring the typed reads
 * of DataInput and sharing its reverseBytes. Nothing is buffered here, and a failure shows only in
 * the error flag.
 */
#include "core/streams/DataOutput.h"

#include "core/streams/DataInput.h"

#include <cstring>

DataOutput::DataOutput() : DataOutput(false) {}

DataOutput::DataOutput(bool byteSwap) : myByteSwap(byteSwap), myError(false) {}

DataOutput::~DataOutput() = default;

void DataOutput::fixByteOrder(void* bytes, uint32_t n) const
{
    if (myByteSwap && bytes != nullptr)
        reverseBytes(static_cast<uint8_t*>(bytes), n);
}

namespace {

template <typename T>
void writeValue(DataOutput& out, T value)
{
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));  // the host is little-endian
    // Reverses the local copy only: 0x0102 goes out as 02 01, or as 01 02 with the swap flag set.
    out.fixByteOrder(bytes, sizeof(T));
    out.write(bytes, sizeof(T));
}

}  // namespace

void DataOutput::writeU8(uint8_t value) { write(&value, 1); }
// A single byte has no order, so the swap flag plays no part.
void DataOutput::writeS8(int8_t value) { writeU8(static_cast<uint8_t>(value)); }
void DataOutput::writeU16(uint16_t value) { writeValue(*this, value); }
void DataOutput::writeS16(int16_t value) { writeValue(*this, value); }
void DataOutput::writeU32(uint32_t value) { writeValue(*this, value); }
void DataOutput::writeS32(int32_t value) { writeValue(*this, value); }
void DataOutput::writeU64(uint64_t value) { writeValue(*this, value); }
void DataOutput::writeS64(int64_t value) { writeValue(*this, value); }
