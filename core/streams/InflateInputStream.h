// InflateInputStream: a DataInput that inflates a zlib stream (RFC 1950) read from a source.
//
// It takes at most packedSize bytes from the source, through a 128-byte input window, and
// delivers exactly unpackedSize bytes through a 256-byte output window, so an entry of any size
// inflates in a fixed, small amount of memory. Reads big enough to fill a window are inflated
// straight into the caller's buffer (the same bytes, one copy fewer). A read of the whole entry
// at once (what a blob load does) runs one zlib call (inflateBack) over the whole stream with a
// 32 KB window of its own (as big as the one inflate keeps; without the memory the windowed path
// runs), fed 4 KB of packed bytes at a time: zlib's per-call entry and exit and its slow decoding
// of the last bytes of each input are then paid once a chunk, not once a 128-byte window. The
// memory is still fixed and small, and taken only for that read. That path checks the header and
// the Adler-32 trailer itself, so a trailer that is damaged or cut off always fails it. Corrupt
// data, a source error or data that end before unpackedSize set the sticky error flag at the
// refill that meets them; bytes beyond unpackedSize are never delivered. The source is not owned.
#pragma once

#include "core/streams/DataInput.h"

#include <zlib.h>

#include <cstdint>

constexpr uint32_t InflateInputWindow = 128;
constexpr uint32_t InflateOutputWindow = 256;
// Packed bytes taken from the source at a time by a whole-entry read.
constexpr uint32_t InflateWholeChunk = 4096;

class InflateInputStream : public DataInput {
public:
    InflateInputStream();
    explicit InflateInputStream(bool byteSwap);
    ~InflateInputStream() override;

    // Resets, then starts inflating; false (error flag set) when zlib does not start.
    bool open(DataInput* source, uint32_t packedSize, uint32_t unpackedSize);
    // Ends inflation and forgets the source; counters 0, error flag cleared.
    void reset();
    bool isInflating() const { return myZlibOpen; }
    uint32_t refills() const { return myRefills; }

    uint32_t available() override;
    void skip(uint32_t n) override;
    void read(void* destination, uint32_t n) override;

    InflateInputStream(const InflateInputStream&) = delete;
    InflateInputStream& operator=(const InflateInputStream&) = delete;

private:
    void endZlib();
    // Tops up the input window from the source; false on a source error.
    bool fillInput();
    // Inflates into [out, out + capacity); the bytes made, with the error flag set on failure.
    uint32_t inflateInto(uint8_t* out, uint32_t capacity);
    void refill();
    // The whole entry into out (n == unpackedSize, nothing inflated yet): true when it ran (the
    // error flag tells how it went), false when it could not start and nothing was taken.
    bool readWhole(uint8_t* out, uint32_t n);
    // The next packed bytes, up to InflateWholeChunk, into chunk; 0 at the end or on a source error.
    uint32_t pullChunk(uint8_t* chunk);
    static unsigned pullWhole(void* whole, z_const unsigned char** chunk);
    static int pushOutput(void* whole, unsigned char* data, unsigned length);

    bool myZlibOpen;
    z_stream myZ;
    uint8_t myInput[InflateInputWindow];
    uint32_t myInputFill;
    uint32_t myInputUsed;
    uint8_t myOutput[InflateOutputWindow];
    uint32_t myOutputFill;
    uint32_t myOutputRead;
    DataInput* mySource;
    uint32_t myPackedSize;
    uint32_t myPackedTaken;
    uint32_t myUnpackedSize;
    uint32_t myDelivered;
    uint32_t myRefills;
};
