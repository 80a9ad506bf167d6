#include "core/streams/InflateInputStream.h"

#include "core/base/Memory.h"

#include <cstring>
#include <new>

InflateInputStream::InflateInputStream() : InflateInputStream(false) {}

InflateInputStream::InflateInputStream(bool byteSwap)
    : DataInput(byteSwap), myZlibOpen(false), myZ(), myInputFill(0), myInputUsed(0), myOutputFill(0), myOutputRead(0),
      mySource(nullptr), myPackedSize(0), myPackedTaken(0), myUnpackedSize(0), myDelivered(0), myRefills(0)
{
    setError(false);
}

InflateInputStream::~InflateInputStream() { endZlib(); }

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
    std::memset(&myZ, 0, sizeof(myZ));
    if (source == nullptr || inflateInit(&myZ) != Z_OK) {
        setError(true);
        return false;
    }
    myZlibOpen = true;
    return true;
}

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
    if (result != Z_OK)
        endZlib();
    return made;
}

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

namespace {

constexpr int WholeWindowBits = 15;

// What one whole-entry read carries through zlib's two callbacks.
struct WholeRead {
    InflateInputStream* stream;
    uint8_t* chunk;  // the packed bytes in hand
    uint8_t* out;
    uint32_t left;  // bytes still owed to out
    uLong check;    // Adler-32 of the bytes made
    bool full;      // the stream made more than was owed
};

}  // namespace

uint32_t InflateInputStream::pullChunk(uint8_t* chunk)
{
    uint32_t c = InflateWholeChunk;
    if (myPackedSize - myPackedTaken < c)
        c = myPackedSize - myPackedTaken;
    if (c == 0)
        return 0;
    mySource->read(chunk, c);
    myPackedTaken += c;
    if (mySource->hasError()) {
        setError(true);
        return 0;
    }
    return c;
}

unsigned InflateInputStream::pullWhole(void* whole, z_const unsigned char** chunk)
{
    WholeRead& w = *static_cast<WholeRead*>(whole);
    *chunk = w.chunk;
    return w.stream->pullChunk(w.chunk);
}

int InflateInputStream::pushOutput(void* whole, unsigned char* data, unsigned length)
{
    WholeRead& w = *static_cast<WholeRead*>(whole);
    const uint32_t take = length < w.left ? length : w.left;
    std::memcpy(w.out, data, take);
    w.check = adler32(w.check, data, take);
    w.out += take;
    w.left -= take;
    if (take < length) {
        w.full = true;  // nothing beyond the announced size is delivered
        return 1;
    }
    return 0;
}

bool InflateInputStream::readWhole(uint8_t* out, uint32_t n)
{
    // zlib's window and the packed chunk in one block, for this read only.
    uint8_t* memory = new (std::nothrow) uint8_t[(1u << WholeWindowBits) + InflateWholeChunk];
    if (memory == nullptr)
        return false;
    uint8_t* window = memory;
    uint8_t* chunk = memory + (1u << WholeWindowBits);
    z_stream z;
    std::memset(&z, 0, sizeof(z));
    if (inflateBackInit(&z, WholeWindowBits, window) != Z_OK) {
        delete[] memory;
        return false;
    }
    ++myRefills;
    // The zlib header (RFC 1950) is ours to check here: deflate, a window zlib can hold, no
    // preset dictionary, the check bits right. A packed stream shorter than the header fails.
    WholeRead w{this, chunk, out, n, adler32(0L, Z_NULL, 0), false};
    const uint32_t fill = pullChunk(chunk);
    bool ok = fill >= 2;  // a chunk holds the whole stream or at least InflateWholeChunk bytes of it
    if (ok) {
        const uint32_t cmf = chunk[0];
        const uint32_t flg = chunk[1];
        ok = (cmf & 0x0F) == Z_DEFLATED && (cmf >> 4) + 8 <= WholeWindowBits && (flg & 0x20) == 0 &&
             (cmf << 8 | flg) % 31 == 0;
    }
    int result = Z_DATA_ERROR;
    if (ok) {
        z.next_in = chunk + 2;
        z.avail_in = fill - 2;
        result = inflateBack(&z, pullWhole, &w, pushOutput, &w);
    }
    if (result == Z_STREAM_END && w.left == 0) {
        // The stream's Adler-32, big-endian, right behind it: in this chunk or the next.
        const uint8_t* at = z.next_in;
        uint32_t inHand = z.avail_in;
        uint32_t trailer = 0;
        int got = 0;
        while (got < 4) {
            if (inHand == 0) {
                inHand = pullChunk(chunk);
                at = chunk;
                if (inHand == 0)
                    break;
            }
            trailer = trailer << 8 | *at++;
            --inHand;
            ++got;
        }
        ok = got == 4 && trailer == w.check;
    } else {
        // A stream longer than the announced size stops when that is made, as the windowed
        // path does; any other end is a failure (short stream, corrupt data, source error).
        ok = ok && result == Z_BUF_ERROR && w.full && z.next_in != Z_NULL;
    }
    inflateBackEnd(&z);
    delete[] memory;
    endZlib();
    myDelivered += n - w.left;
    if (!ok)
        setError(true);
    return true;
}

uint32_t InflateInputStream::available() { return hasError() ? 0 : myUnpackedSize - myDelivered; }

void InflateInputStream::skip(uint32_t n)
{
    if (n == 0)
        return;
    if (available() < n) {
        setError(true);
        return;
    }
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
    else if (myDelivered == 0 && myPackedTaken == 0 && n == myUnpackedSize && n >= InflateOutputWindow && myZlibOpen &&
             readWhole(out, n))
        n = 0;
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
            const uint32_t made = inflateInto(out, n);
            myDelivered += made;
            out += made;
            n -= made;
        } else {
            refill();
        }
    }
    if (hasError())
        std::memset(destination, 0, requested);
}
