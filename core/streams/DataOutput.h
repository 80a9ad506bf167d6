// DataOutput: the engine's abstract output byte stream.
//
// Typed writes hand a value's bytes to write() in one call, little-endian, byte-reversed when
// the swap flag is set (big-endian: the save data are written that way). Failures set the error
// flag; what clears it is the derived stream's business (the memory output stream's flag reports
// its last write). Streams are plain classes (not Objects); whoever makes one owns it.
#pragma once

#include <cstdint>

class DataOutput {
public:
    DataOutput();
    explicit DataOutput(bool byteSwap);
    virtual ~DataOutput();

    // Writes n bytes; a failure sets the error flag.
    virtual void write(const void* source, uint32_t n) = 0;

    void setByteSwap(bool byteSwap) { myByteSwap = byteSwap; }
    bool byteSwap() const { return myByteSwap; }
    bool hasError() const { return myError; }

    // Reverses the n bytes in place when the swap flag is set.
    void fixByteOrder(void* bytes, uint32_t n) const;

    void writeU8(uint8_t value);
    void writeS8(int8_t value);
    void writeU16(uint16_t value);
    void writeS16(int16_t value);
    void writeU32(uint32_t value);
    void writeS32(int32_t value);
    void writeU64(uint64_t value);
    void writeS64(int64_t value);

protected:
    void setError(bool error) { myError = error; }

private:
    bool myByteSwap;
    bool myError;
};
