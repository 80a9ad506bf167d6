// Data streams: typed reads and writes in both byte orders, sticky errors, zero fills and the
// UTF record.
#include "core/streams/DataInput.h"
#include "core/streams/MemoryInputStream.h"
#include "core/streams/MemoryOutputStream.h"
#include "tools/writer/ByteWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Both round-trip tests use these rows. The read test lays out pattern and compares the result
// with expected, while the write test feeds pattern to both writers and leaves expected alone.
struct TypedCase {
    const char* name;
    int width;
    uint64_t pattern;  // the value's bits as the writer lays them out
    int64_t expected;  // what the typed read returns
};

// Widening to int64_t lets one comparison serve all widths. Unsigned reads zero-extend and signed
// reads sign-extend, so the bits 0xFF80 come back as 65408 through readU16 and as -128 through
// readS16.
int64_t readTyped(DataInput& in, const TypedCase& c, bool isSigned)
{
    // The sign of the selector carries the signedness: width 2 gives 2 for unsigned and -2 for
    // signed. The default label takes -8, so a table row must keep to widths 1, 2, 4 and 8 or it
    // would be read as eight bytes.
    switch (c.width * (isSigned ? -1 : 1)) {
    case 1: return in.readU8();
    case -1: return in.readS8();
    case 2: return in.readU16();
    case -2: return in.readS16();
    case 4: return in.readU32();
    case -4: return in.readS32();
    case 8: return static_cast<int64_t>(in.readU64());
    default: return in.readS64();
    }
}

// Takes raw bits, not a number: each cast keeps the low width bytes, so 0xFF passed to writeS8
// becomes -1 and should still come out as the byte FF.
void writeTyped(DataOutput& out, int width, bool isSigned, uint64_t v)
{
    switch (width * (isSigned ? -1 : 1)) {
    case 1: out.writeU8(static_cast<uint8_t>(v)); break;
    case -1: out.writeS8(static_cast<int8_t>(v)); break;
    case 2: out.writeU16(static_cast<uint16_t>(v)); break;
    case -2: out.writeS16(static_cast<int16_t>(v)); break;
    case 4: out.writeU32(static_cast<uint32_t>(v)); break;
    case -4: out.writeS32(static_cast<int32_t>(v)); break;
    case 8: out.writeU64(v); break;
    default: out.writeS64(static_cast<int64_t>(v)); break;
    }
}

// Needs no signed variants, because a two's complement value and its unsigned bit pattern occupy
// the same bytes. This is the reference side that the stream classes are measured against.
void put(ByteWriter& w, int width, uint64_t v)
{
    switch (width) {
    case 1: w.u8(static_cast<uint32_t>(v)); break;
    case 2: w.u16(static_cast<uint32_t>(v)); break;
    case 4: w.u32(static_cast<uint32_t>(v)); break;
    default: w.u64(v); break;
    }
}

// {name, width, bits, unsigned result}; the signed result is the sign-extended bits.
const TypedCase UnsignedCases[] = {
    {"u8", 1, 0xA5, 0xA5},
    {"u16", 2, 0x1234, 0x1234},
    {"u16 high bit", 2, 0xFF80, 0xFF80},
    {"u32", 4, 0x12345678, 0x12345678},
    {"u32 high bit", 4, 0x80000001u, 0x80000001u},
    {"u64", 8, 0x0102030405060708ull, 0x0102030405060708ll},
};

// Patterns fill only the low width bytes and are not sign-extended here; the typed read has to do
// that. For example 0x8000 is 32768 - 65536 = -32768 in 16 bits.
const TypedCase SignedCases[] = {
    {"s8 negative", 1, 0xFF, -1},
    {"s8 positive", 1, 0x7F, 127},
    {"s16 negative", 2, 0x8000, -32768},
    {"s32 negative", 4, 0xFFFFFFFEu, -2},
    {"s64 negative", 8, 0xFFFFFFFFFFFFFFFDull, -3},
};

