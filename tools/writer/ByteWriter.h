// ByteWriter: builds byte fixtures for stream tests by arithmetic (shifts), independently of the
// engine's streams, in either byte order, with the UTF record and text lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ByteWriter {
public:
    explicit ByteWriter(bool bigEndian = false) : myBigEndian(bigEndian) {}

    ByteWriter& u8(uint32_t v)
    {
        myBytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    ByteWriter& u16(uint32_t v) { return uint(v, 2); }
    ByteWriter& u32(uint32_t v) { return uint(v, 4); }
    ByteWriter& u64(uint64_t v) { return uint(v, 8); }
    ByteWriter& bytes(const std::vector<uint8_t>& b)
    {
        myBytes.insert(myBytes.end(), b.begin(), b.end());
        return *this;
    }
    ByteWriter& text(const std::string& s)
    {
        myBytes.insert(myBytes.end(), s.begin(), s.end());
        return *this;
    }
    // UTF-8 of 16-bit units as the engine codes it: 1 to 3 bytes each, unit 0 as C0 80.
    ByteWriter& utf8(const std::u16string& s);
    // The UTF record: a big-endian 16-bit byte count, then the UTF-8 bytes.
    ByteWriter& utfRecord(const std::u16string& s);

    const std::vector<uint8_t>& data() const { return myBytes; }
    uint32_t size() const { return static_cast<uint32_t>(myBytes.size()); }

private:
    ByteWriter& uint(uint64_t v, int width);

    bool myBigEndian;
    std::vector<uint8_t> myBytes;
};
