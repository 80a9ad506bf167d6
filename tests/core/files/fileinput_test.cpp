// File input streams over the file-system service: refused opens, reads to the end, several
// streams sharing one open file, and reads through the stream's buffer.
#include "core/files/FileInputStream.h"
#include "core/files/FileSystem.h"
#include "tools/writer/ByteWriter.h"
#include "tests/support/MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class FileInputStreams : public ::testing::Test {
protected:
    MemoryFileSystem myFs;
    std::vector<uint8_t> myBytes = ByteWriter(true).u32(0x01020304).u32(0x05060708).u16(0x090A).data();
    void SetUp() override
    {
        myFs.put(u"data.bin", myBytes);
        myFs.put(u"empty.bin", {});
    }
};

TEST_F(FileInputStreams, OpenRefusesMissingAndEmptyFiles)
{
    FileInputStream in;
    EXPECT_FALSE(in.open(u"missing.bin", &myFs));
    EXPECT_TRUE(in.hasError());
    EXPECT_FALSE(in.open(u"empty.bin", &myFs));
    EXPECT_TRUE(in.hasError());
    EXPECT_FALSE(in.open(nullptr, &myFs));
    ASSERT_TRUE(in.open(u"data.bin", &myFs));
    EXPECT_FALSE(in.hasError());
    EXPECT_EQ(in.size(), myBytes.size());
    in.close();
    EXPECT_EQ(myFs.openStreams(), 0);
}

TEST_F(FileInputStreams, ReadsInOrderAndZeroFillsPastTheEnd)
{
    FileInputStream in(true);
    ASSERT_TRUE(in.open(u"data.bin", &myFs));
    EXPECT_EQ(in.readU32(), 0x01020304u);
    in.skip(4);
    EXPECT_EQ(in.available(), 2u);
    EXPECT_EQ(in.readU32(), 0u);
    EXPECT_TRUE(in.hasError());
    EXPECT_EQ(in.readU8(), 0u);
}

TEST_F(FileInputStreams, StreamsSharingOneFileKeepTheirOwnPositions)
{
    FileStream* file = myFs.open(u"data.bin", FileMode_Read);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->seek(4, SeekOrigin_Begin));
    FileInputStream a(true);
    FileInputStream b(true);
    ASSERT_TRUE(a.attach(file));  // starts where the file stood
    ASSERT_TRUE(file->seek(0, SeekOrigin_Begin));
    ASSERT_TRUE(b.attach(file));
    EXPECT_EQ(a.available(), 6u);
    EXPECT_EQ(b.available(), 10u);
    EXPECT_EQ(a.readU16(), 0x0506u);
    EXPECT_EQ(b.readU16(), 0x0102u);
    EXPECT_EQ(a.readU16(), 0x0708u);
    EXPECT_EQ(b.readU16(), 0x0304u);
    EXPECT_EQ(a.readU16(), 0x090Au);
    EXPECT_EQ(b.readU32(), 0x05060708u);
    EXPECT_FALSE(a.hasError());
    EXPECT_FALSE(b.hasError());
    a.close();
    b.close();
    // Neither stream owned the file.
    EXPECT_EQ(myFs.openStreams(), 1);
    myFs.close(file);
}

TEST_F(FileInputStreams, SmallReadsComeFromTheBufferAndLargeOnesStraightFromTheFile)
{
    std::vector<uint8_t> bytes(3 * FileReadBuffer + 123);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    myFs.put(u"big.bin", bytes);
    FileInputStream in;
    ASSERT_TRUE(in.open(u"big.bin", &myFs));
    std::vector<uint8_t> got(bytes.size(), 0xEE);
    uint32_t at = 0;
    auto read = [&](uint32_t n) {
        in.read(got.data() + at, n);
        at += n;
    };
    // One buffer's worth in 128-byte pieces asks the file once.
    const int64_t before = myFs.myReads;
    for (uint32_t i = 0; i < FileReadBuffer / 128; ++i)
        read(128);
    EXPECT_EQ(myFs.myReads - before, 1);
    read(100);                      // past the buffer: a refill
    in.skip(FileReadBuffer - 200);  // over the rest of the refilled bytes and beyond them
    std::copy(bytes.begin() + at, bytes.begin() + at + FileReadBuffer - 200, got.begin() + at);
    at += FileReadBuffer - 200;
    read(50);                                        // from the buffer's tail into a refill
    read(FileReadBuffer + 10);                       // larger than the buffer: part buffered, the rest direct
    read(static_cast<uint32_t>(bytes.size()) - at);  // exactly to the end
    EXPECT_FALSE(in.hasError());
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(in.available(), 0u);
    uint8_t past = 0xEE;
    in.read(&past, 1);
    EXPECT_TRUE(in.hasError());
    EXPECT_EQ(past, 0);
}

}  // namespace