// Writer and stream get the same flag, so a stream that ignored it would fail in one of the two
// orders for the wider rows. The one-byte rows must read the same either way.
TEST(DataStreams, TypedReadsFollowTheSwapFlag)
{
    for (bool bigEndian : {false, true}) {
        for (bool isSigned : {false, true}) {
            // The two tables have different lengths and so different array types. Copying each
            // into a vector gives both branches of the conditional one type, and the temporary
            // lives until the loop ends.
            for (const TypedCase& c :
                 isSigned ? std::vector<TypedCase>(std::begin(SignedCases), std::end(SignedCases))
                          : std::vector<TypedCase>(std::begin(UnsignedCases), std::end(UnsignedCases))) {
                SCOPED_TRACE(std::string(c.name) + (bigEndian ? " big-endian" : " little-endian"));
                ByteWriter w(bigEndian);
                put(w, c.width, c.pattern);
                MemoryInputStream in(bigEndian);
                ASSERT_TRUE(in.setBuffer(w.data().data(), w.size()));
                EXPECT_EQ(readTyped(in, c, isSigned), c.expected);
                EXPECT_FALSE(in.hasError());
                // Nothing left over proves that the read consumed exactly c.width bytes, which the
                // value alone would not show.
                EXPECT_EQ(in.available(), 0u);
            }
        }
    }
}

TEST(DataStreams, TypedWritesMatchAnIndependentWriter)
{
    for (bool bigEndian : {false, true}) {
        for (bool isSigned : {false, true}) {
            for (const TypedCase& c :
                 isSigned ? std::vector<TypedCase>(std::begin(SignedCases), std::end(SignedCases))
                          : std::vector<TypedCase>(std::begin(UnsignedCases), std::end(UnsignedCases))) {
                SCOPED_TRACE(std::string(c.name) + (bigEndian ? " big-endian" : " little-endian"));
                ByteWriter expected(bigEndian);
                put(expected, c.width, c.pattern);
                // Eight bytes hold the widest value. The filler 0xEE occurs in none of the
                // patterns, so a byte that is counted but never stored shows up as a mismatch.
                std::vector<uint8_t> buffer(8, 0xEE);
                MemoryOutputStream out(bigEndian);
                ASSERT_TRUE(out.setBuffer(buffer.data(), static_cast<uint32_t>(buffer.size())));
                writeTyped(out, c.width, isSigned, c.pattern);
                EXPECT_FALSE(out.hasError());
                // Must stop the test on failure, since the count then sets the size of the buffer.
                // The resize cuts off the unused filler so that the vectors can be compared whole.
                ASSERT_EQ(out.count(), expected.size());
                buffer.resize(out.count());
                EXPECT_EQ(buffer, expected.data());
            }
        }
    }
}

// One step of a scripted sequence on a memory input stream.
enum Step { Read1, Read2, Read4, Skip2, Skip4, ReadZero, SkipZero };

// steps and results run in parallel with one result per step, so a new step needs an entry in both
// lists.
struct ShortReadCase {
    const char* name;
    uint32_t bufferSize;  // bytes attached (0 with a null pointer)
    std::vector<Step> steps;
    std::vector<int64_t> results;  // typed results, 0 for skips
    bool error;
    uint32_t position;
};

// In the second row Read1 takes 0x11 and moves to position 1. Read4 then finds two bytes, returns
// 0 and leaves the position at 1, and the last Read1 returns 0 although a byte is there.
// Multi-byte results such as 0x2211 rely on the default little-endian order.
TEST(DataStreams, ShortReadsAreStickyAndYieldZeros)
{
    const ShortReadCase cases[] = {
        {"empty null buffer", 0, {Read1}, {0}, true, 0},
        {"u32 with 2 left keeps position, next byte fails", 3, {Read1, Read4, Read1}, {0x11, 0, 0}, true, 1},
        {"u16 at exact end then u8 fails", 2, {Read2, Read1}, {0x2211, 0}, true, 2},
        {"skip past end fails, position stays", 3, {Skip4, Read1}, {0, 0}, true, 0},
        {"zero-byte read and skip after an error change nothing", 1, {Read2, ReadZero, SkipZero}, {0, 0, 0}, true, 0},
        {"zero-byte read and skip on an empty stream keep it clean", 0, {ReadZero, SkipZero}, {0, 0}, false, 0},
        {"skip within bounds", 4, {Skip2, Read2}, {0, 0x4433}, false, 4},
    };
    const uint8_t bytes[] = {0x11, 0x22, 0x33, 0x44};
    for (const ShortReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryInputStream in;
        // A null pointer is accepted as long as the size is 0, and gives an empty stream without
        // an error.
        ASSERT_TRUE(in.setBuffer(c.bufferSize != 0 ? bytes : nullptr, c.bufferSize));
        std::vector<int64_t> got;
        for (Step s : c.steps) {
            switch (s) {
            case Read1: got.push_back(in.readU8()); break;
            case Read2: got.push_back(in.readU16()); break;
            case Read4: got.push_back(in.readU32()); break;
            case Skip2:
                in.skip(2);
                got.push_back(0);
                break;
            case Skip4:
                in.skip(4);
                got.push_back(0);
                break;
            case ReadZero: {
                // A failed stream zero-fills its destination, so the marker shows that a request
                // for zero bytes writes nothing even then. A changed marker is recorded as -1,
                // which no row expects.
                uint8_t untouched = 0xAB;
                in.read(&untouched, 0);
                got.push_back(untouched == 0xAB ? 0 : -1);
                break;
            }
            case SkipZero:
                in.skip(0);
                got.push_back(0);
                break;
            }
        }
        EXPECT_EQ(got, c.results);
        EXPECT_EQ(in.hasError(), c.error);
        EXPECT_EQ(in.position(), c.position);
        // After an error available() reports 0 even where bytes remain, as in the second row,
        // which stops with two of three unread.
        if (c.error) {
            EXPECT_EQ(in.available(), 0u);
        }
    }
}

