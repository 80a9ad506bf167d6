/*
 * Inflates a zlib stream of known packed and unpacked size from another DataInput, which it uses
 * but does not own. read and skip drain the output window and call refill when it is empty; refill
 * goes through inflateInto, which has fillInput top up the input window before each zlib call.
 * Progress is kept in two counts, packed bytes taken from the source and unpacked bytes delivered
 * to the caller, and an error in either stage stops the loops.
 */
#include "core/InflateInputStream.h"

#include "core/Memory.h"

#include <cstring>

InflateInputStream::InflateInputStream() : InflateInputStream(false) {}

InflateInputStream::InflateInputStream(bool byteSwap)
    : DataInput(byteSwap), myZlibOpen(false), myZ(), myInputFill(0), myInputUsed(0), myOutputFill(0),
      myOutputRead(0), mySource(nullptr), myPackedSize(0), myPackedTaken(0), myUnpackedSize(0), myDelivered(0),
      myRefills(0)
{
    setError(false);
}

InflateInputStream::~InflateInputStream()
{
    endZlib();
}

// The flag pairs each successful inflateInit with one inflateEnd, so this may be called
// repeatedly.
void InflateInputStream::endZlib()
{
    if (myZlibOpen)
        inflateEnd(&myZ);
    myZlibOpen = false;
}

void InflateInputStream::reset()
{
    endZlib();
    mySource = nullptr;
    myPackedSize = 0;
    myPackedTaken = 0;
    myUnpackedSize = 0;
    myDelivered = 0;
    myInputFill = 0;
    myInputUsed = 0;
    myOutputFill = 0;
    myOutputRead = 0;
    myRefills = 0;
    setSize(0);
    setError(false);
}

bool InflateInputStream::open(DataInput* source, uint32_t packedSize, uint32_t unpackedSize)
{
    reset();
    mySource = source;
    myPackedSize = packedSize;
    myUnpackedSize = unpackedSize;
    setSize(unpackedSize);
    // Null allocator fields make zlib use its own allocator, and inflateInit reads them, so they
    // must be cleared before it.
    std::memset(&myZ, 0, sizeof(myZ));
    if (source == nullptr || inflateInit(&myZ) != Z_OK) {
        setError(true);
        return false;
    }
    myZlibOpen = true;
    return true;
}

// Moves the unused input to the front and fills the rest from the source: with 100 bytes held and
// 60 used, 40 move. It stops at myPackedSize, so bytes after the payload stay in the source.
bool InflateInputStream::fillInput()
{
    const uint32_t kept = myInputFill - myInputUsed;
    if (kept != 0 && myInputUsed != 0)
        std::memmove(myInput, myInput + myInputUsed, kept);
    myInputFill = kept;
    myInputUsed = 0;
    if (myInputFill < InflateInputWindow && myPackedTaken < myPackedSize) {
        uint32_t c = InflateInputWindow - myInputFill;
        if (myPackedSize - myPackedTaken < c)
            c = myPackedSize - myPackedTaken;
        mySource->read(myInput + myInputFill, c);
        myPackedTaken += c;
        myInputFill += c;
        if (mySource->hasError())
            setError(true);
    }
    return !hasError();
}

uint32_t InflateInputStream::inflateInto(uint8_t* out, uint32_t capacity)
{
    if (!myZlibOpen) {
        setError(true);
        return 0;
    }
    if (!fillInput())
        return 0;
    myZ.next_in = myInput;
    myZ.avail_in = myInputFill;
    myZ.next_out = out;
    myZ.avail_out = capacity;
    const int result = inflate(&myZ, Z_NO_FLUSH);
    uint32_t made = 0;
    if (result != Z_OK && result != Z_STREAM_END) {
        setError(true);
    } else {
        made = capacity - myZ.avail_out;
        myInputUsed = myInputFill - myZ.avail_in;
    }
    // Ending here on Z_STREAM_END also catches short data: if 100 bytes were promised and the
    // stream ends after 80, the next call finds zlib closed and sets the error.
    if (result != Z_OK)
        endZlib();
    return made;
}

// Call only with the output window drained, because resetting both indexes drops unread bytes.
void InflateInputStream::refill()
{
    myOutputFill = 0;
    myOutputRead = 0;
    ++myRefills;
    // Never more than the bytes still owed, so nothing beyond unpackedSize is ever made.
    uint32_t capacity = InflateOutputWindow;
    if (myUnpackedSize - myDelivered < capacity)
        capacity = myUnpackedSize - myDelivered;
    myOutputFill = inflateInto(myOutput, capacity);
}

uint32_t InflateInputStream::available()
{
    // Bytes inflated but still waiting in the window count as available; only delivery lowers the
    // figure.
    return hasError() ? 0 : myUnpackedSize - myDelivered;
}

void InflateInputStream::skip(uint32_t n)
{
    if (n == 0)
        return;
    if (available() < n) {
        setError(true);
        return;
    }
    // Skipped bytes must still be inflated, since later data depends on them.
    while (!hasError() && n > 0) {
        const uint32_t unread = myOutputFill - myOutputRead;
        if (unread > 0) {
            const uint32_t take = n < unread ? n : unread;
            myOutputRead += take;
            myDelivered += take;
            n -= take;
        } else {
            // A refill may consume input without making output (a long block header); zlib
            // reports an error when it can make no progress at all, so this loop ends.
            refill();
        }
    }
}

void InflateInputStream::read(void* destination, uint32_t n)
{
    if (destination == nullptr || n == 0)
        return;
    uint8_t* out = static_cast<uint8_t*>(destination);
    const uint32_t requested = n;
    if (available() < n)
        setError(true);
    while (!hasError() && n > 0) {
        const uint32_t unread = myOutputFill - myOutputRead;
        if (unread > 0) {
            const uint32_t take = n < unread ? n : unread;
            std::memcpy(out, myOutput + myOutputRead, take);
            myOutputRead += take;
            myDelivered += take;
            out += take;
            n -= take;
        } else if (n >= InflateOutputWindow) {
            // The window is empty and the request would fill it: inflate into the caller's bytes.
            ++myRefills;
            // n was checked against available(), so it cannot exceed the bytes still owed.
            const uint32_t made = inflateInto(out, n);
            myDelivered += made;
            out += made;
            n -= made;
        } else {
            refill();
        }
    }
    // Clears the whole request, including parts copied before the failure.
    if (hasError())
        std::memset(destination, 0, requested);
}
