// DataInput: the engine's abstract input byte stream.
//
// Typed reads take little-endian bytes; with the swap flag set every multi-byte value is
// byte-reversed first, so the stream reads big-endian. Whoever makes a stream chooses its order.
// Failures never travel in return values: any short read or skip sets the sticky error flag,
// after which available() reports 0, every further read of at least one byte fails again and
// fills its destination with zeros (so typed reads return 0). Callers run a sequence of reads and
// test hasError() once. Only the derived streams' attach/open operations clear the flag.
// A read or skip of 0 bytes changes nothing, even after an error.
// Streams are plain classes (not Objects); whoever makes one owns it.
#pragma once

#include <cstdint>

class DataInput {
public:
    DataInput();
    explicit DataInput(bool byteSwap);
    virtual ~DataInput();

    // Bytes left to read; 0 once the error flag is set.
    virtual uint32_t available() = 0;
    // Moves on by n bytes; a skip past the end sets the error flag and moves nothing.
    virtual void skip(uint32_t n) = 0;
    // Copies the next n bytes unchanged; on failure sets the error flag and zero-fills all n.
    // The destination must hold n bytes.
    virtual void read(void* destination, uint32_t n) = 0;

    void setByteSwap(bool byteSwap) { myByteSwap = byteSwap; }
    bool byteSwap() const { return myByteSwap; }
    bool hasError() const { return myError; }
    // The stream's end as the derived stream defines it (byte count, file end, payload size).
    uint32_t size() const { return mySize; }

    // Reverses the n bytes in place when the swap flag is set.
    void fixByteOrder(void* bytes, uint32_t n) const;

    uint8_t readU8();
    int8_t readS8();
    uint16_t readU16();
    int16_t readS16();
    uint32_t readU32();
    int32_t readS32();
    uint64_t readU64();
    int64_t readS64();

protected:
    void setError(bool error) { myError = error; }
    void setSize(uint32_t size) { mySize = size; }

private:
    bool myByteSwap;
    bool myError;
    uint32_t mySize;
};

// Byte reversal of n bytes in place (first with last, and so on).
void reverseBytes(uint8_t* bytes, uint32_t n);
