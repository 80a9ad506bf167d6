/*
 * Integers share one shift loop that follows the chosen byte order, while a UTF record's length is
 * big-endian in both orders.
 */
#include "tools/writer/ByteWriter.h"

ByteWriter& ByteWriter::uint(uint64_t v, int width)
{
    for (int i = 0; i < width; ++i) {
        int shift = myBigEndian ? (width - 1 - i) * 8 : i * 8;
        myBytes.push_back(static_cast<uint8_t>(v >> shift));
    }
    return *this;
}

ByteWriter& ByteWriter::utf8(const std::u16string& s)
{
    for (char16_t c : s) {
        // Unit 0 fails this test and takes the two-byte branch; each half of a surrogate pair
        // becomes three bytes on its own.
        if (c != 0 && c < 0x80) {
            u8(c);
        } else if (c < 0x800) {
            u8(0xC0 | (c >> 6));
            u8(0x80 | (c & 0x3F));
        } else {
            u8(0xE0 | (c >> 12));
            u8(0x80 | ((c >> 6) & 0x3F));
            u8(0x80 | (c & 0x3F));
        }
    }
    return *this;
}

ByteWriter& ByteWriter::utfRecord(const std::u16string& s)
{
    ByteWriter body;
    body.utf8(s);
    u8(body.size() >> 8);
    u8(body.size());
    return bytes(body.data());
}
