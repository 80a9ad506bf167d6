// File input streams over the file-system service: refused opens, reads to the end, and
// several streams sharing one open file.
#include "core/FileInputStream.h"
#include "core/FileSystem.h"
#include "tools/writer/ByteWriter.h"
#include "tests/support/MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each test gets a fresh file system. The data file holds the ten bytes 01 to 0A in order, so an
// expected value also shows the offset it was read from.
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
    // The refused opens count here too: none of them may leave a stream open.
    EXPECT_EQ(myFs.openStreams(), 0);
}

TEST_F(FileInputStreams, ReadsInOrderAndZeroFillsPastTheEnd)
{
    FileInputStream in(true);
    ASSERT_TRUE(in.open(u"data.bin", &myFs));
    EXPECT_EQ(in.readU32(), 0x01020304u);
    in.skip(4);
    EXPECT_EQ(in.available(), 2u);
    // Two bytes are left for a four-byte read. The result is a plain zero, not the two bytes
    // padded out, and the error stays set for the reads that follow.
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
    ASSERT_TRUE(a.attach(file));   // starts where the file stood
    ASSERT_TRUE(file->seek(0, SeekOrigin_Begin));
    ASSERT_TRUE(b.attach(file));
    EXPECT_EQ(a.available(), 6u);
    EXPECT_EQ(b.available(), 10u);
    // The file has one position but two readers, so neither may expect to find it where its own
    // last read ended. Here a continues from offset 4 and b from offset 0.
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
    // The test opened the file itself, so closing it is left to the test; closing an attached
    // stream only detaches it.
    myFs.close(file);
}

} // namespace