TEST(DataStreams, FailedReadZeroFillsTheWholeDestination)
{
    const uint8_t bytes[] = {1, 2, 3};
    MemoryInputStream in;
    ASSERT_TRUE(in.setBuffer(bytes, sizeof(bytes)));
    uint8_t out[5] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    // Three bytes are there and five are asked for. The result must be five zeros, not 1, 2, 3
    // followed by two zeros: a short read delivers no partial data.
    in.read(out, 5);
    EXPECT_TRUE(in.hasError());
    EXPECT_EQ(std::vector<uint8_t>(out, out + 5), std::vector<uint8_t>(5, 0));
    // Bytes remain, but the stream has failed: a later read that would fit fails too.
    uint8_t one = 0xAA;
    in.read(&one, 1);
    EXPECT_EQ(one, 0);
}

TEST(DataStreams, OnlySetBufferClearsTheError)
{
    const uint8_t bytes[] = {7};
    MemoryInputStream in;
    // A null pointer with a non-zero size is refused, and the refusal itself puts the stream into
    // the error state.
    EXPECT_FALSE(in.setBuffer(nullptr, 5));
    EXPECT_TRUE(in.hasError());
    EXPECT_FALSE(in.hasData());
    ASSERT_TRUE(in.setBuffer(bytes, 1));
    EXPECT_FALSE(in.hasError());
    // One byte cannot satisfy a 16-bit read, so this sets the error that detach() must then leave
    // standing.
    in.readU16();
    in.detach();
    EXPECT_TRUE(in.hasError());
    ASSERT_TRUE(in.setBuffer(bytes, 1));
    EXPECT_EQ(in.readU8(), 7);
    EXPECT_FALSE(in.hasError());
}

struct UtfCase {
    const char* name;
    std::vector<uint8_t> record;
    // Counted in char16_t units and includes the terminating zero, so a capacity of 3 leaves room
    // for two units of text.
    int32_t capacity;
    std::u16string text;  // what out holds afterwards
    bool error;
    uint32_t position;
};

// Positions are the two length bytes plus the encoded bytes: "abc" ends at 2 + 3 = 5, and the two-
// and three-byte units at 2 + 2 + 3 = 7. When the length exceeds the data, the length bytes stay
// consumed and the position is 2.
TEST(DataStreams, UtfRecordIsBigEndianWhateverTheSwapFlag)
{
    const UtfCase cases[] = {
        {"ascii", ByteWriter().utfRecord(u"abc").data(), 16, u"abc", false, 5},
        {"two- and three-byte units", ByteWriter().utfRecord(u"\u00e9\u20ac").data(), 16, u"\u00e9\u20ac", false, 7},
        {"unit 0 as C0 80", ByteWriter().utfRecord(std::u16string(u"a\0b", 3)).data(), 16, std::u16string(u"a\0b", 3),
         false, 6},
        {"cut to capacity, position past the whole record", ByteWriter().utfRecord(u"abcdef").data(), 3, u"ab", false,
         8},
        {"length beyond the data", ByteWriter().u8(0).u8(9).text("abc").data(), 16, u"", true, 2},
        {"length itself cut off", ByteWriter().u8(0).data(), 16, u"", true, 0},
    };
    for (bool swap : {false, true}) {
        for (const UtfCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (swap ? " swap on" : " swap off"));
            MemoryInputStream in(swap);
            ASSERT_TRUE(in.setBuffer(c.record.data(), static_cast<uint32_t>(c.record.size())));
            // Filled with a non-zero unit so that the terminator check below can only pass if
            // readUTF stored a zero there. Each row's text is shorter than its capacity, which
            // keeps that index in range.
            std::vector<char16_t> out(c.capacity, u'#');
            in.readUTF(out.data(), c.capacity);
            // Counts matching units rather than comparing up to a zero, because one row holds a
            // unit 0 inside its text.
            size_t n = 0;
            while (n < c.text.size() && out[n] == c.text[n])
                ++n;
            EXPECT_EQ(n, c.text.size());
            EXPECT_EQ(out[c.text.size()], 0);
            EXPECT_EQ(in.hasError(), c.error);
            EXPECT_EQ(in.position(), c.position);
            // The length is read big-endian in both settings, and the stream's own flag must be
            // unchanged afterwards.
            EXPECT_EQ(in.byteSwap(), swap);
        }
    }
}

