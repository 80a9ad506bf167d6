// The resource reader: big-endian reads over blobs and byte arrays, and the use it holds.
#include "core/resources/ResourceReader.h"
#include "tests/core/resources/archive_fixture.h"
#include "tools/writer/ByteWriter.h"

#include <gtest/gtest.h>

namespace {

// Checks that a reader decodes bytes most significant first, answers zero once they run out, and
// keeps a blob resource mapped while it holds a use. Byte arrays come through this helper;
// resources come from an archive built in memory and are looked up by id. The order of calls
// matters: open the archive, construct the reader, read, release.
ByteArray arrayOf(const Bytes& bytes)
{
    ByteArray a(static_cast<int32_t>(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i)
        *a.at(static_cast<int32_t>(i)) = bytes[i];
    return a;
}

TEST(ResourceReader, ReadsBigEndianAndSigned)
{
    ByteWriter w(true);
    // Nine bytes: FF FE, FF, FF, 01 02 03 04, 00. The reads down to readInt() take 2 + 1 + 1 + 4 =
    // 8 and leave one.
    w.u16(0xFFFE).u8(0xFF).u8(0xFF).u32(0x01020304).u8(0);
    const ByteArray bytes = arrayOf(w.data());
    ResourceReader r(bytes);
    EXPECT_EQ(-2, r.readInt16());
    EXPECT_EQ(-1, r.readInt8());
    EXPECT_TRUE(r.readBoolean());
    EXPECT_EQ(0x01020304, r.readInt());
    EXPECT_EQ(1u, r.available());
    EXPECT_FALSE(r.readBoolean());
    EXPECT_EQ(0, r.readInt());  // past the end
    EXPECT_EQ(0u, r.available());
    r.release();
}

TEST(ResourceReader, EmptyArrayAndMissingResourceReadZeros)
{
    ResourceReader empty{ByteArray()};
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(0, empty.readInt());
    EXPECT_EQ(0u, empty.available());
    empty.release();

    OpenManager m;
    DirectoryWriter d;
    ASSERT_TRUE(m.open(ArchiveWriter().addDirectory(d).build()));
    ResourceReader missing(0x03000042, &m.myManager);
    EXPECT_TRUE(missing.isEmpty());
    EXPECT_EQ(0, missing.readInt16());
    missing.release();
}

TEST(ResourceReader, EachReaderHoldsOneUse)
{
    ByteWriter w(true);
    w.u32(0xDEADBEEF).u16(7);
    OpenManager m;
    DirectoryWriter d;
    ASSERT_TRUE(m.open(ArchiveWriter().addDirectory(d).addBlob(0x20, w.data()).build()));
    const int32_t id = 0x03000020;
    ResourceReader a(id, &m.myManager);
    ResourceReader b(id, &m.myManager);
    EXPECT_EQ(static_cast<int32_t>(0xDEADBEEF), a.readInt());
    EXPECT_EQ(7, a.readInt16());
    // Reader a has taken all six bytes, yet b still has six: each keeps its own position.
    EXPECT_EQ(6u, b.available());
    ASSERT_NE(nullptr, m.myManager.mapped(id));
    EXPECT_EQ(2, m.myManager.mapped(id)->useCount());
    a.release();
    EXPECT_EQ(1, m.myManager.mapped(id)->useCount());
    b.release();
    // The second release ends the last use, and the resource is unmapped with it.
    EXPECT_EQ(nullptr, m.myManager.mapped(id));
}

TEST(ResourceReader, ResourcesWithoutABlobReadNothing)
{
    OpenManager m;
    DirectoryWriter d;
    ASSERT_TRUE(m.open(ArchiveWriter().addDirectory(d).addIntList(0x21, {1, 2}).build()));
    ResourceReader r(0x03000021, &m.myManager);
    EXPECT_TRUE(r.isEmpty());
    EXPECT_EQ(0, r.readInt());
    r.release();
    EXPECT_EQ(nullptr, m.myManager.mapped(0x03000021));
}

}  // namespace
