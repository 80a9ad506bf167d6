// CRC-32/BZIP2 against its check value, a plain bitwise computation and zlib's crc32.
#include "core/math/Crc32.h"
#include "tests/support/TestRoot.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace {

// Most significant bit first, one bit at a time, no table.
uint32_t bitwiseCrc(const std::vector<uint8_t>& bytes)
{
    uint32_t c = 0xFFFFFFFFu;
    for (uint8_t b : bytes) {
        c ^= static_cast<uint32_t>(b) << 24;
        for (int32_t i = 0; i < 8; ++i) {
            c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
        }
    }
    return ~c;
}

uint8_t reverse8(uint8_t v)
{
    uint8_t r = 0;
    for (int32_t i = 0; i < 8; ++i) {
        r = static_cast<uint8_t>((r << 1) | ((v >> i) & 1));
    }
    return r;
}

uint32_t reverse32(uint32_t v)
{
    uint32_t r = 0;
    for (int32_t i = 0; i < 32; ++i) {
        r = (r << 1) | ((v >> i) & 1u);
    }
    return r;
}

// zlib computes the same polynomial bit-reflected: reflecting every input byte and the result
// turns its CRC-32 into this one (initial value and final xor are all ones either way).
uint32_t zlibReflectedCrc(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> reflected(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        reflected[i] = reverse8(bytes[i]);
    }
    const uLong crc = crc32(0L, reflected.empty() ? Z_NULL : reflected.data(), static_cast<uInt>(reflected.size()));
    return reverse32(static_cast<uint32_t>(crc));
}

TEST(Crc32, CheckValueEmptyInputAndLazyTable)
{
    TestRoot root;
    Crc32 crc;
    EXPECT_EQ(findService(ServiceId_Crc32), &crc);
    EXPECT_FALSE(crc.isTableBuilt());
    EXPECT_EQ(crc.compute(nullptr, 0), 0u);
    EXPECT_TRUE(crc.isTableBuilt());
    const char* check = "123456789";
    EXPECT_EQ(crc.compute(check, 9), 0xFC891918u);
    const std::vector<uint8_t> checkBytes(check, check + 9);
    EXPECT_EQ(bitwiseCrc(checkBytes), 0xFC891918u);
    EXPECT_EQ(zlibReflectedCrc(checkBytes), 0xFC891918u);
}

TEST(Crc32, MatchesBitwiseAndZlibReferencesOnRandomBlocks)
{
    TestRoot root;
    Crc32 crc;
    std::mt19937 rng(2024);
    for (size_t length : {size_t(1), size_t(2), size_t(3), size_t(255), size_t(256), size_t(1000), size_t(4099)}) {
        std::vector<uint8_t> bytes(length);
        for (uint8_t& b : bytes) {
            b = static_cast<uint8_t>(rng());
        }
        const uint32_t got = crc.compute(bytes.data(), bytes.size());
        EXPECT_EQ(got, bitwiseCrc(bytes)) << length;
        EXPECT_EQ(got, zlibReflectedCrc(bytes)) << length;
    }
    const std::vector<uint8_t> ones(64, 0xFF);
    EXPECT_EQ(crc.compute(ones.data(), ones.size()), bitwiseCrc(ones));
}

}  // namespace
