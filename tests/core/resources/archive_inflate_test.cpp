// The windowed inflater against zlib's own one-call uncompress.
#include "core/streams/InflateInputStream.h"
#include "core/base/Memory.h"
#include "core/streams/MemoryInputStream.h"
#include "tools/writer/ArchiveWriter.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

namespace {

// Payloads that compress a little (repeated runs) and not at all (noise), of the given size.
Bytes randomPayload(std::mt19937& rng, uint32_t size)
{
    Bytes b(size);
    uint32_t i = 0;
    while (i < size) {
        // Runs are 1 to 40 bytes long, and the inner loop advances i as well, cutting the last run
        // at the requested size. Bytes outside a repeated run take only the values 0 to 6.
        const uint32_t run = 1 + rng() % 40;
        const bool repeat = rng() % 2 == 0;
        const uint8_t value = static_cast<uint8_t>(rng());
        for (uint32_t j = 0; j < run && i < size; ++j, ++i)
            b[i] = repeat ? value : static_cast<uint8_t>(rng() % 7);
    }
    return b;
}

Bytes zlibUncompress(const Bytes& packed, uint32_t size)
{
    // An empty payload still gets one byte of room, so that zlib receives a real output pointer.
    // The resize below removes it again.
    Bytes out(size == 0 ? 1 : size);
    // This holds the buffer's capacity going in and the number of bytes produced coming out.
    uLongf got = size;
    EXPECT_EQ(Z_OK, uncompress(out.data(), &got, packed.data(), static_cast<uLong>(packed.size())));
    out.resize(got);
    return out;
}

TEST(Inflate, MatchesZlibUncompressOverSizesAndLevels)
{
    std::mt19937 rng(1234);
    const uint32_t sizes[] = {0, 1, 2, 127, 128, 255, 256, 257, 300, 1000, 4095, 4096, 33333, 65536, 102400};
    for (uint32_t size : sizes) {
        // Level 0 stores the bytes without compressing them, so the packed form is then larger
        // than the payload.
        for (int level = 0; level <= 9; ++level) {
            SCOPED_TRACE(testing::Message() << "size " << size << " level " << level);
            const Bytes payload = randomPayload(rng, size);
            const Bytes packed = deflateBytes(payload, level);
            const Bytes reference = zlibUncompress(packed, size);
            // Packing is checked first, so a later mismatch can be laid to the stream under test.
            ASSERT_EQ(payload, reference);

            MemoryInputStream source;
            source.setBuffer(packed.data(), static_cast<uint32_t>(packed.size()));
            InflateInputStream in;
            ASSERT_TRUE(in.open(&source, static_cast<uint32_t>(packed.size()), size));
            // Reads of mixed lengths go through the window and straight into the buffer.
            Bytes got(size);
            // For size 0 the loop never runs, and the checks after it cover a stream that was
            // opened but not read.
            uint32_t at = 0;
            while (at < size) {
                uint32_t n = 1 + rng() % 700;
                if (n > size - at)
                    n = size - at;
                if (rng() % 4 == 0) {
                    in.skip(n);
                    // Skipped bytes never reach the buffer, so they are filled in from the
                    // reference. A skip of the wrong length still shows, because the reads after
                    // it would be shifted.
                    std::copy(reference.begin() + at, reference.begin() + at + n, got.begin() + at);
                } else {
                    in.read(got.data() + at, n);
                }
                at += n;
            }
            EXPECT_FALSE(in.hasError());
            EXPECT_EQ(0u, in.available());
            EXPECT_EQ(reference, got);
            EXPECT_LE(source.position(), packed.size());
        }
    }
}

TEST(Inflate, ExactSizeReadsAndOneByteMoreFails)
{
    const Bytes payload(1000, 0x5A);
    const Bytes packed = deflateBytes(payload);
    MemoryInputStream source;
    source.setBuffer(packed.data(), static_cast<uint32_t>(packed.size()));
    InflateInputStream in;
    ASSERT_TRUE(in.open(&source, static_cast<uint32_t>(packed.size()), 1000));
    Bytes got(1000);
    in.read(got.data(), 1000);
    EXPECT_FALSE(in.hasError());
    EXPECT_EQ(payload, got);
    // The nonzero filler tells a byte that was cleared by the failed read from one that was left
    // untouched.
    uint8_t more = 0xAA;
    in.read(&more, 1);
    EXPECT_TRUE(in.hasError());
    EXPECT_EQ(0, more);
}

TEST(Inflate, NeverDeliversBeyondTheAnnouncedSize)
{
    const Bytes payload(5000, 0x11);
    const Bytes packed = deflateBytes(payload);
    MemoryInputStream source;
    source.setBuffer(packed.data(), static_cast<uint32_t>(packed.size()));
    InflateInputStream in;
    // Only 300 of the 5000 bytes are announced. The stream has to stop there and treat the
    // undelivered rest as no error.
    ASSERT_TRUE(in.open(&source, static_cast<uint32_t>(packed.size()), 300));
    EXPECT_EQ(300u, in.available());
    Bytes got(300);
    in.read(got.data(), 300);
    EXPECT_FALSE(in.hasError());
    EXPECT_EQ(Bytes(300, 0x11), got);
    EXPECT_EQ(0u, in.available());
}

TEST(Inflate, FailuresAreStickyAndZeroFill)
{
    std::mt19937 rng(99);
    const Bytes payload = randomPayload(rng, 3000);
    struct Case {
        const char* myName;
        Bytes myPacked;
        uint32_t myUnpacked;
    };
    Bytes corrupt = deflateBytes(payload);
    // Starting at offset 10 leaves the two-byte zlib header valid, so the failure comes from the
    // compressed data.
    for (size_t i = 10; i < corrupt.size(); i += 7)
        corrupt[i] ^= 0xA5;
    Bytes truncated = deflateBytes(payload);
    truncated.resize(truncated.size() / 2);
    Bytes badHeader = deflateBytes(payload);
    // The low four bits of the first byte name the compression method, and zlib accepts only 8.
    badHeader[0] = 0x00;
    Bytes presetDictionary = deflateBytes(payload);
    // The dictionary flag set and the five check bits made right again.
    presetDictionary[1] = static_cast<uint8_t>((presetDictionary[1] | 0x20) & 0xE0);
    // The two header bytes, read as one big-endian number, must be divisible by 31. For 0x78 0xA0
    // that number is 30880 with remainder 4, so 27 is added and the second byte becomes 0xBB. The
    // outer remainder adds 0 when the number already divides.
    presetDictionary[1] =
        static_cast<uint8_t>(presetDictionary[1] + (31 - (presetDictionary[0] * 256 + presetDictionary[1]) % 31) % 31);
    const Case cases[] = {
        {"corrupt data", corrupt, 3000},
        {"packed bytes end early", truncated, 3000},
        {"not a zlib header", badHeader, 3000},
        {"stream ends before the announced size", deflateBytes(payload), 3001},
        {"header asks for a preset dictionary", presetDictionary, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.myName);
        MemoryInputStream source;
        source.setBuffer(c.myPacked.data(), static_cast<uint32_t>(c.myPacked.size()));
        InflateInputStream in;
        // Opening succeeds even with a bad header, because the failure is reported by the first
        // read.
        ASSERT_TRUE(in.open(&source, static_cast<uint32_t>(c.myPacked.size()), c.myUnpacked));
        Bytes got(c.myUnpacked, 0xAA);
        in.read(got.data(), c.myUnpacked);
        EXPECT_TRUE(in.hasError());
        // The whole buffer must be zero, including any bytes that were inflated properly before
        // the failure was met.
        EXPECT_EQ(Bytes(c.myUnpacked, 0), got);
        EXPECT_EQ(0u, in.available());
        uint8_t after = 0xAA;
        in.read(&after, 1);
        EXPECT_EQ(0, after);
    }
}

TEST(Inflate, ChecksumThatDoesNotMatchFailsTheRead)
{
    // Small enough for one input window, so the read that makes the last byte meets the trailer.
    const Bytes payload(100, 0x3C);
    Bytes packed = deflateBytes(payload);
    ASSERT_LT(packed.size(), InflateInputWindow);
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged trailer" : "intact trailer");
        Bytes bytes = packed;
        // The last four bytes hold the Adler-32 of the payload, so this flip leaves the compressed
        // data intact and only the comparison can fail.
        if (damaged)
            bytes.back() ^= 0x01;
        MemoryInputStream source;
        source.setBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
        InflateInputStream in;
        ASSERT_TRUE(in.open(&source, static_cast<uint32_t>(bytes.size()), 100));
        Bytes got(100, 0xAA);
        in.read(got.data(), 100);
        EXPECT_EQ(damaged, in.hasError());
        EXPECT_EQ(damaged ? Bytes(100, 0) : payload, got);
    }
}

