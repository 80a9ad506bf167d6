/*
 * Feeds byte buffers to loadPalette through a memory stream and checks the entries, the stream
 * position and the state left after a failure. One Palette object is reused through the failure
 * cases, so a load has to clear what an earlier one stored before it can give up.
 */
#include "surface/PaletteLoader.h"

#include "core/base/Memory.h"
#include "core/streams/MemoryInputStream.h"
#include "core/resources/Resource.h"
#include "surface/PixelFormat.h"
#include "tools/writer/ByteWriter.h"

#include <gtest/gtest.h>

namespace {

TEST(PaletteLoaderTest, EntriesAreReadWholeAndMadeOpaque)
{
    // Two entries stored blue, green, red, fourth byte, and two bytes more.
    ByteWriter bytes;
    // The first four bytes read as a little-endian word are 0x00302010, and the alpha byte is then
    // forced to 0xFF. The fourth bytes differ, 0x00 and 0x7F, to show that neither value survives.
    // Ten bytes hold two whole entries, and the remaining two bytes make no third.
    bytes.u8(0x10).u8(0x20).u8(0x30).u8(0x00).u8(0xAA).u8(0xBB).u8(0xCC).u8(0x7F).u8(1).u8(2);
    MemoryInputStream stream;
    ASSERT_TRUE(stream.setBuffer(bytes.data().data(), bytes.size()));
    Palette palette;
    ASSERT_TRUE(loadPalette(palette, stream, DataType_Palette32));
    EXPECT_EQ(palette.myFormat, TeskFormat_A8R8G8B8);
    // The count has to be right before the entries are indexed, so a mismatch ends the test here.
    ASSERT_EQ(palette.myCount, 2u);
    EXPECT_EQ(palette.myEntries[0], 0xFF302010u);
    EXPECT_EQ(palette.myEntries[1], 0xFFCCBBAAu);
    EXPECT_EQ(stream.available(), 0u);  // all ten bytes were read
    EXPECT_FALSE(stream.hasError());
}

TEST(PaletteLoaderTest, FailuresLeaveThePaletteEmpty)
{
    ByteWriter bytes;
    bytes.u32(0x11223344).u32(0x55667788);
    Palette palette;
    {
        MemoryInputStream stream;
        ASSERT_TRUE(stream.setBuffer(bytes.data().data(), bytes.size()));
        // Fills the palette first, so that the refusal in the next block has entries to drop.
        ASSERT_TRUE(loadPalette(palette, stream, DataType_Palette32));
        ASSERT_EQ(palette.myCount, 2u);
    }
    {
        // Another palette data type is refused; the earlier entries are gone.
        MemoryInputStream stream;
        ASSERT_TRUE(stream.setBuffer(bytes.data().data(), bytes.size()));
        EXPECT_FALSE(loadPalette(palette, stream, TypeId_Palette));
        EXPECT_EQ(palette.myFormat, 0u);
        EXPECT_EQ(palette.myCount, 0u);
        EXPECT_EQ(palette.myEntries, nullptr);
    }
    {
        MemoryInputStream stream;
        ASSERT_TRUE(stream.setBuffer(bytes.data().data(), bytes.size()));
        MemFailGuard guard(0);
        EXPECT_FALSE(loadPalette(palette, stream, DataType_Palette32));
        // Shows that the load got as far as the allocation, so the false result comes from there
        // and not from an earlier check.
        EXPECT_TRUE(guard.fired());
        EXPECT_EQ(palette.myCount, 0u);
        EXPECT_EQ(palette.myEntries, nullptr);
    }
    {
        // A stream already in error gives nothing.
        MemoryInputStream stream;
        ASSERT_TRUE(stream.setBuffer(bytes.data().data(), bytes.size()));
        // Skipping past the eight bytes puts the stream in error before the loader sees it.
        stream.skip(100);
        ASSERT_TRUE(stream.hasError());
        EXPECT_FALSE(loadPalette(palette, stream, DataType_Palette32));
        EXPECT_EQ(palette.myEntries, nullptr);
        EXPECT_EQ(palette.myFormat, 0u);
    }
    {
        // An empty stream loads an empty palette.
        MemoryInputStream stream;
        ASSERT_TRUE(stream.setBuffer(nullptr, 0));
        // The return value is what separates this from a failure: the count is 0 and the entries
        // are null in both cases.
        EXPECT_TRUE(loadPalette(palette, stream, DataType_Palette32));
        EXPECT_EQ(palette.myCount, 0u);
        EXPECT_EQ(palette.myEntries, nullptr);
    }
}

}  // namespace