TEST(DataStreams, WriteUtfMakesTheRecordTheReaderTakes)
{
    const std::u16string texts[] = {u"", u"abc", u"\u00e9t\u00e9 \u20ac", std::u16string(u"x\0y", 3)};
    for (const std::u16string& text : texts) {
        // writeUTF takes a bare pointer and ends at the first zero, so "x\0y" is expected as "x".
        // Without a zero, find returns npos and substr keeps the whole text.
        std::u16string zeroTerminated = text.substr(0, text.find(u'\0'));
        ByteWriter expected;
        expected.utfRecord(zeroTerminated);
        std::vector<uint8_t> buffer(32);
        MemoryOutputStream out(false);
        ASSERT_TRUE(out.setBuffer(buffer.data(), 32));
        out.writeUTF(zeroTerminated.c_str());
        EXPECT_FALSE(out.hasError());
        buffer.resize(out.count());
        EXPECT_EQ(buffer, expected.data());
    }
    // The record for "abcd" needs 2 + 4 = 6 bytes, two more than the buffer holds.
    std::vector<uint8_t> small(4);
    MemoryOutputStream out;
    ASSERT_TRUE(out.setBuffer(small.data(), 4));
    out.writeUTF(u"abcd");
    EXPECT_TRUE(out.hasError());
}

// Unlike the input stream, the output stream's error is not sticky: each write replaces it, so a
// caller must check after every write that matters.
TEST(DataStreams, MemoryOutputErrorReportsTheLastWrite)
{
    uint8_t buffer[4] = {};
    const uint8_t five[] = {1, 2, 3, 4, 5};
    MemoryOutputStream out;
    ASSERT_TRUE(out.setBuffer(buffer, 4));
    out.write(five, 4);
    EXPECT_FALSE(out.hasError());
    // Attaching again starts the count from zero, so the full four bytes are free for the next
    // write.
    ASSERT_TRUE(out.setBuffer(buffer, 4));
    out.write(five, 5);
    EXPECT_TRUE(out.hasError());
    // An oversized write stores what fits, here four of five bytes, and still reports an error.
    EXPECT_EQ(out.count(), 4u);
    EXPECT_EQ(buffer[3], 4);
    out.write(five, 1);
    EXPECT_TRUE(out.hasError());
    // A write of zero bytes succeeds on a full buffer and so clears the error left by the write
    // before it.
    out.write(five, 0);
    EXPECT_FALSE(out.hasError());
    MemoryOutputStream detached;
    detached.write(five, 1);
    EXPECT_TRUE(detached.hasError());
    EXPECT_FALSE(detached.setBuffer(nullptr, 3));
}

TEST(DataStreams, OutputOverAByteArrayIsBigEndian)
{
    // Exactly the two plus four bytes written next, so that one further byte has to fail.
    ByteArray bytes(6);
    MemoryOutputStream out(bytes);
    out.writeU16(0x1234);
    out.writeU32(0xA1B2C3D4u);
    EXPECT_FALSE(out.hasError());
    const std::vector<uint8_t> expected = ByteWriter(true).u16(0x1234).u32(0xA1B2C3D4u).data();
    // The bytes are read back from the array itself, which shows that the stream writes into the
    // array's storage.
    EXPECT_EQ(std::vector<uint8_t>(bytes.data(), bytes.data() + 6), expected);
    out.writeU8(1);
    EXPECT_TRUE(out.hasError());
    ByteArray empty;
    MemoryOutputStream none(empty);
    none.writeU8(1);
    EXPECT_TRUE(none.hasError());
}

}  // namespace
