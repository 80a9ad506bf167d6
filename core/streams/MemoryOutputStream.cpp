/*
 * Copies bytes into a borrowed buffer of fixed size and counts them, with myCount never passing
 * myCapacity. Each write sets or clears the error flag for itself, so code that makes several
 * writes, as writeUTF does, has to keep the first failure.
 */
#include "core/streams/MemoryOutputStream.h"

#include "core/base/Text.h"

MemoryOutputStream::MemoryOutputStream() : MemoryOutputStream(false) {}

MemoryOutputStream::MemoryOutputStream(bool byteSwap)
    : DataOutput(byteSwap), myCapacity(0), myBuffer(nullptr), myCount(0)
{}

MemoryOutputStream::MemoryOutputStream(ByteArray& bytes) : MemoryOutputStream(true)
{
    // An empty array is passed as null with capacity 0, which setBuffer accepts.
    setBuffer(bytes.length() > 0 ? bytes.at(0) : nullptr, static_cast<uint32_t>(bytes.length()));
}

MemoryOutputStream::~MemoryOutputStream() = default;

bool MemoryOutputStream::setBuffer(void* buffer, uint32_t capacity)
{
    if (buffer == nullptr && capacity != 0) {
        setError(true);
        return false;
    }
    myBuffer = static_cast<uint8_t*>(buffer);
    myCapacity = capacity;
    myCount = 0;
    setError(false);
    return true;
}

void MemoryOutputStream::detach()
{
    myBuffer = nullptr;
    myCapacity = 0;
    myCount = 0;
}

void MemoryOutputStream::write(const void* source, uint32_t n)
{
    if (myBuffer == nullptr || source == nullptr) {
        setError(true);
        return;
    }
    // With capacity 10, count 8 and n 5, the room is 2: the flag is set and the loop stores two
    // bytes.
    setError(n > myCapacity - myCount);
    const uint8_t* from = static_cast<const uint8_t*>(source);
    for (uint32_t i = 0; i < n && myCount < myCapacity; ++i)
        myBuffer[myCount++] = from[i];
}

void MemoryOutputStream::writeUTF(const char16_t* text)
{
    int32_t units = text != nullptr ? wideLength(text) : 0;
    int32_t bytes = units > 0 ? utf8Length(text, units) : 0;
    // The record's count has 16 bits, so a longer text is refused before anything is written.
    if (bytes > 0xFFFF) {
        setError(true);
        return;
    }
    bool swap = byteSwap();
    setByteSwap(true);
    writeU16(static_cast<uint16_t>(bytes));
    setByteSwap(swap);
    // A failed count write keeps the loop from starting, and the first failed sequence ends it.
    bool failed = hasError();
    for (int32_t i = 0; i < units && !failed; ++i) {
        // One unit at a time: the encoder wants room for a whole 3-byte sequence plus slack.
        uint8_t sequence[4];
        int32_t k = encodeUtf8(text + i, 1, sequence, sizeof(sequence));
        write(sequence, static_cast<uint32_t>(k));
        failed = hasError();
    }
    setError(failed);
}
