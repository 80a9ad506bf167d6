/*
 * Serves reads from a borrowed block by keeping one position that moves only after available() has
 * confirmed that enough bytes are left. Once the error flag is set, available() gives 0, so later
 * reads fail too and hand back zeros until setBuffer clears the flag.
 */
#include "core/streams/MemoryInputStream.h"

#include "core/base/Text.h"

#include <cstring>

MemoryInputStream::MemoryInputStream() : MemoryInputStream(false) {}

MemoryInputStream::MemoryInputStream(bool byteSwap) : DataInput(byteSwap), myData(nullptr), myPosition(0) {}

MemoryInputStream::~MemoryInputStream() = default;

bool MemoryInputStream::setBuffer(const void* data, uint32_t size)
{
    // The old block goes first, so a refused call leaves the stream empty, not on its earlier
    // data.
    detach();
    if (data == nullptr && size != 0) {
        setError(true);
        return false;
    }
    myData = static_cast<const uint8_t*>(data);
    setSize(size);
    myPosition = 0;
    setError(false);
    return true;
}

void MemoryInputStream::detach()
{
    myData = nullptr;
    setSize(0);
    myPosition = 0;
}

uint32_t MemoryInputStream::available()
{
    if (myData == nullptr || hasError())
        return 0;
    return size() - myPosition;
}

void MemoryInputStream::skip(uint32_t n)
{
    if (n == 0)
        return;
    if (available() < n) {
        setError(true);
        return;
    }
    myPosition += n;
}

void MemoryInputStream::read(void* destination, uint32_t n)
{
    if (destination == nullptr || n == 0)
        return;
    if (available() < n) {
        setError(true);
    } else {
        std::memcpy(destination, myData + myPosition, n);
        myPosition += n;
    }
    // A failed read zeroes the whole destination and leaves the position alone; no partial data
    // are delivered.
    if (hasError())
        std::memset(destination, 0, n);
}

int32_t MemoryInputStream::readUTFBytes(uint32_t n, char16_t* out, int32_t capacity)
{
    if (out == nullptr || capacity <= 0)
        return 0;
    out[0] = 0;
    if (n == 0)
        return 0;
    // A memory block can exceed what the decoder's signed count takes; such a run is refused.
    if (available() < n || n > 0x7FFFFFFFu) {
        setError(true);
        return 0;
    }
    int32_t decoded = decodeUtf8(myData + myPosition, static_cast<int32_t>(n), out, capacity);
    myPosition += n;
    return decoded;
}

int32_t MemoryInputStream::readUTF(char16_t* out, int32_t capacity)
{
    // The UTF count is big-endian, so swapping is forced on for this one read and the caller's
    // setting is put back before any return.
    bool swap = byteSwap();
    setByteSwap(true);
    uint16_t n = readU16();
    setByteSwap(swap);
    if (hasError()) {
        if (out != nullptr && capacity > 0)
            out[0] = 0;
        return 0;
    }
    return readUTFBytes(n, out, capacity);
}
