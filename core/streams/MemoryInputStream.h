// MemoryInputStream: a DataInput over a caller-owned block of bytes.
//
// The stream never owns or frees its block and never allocates. setBuffer attaches a block at
// position 0 and clears the error flag; a null block of size 0 is an empty stream, a null block
// with a size is refused (error set). detach forgets the block and keeps the error flag.
// readUTF reads the UTF record: a 16-bit byte count, big-endian whatever the swap flag, then that
// many bytes of the engine's UTF-8 (one to three bytes per 16-bit unit, unit 0 as C0 80).
#pragma once

#include "core/streams/DataInput.h"

class MemoryInputStream : public DataInput {
public:
    MemoryInputStream();
    explicit MemoryInputStream(bool byteSwap);
    ~MemoryInputStream() override;

    bool setBuffer(const void* data, uint32_t size);
    void detach();
    bool hasData() const { return myData != nullptr && size() != 0; }
    uint32_t position() const { return myPosition; }
    const uint8_t* data() const { return myData; }

    uint32_t available() override;
    void skip(uint32_t n) override;
    void read(void* destination, uint32_t n) override;

    // Decodes the next n bytes as UTF-8 into out (at most capacity - 1 units and a terminator)
    // and moves past all n of them; returns the count decodeUtf8 gives. 0 at once for a null out
    // or capacity 0; with fewer than n bytes left the error flag is set and nothing is decoded.
    int32_t readUTFBytes(uint32_t n, char16_t* out, int32_t capacity);
    // Reads a UTF record into out; returns the units decoded as readUTFBytes does.
    int32_t readUTF(char16_t* out, int32_t capacity);

private:
    const uint8_t* myData;
    uint32_t myPosition;
};
