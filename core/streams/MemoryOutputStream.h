// MemoryOutputStream: a DataOutput into a caller-owned buffer of fixed capacity.
//
// The stream never owns, grows or frees its buffer; owners detach before deleting the stream.
// Its error flag reports the last write: a write that does not fit fills the buffer, drops the
// rest and sets the flag; a write that fits clears it. A null buffer or source sets the flag.
#pragma once

#include "core/containers/Array.h"
#include "core/streams/DataOutput.h"

class MemoryOutputStream : public DataOutput {
public:
    MemoryOutputStream();
    explicit MemoryOutputStream(bool byteSwap);
    // Writes into the array's storage (capacity = its length), big-endian: save data are
    // assembled this way. The array must outlive the stream or be detached from it first.
    explicit MemoryOutputStream(ByteArray& bytes);
    ~MemoryOutputStream() override;

    bool setBuffer(void* buffer, uint32_t capacity);
    void detach();
    void detachBuffer() { detach(); }

    uint32_t capacity() const { return myCapacity; }
    uint32_t count() const { return myCount; }
    uint8_t* buffer() const { return myBuffer; }

    void write(const void* source, uint32_t n) override;
    void writeByte(uint8_t value) { writeU8(value); }
    // Writes the UTF record of a zero-terminated 16-bit text: its UTF-8 byte count as a
    // big-endian 16-bit value, then the bytes. The flag is set when the record did not fit or
    // its byte count exceeds 65535 (nothing is written then).
    void writeUTF(const char16_t* text);

private:
    uint32_t myCapacity;
    uint8_t* myBuffer;
    uint32_t myCount;
};