TEST(Inflate, TakesNoMoreThanThePackedSizeFromItsSource)
{
    const Bytes payload(2000, 0x42);
    Bytes packed = deflateBytes(payload);
    const uint32_t packedSize = static_cast<uint32_t>(packed.size());
    packed.insert(packed.end(), 500, 0x77);  // bytes of whatever follows in the source
    MemoryInputStream source;
    source.setBuffer(packed.data(), static_cast<uint32_t>(packed.size()));
    InflateInputStream in;
    ASSERT_TRUE(in.open(&source, packedSize, 2000));
    in.skip(2000);
    EXPECT_FALSE(in.hasError());
    // Skipping to the end also consumes the trailer, and the position must stop exactly before the
    // 500 foreign bytes.
    EXPECT_EQ(packedSize, source.position());
    in.reset();
    EXPECT_FALSE(in.hasError());
    EXPECT_EQ(0u, in.available());
}

// A read of the whole entry at once inflates it in one zlib call, fed one chunk of packed bytes at
// a time: the bytes are zlib's, a trailer wherever the chunks cut it is checked, and damage to any
// of its bytes, or its absence, fails the read.
TEST(Inflate, WholeEntryReadsCheckTheTrailerWhereverTheChunksCutIt)
{
    std::mt19937 rng(4321);
    // Each payload is the start of one long one, so the packed size grows with the size.
    const Bytes whole = randomPayload(rng, 40000);
    int cuts[4] = {0, 0, 0, 0};  // payloads whose trailer starts 0 to 3 bytes before a chunk end
    uint32_t step = 37;          // one byte at a time while the trailer nears a chunk end
    for (uint32_t size = 256; size < whole.size() && (cuts[0] == 0 || cuts[1] == 0 || cuts[2] == 0 || cuts[3] == 0);
         size += step) {
        const Bytes payload(whole.begin(), whole.begin() + size);
        const Bytes packed = deflateBytes(payload, 6);
        const uint32_t packedSize = static_cast<uint32_t>(packed.size());
        // Distance from the trailer's first byte to the next chunk end. If a chunk were 1000 bytes
        // and the packed size 1001, the trailer would start at 997 and the distance would be 3,
        // leaving its fourth byte to the next chunk. The outer remainder turns a full chunk into
        // 0, a trailer that opens a new chunk.
        const uint32_t beforeEnd = (InflateWholeChunk - (packedSize - 4) % InflateWholeChunk) % InflateWholeChunk;
        step = beforeEnd < 64 ? 1 : 37;
        if (beforeEnd < 4)
            ++cuts[beforeEnd];
        SCOPED_TRACE(testing::Message() << "size " << size << " packed " << packedSize);
        struct Case {
            const char* myName;
            int myDamagedByte;  // -1: none
            uint32_t myPackedSize;
            bool myFails;
        };
        // The last case keeps every byte in the source and only announces one fewer, so the stream
        // must fail at its own limit instead of reading on.
        const Case cases[] = {
            {"intact", -1, packedSize, false},
            {"first trailer byte damaged", 0, packedSize, true},
            {"last trailer byte damaged", 3, packedSize, true},
            {"trailer cut short", -1, packedSize - 1, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.myName);
            Bytes bytes = packed;
            if (c.myDamagedByte >= 0)
                bytes[packedSize - 4 + static_cast<uint32_t>(c.myDamagedByte)] ^= 0x10;
            MemoryInputStream source;
            source.setBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
            InflateInputStream in;
            ASSERT_TRUE(in.open(&source, c.myPackedSize, size));
            Bytes got(size, 0xAA);
            in.read(got.data(), size);
            EXPECT_EQ(c.myFails, in.hasError());
            EXPECT_EQ(c.myFails ? Bytes(size, 0) : payload, got);
            EXPECT_EQ(0u, in.available());
            EXPECT_LE(source.position(), c.myPackedSize);
        }
    }
    // The search also ends when the long payload runs out, so this makes sure that all four
    // positions were really tested.
    for (int cut : cuts)
        EXPECT_GT(cut, 0);
}

TEST(Inflate, WholeEntryReadWithoutMemoryForItsWindowStillInflates)
{
    std::mt19937 rng(5);
    const Bytes payload = randomPayload(rng, 20000);
    const Bytes packed = deflateBytes(payload);
    MemoryInputStream source;
    source.setBuffer(packed.data(), static_cast<uint32_t>(packed.size()));
    InflateInputStream in;
    ASSERT_TRUE(in.open(&source, static_cast<uint32_t>(packed.size()), 20000));
    Bytes got(20000);
    {
        // The result buffer is allocated before the guard, so that only the read meets the
        // failure. Asking whether the guard fired proves that the read did request memory and had
        // to manage without it.
        MemFailGuard guard(0);
        in.read(got.data(), 20000);
        EXPECT_TRUE(guard.fired());
    }
    EXPECT_FALSE(in.hasError());
    EXPECT_EQ(payload, got);
}

}  // namespace
