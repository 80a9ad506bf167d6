/*
 * Creates pixel buffers in every pitch mode and checks their geometry, their flags and what
 * happens to their memory. The fixture routes block allocation through logAlloc and logFree, so a
 * test can compare the buffer's addresses with the block it was given and see when that block goes
 * back. Row 0 is where pixels() points and the pitch is the signed step to the next row, so a
 * buffer with a negative pitch starts at the last row of its block. Most tests follow one buffer
 * through create, a flip or a second create, and then its release.
 */
#include "surface/PixelBuffer.h"

#include "core/base/Memory.h"
#include "surface/ImageSource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Records the blocks memAllocBytes hands out and memFreeBlock takes back.
struct BlockLog {
    std::vector<void*> allocated;
    std::vector<void*> freed;
    std::vector<size_t> sizes;
};

// The log arrives through the user pointer given to setBlockAllocator. Blocks come from malloc
// uncleared, so zeroed pixels have to be the work of the buffer code.
void* logAlloc(void* user, size_t size)
{
    void* block = std::malloc(size);
    auto* log = static_cast<BlockLog*>(user);
    log->allocated.push_back(block);
    log->sizes.push_back(size);
    return block;
}

void logFree(void* user, void* block)
{
    // The address is logged before the block is released, and tests only compare it afterwards.
    static_cast<BlockLog*>(user)->freed.push_back(block);
    std::free(block);
}

class PixelBufferTest : public ::testing::Test {
protected:
    // The allocator keeps a pointer to myLog, so TearDown has to remove it before the fixture is
    // destroyed. Buffers local to a test body are gone by then, so their blocks still return
    // through logFree.
    void SetUp() override { setBlockAllocator(logAlloc, logFree, &myLog); }
    void TearDown() override { setBlockAllocator(nullptr, nullptr, nullptr); }

    BlockLog myLog;
};

bool allZero(const uint8_t* p, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != 0) {
            return false;
        }
    }
    return true;
}

TEST_F(PixelBufferTest, OwnedPlanesInBothRowDirections)
{
    // Ten R5G6B5 pixels take 20 bytes, so three rows need 60 bytes at the natural pitch and 72 at
    // a given pitch of 24. With a negative pitch row 0 lies two rows into the block: 2 * 20 = 40
    // or 2 * 24 = 48.
    const struct {
        int32_t mode;
        int16_t pitchArg;
        int16_t pitch;
        size_t dataOffset;
    } cases[] = {
        {PitchMode_Natural, 0, 20, 0},
        {PitchMode_Upward, 0, -20, 40},
        {PitchMode_Given, 24, 24, 0},
        // A given negative pitch: row 0 at the block's last row, every row inside the block.
        {PitchMode_Given, -24, -24, 48},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.mode * 100 + tc.pitchArg);
        // Starts each case with an empty log, so index 0 is this case's own block.
        myLog = BlockLog();
        {
            // The inner scope destroys the buffer before the free is checked below.
            PixelBuffer buffer;
            ASSERT_TRUE(
                buffer.create(TeskFormat_R5G6B5, 10, 3, false, nullptr, nullptr, tc.mode, tc.pitchArg, nullptr));
            ASSERT_EQ(myLog.allocated.size(), 1u);
            // The block size uses the magnitude of the pitch, because the sign only gives the row
            // direction.
            const size_t blockSize = static_cast<size_t>(tc.pitch < 0 ? -tc.pitch : tc.pitch) * 3;
            EXPECT_EQ(myLog.sizes[0], blockSize);
            auto* block = static_cast<uint8_t*>(myLog.allocated[0]);
            EXPECT_EQ(buffer.pitch(), tc.pitch);
            EXPECT_EQ(buffer.pixels(), block + tc.dataOffset);
            EXPECT_EQ(buffer.data(0), static_cast<void*>(buffer.pixels()));
            EXPECT_EQ(buffer.data(1), nullptr);
            EXPECT_EQ(buffer.flags(), PixelBufferFlag_OwnsData);
            EXPECT_EQ(buffer.width(), 10);
            EXPECT_EQ(buffer.height(), 3);
            EXPECT_EQ(buffer.pixelFormat(), TeskFormat_R5G6B5);
            EXPECT_TRUE(allZero(block, blockSize));
            // Every row lies inside the block.
            for (int y = 0; y < 3; ++y) {
                const uint8_t* row = buffer.pixels() + y * buffer.pitch();
                EXPECT_GE(row, block);
                // A row has 20 bytes of pixels even when the pitch is 24, so the padding is not
                // part of this bound.
                EXPECT_LE(row + 20, block + blockSize);
            }
        }
        ASSERT_EQ(myLog.freed.size(), 1u);
        EXPECT_EQ(myLog.freed[0], myLog.allocated[0]);
    }
}

TEST_F(PixelBufferTest, PowerOfTwoSizes)
{
    PixelBuffer buffer;
    // The width 10 becomes 16 and the height 3 becomes 4, and the pitch follows the rounded width:
    // 16 * 2 = 32.
    ASSERT_TRUE(buffer.create(TeskFormat_R5G6B5, 10, 3, true, nullptr, nullptr, PitchMode_Natural, 0, nullptr));
    EXPECT_EQ(buffer.width(), 16);
    EXPECT_EQ(buffer.height(), 4);
    EXPECT_EQ(buffer.pitch(), 32);
    EXPECT_EQ(buffer.flags(), PixelBufferFlag_OwnsData | PixelBufferFlag_Pow2);
    // 4097 has no rounded size, since 4096 is the largest power roundUpPow2 returns, so the create
    // is refused. The earlier buffer is given up as well, as the zero format shows.
    EXPECT_FALSE(buffer.create(TeskFormat_R5G6B5, 4097, 3, true, nullptr, nullptr, PitchMode_Natural, 0, nullptr));
    EXPECT_EQ(buffer.pixelFormat(), 0u);

    const struct {
        uint32_t n, pow2;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {4095, 4096}, {4096, 4096}, {4097, 0}, {100000, 0}};
    for (const auto& tc : cases) {
        EXPECT_EQ(roundUpPow2(tc.n), tc.pow2) << tc.n;
    }
}

TEST_F(PixelBufferTest, ExternalMemoryIsNeverFreed)
{
    // With a pitch of -20 from offset 40, the three rows start at 40, 20 and 0, all inside the
    // vector. The given address is row 0 itself and is not moved for the upward mode, unlike an
    // owned block.
    std::vector<uint8_t> memory(200);
    {
        PixelBuffer buffer;
        ASSERT_TRUE(
            buffer.create(TeskFormat_R5G6B5, 10, 3, false, nullptr, nullptr, PitchMode_Upward, 0, memory.data() + 40));
        EXPECT_EQ(buffer.pixels(), memory.data() + 40);
        EXPECT_EQ(buffer.pitch(), -20);
        EXPECT_EQ(buffer.flags(), PixelBufferFlag_External);
        // Memory from the caller is not the buffer's to free, so the call reports false.
        EXPECT_FALSE(buffer.freeData());
        // Placeholder planes: a pitch of 1 and a dummy address are taken as they are.
        ASSERT_TRUE(
            buffer.create(TeskFormat_R5G6B5, 10, 3, false, nullptr, nullptr, PitchMode_Given, 1, memory.data()));
        EXPECT_EQ(buffer.pitch(), 1);
    }
    EXPECT_TRUE(myLog.allocated.empty());
    EXPECT_TRUE(myLog.freed.empty());
}

TEST_F(PixelBufferTest, RefusedCreatesLeaveAnEmptyBuffer)
{
    // The pitch is a signed 16-bit value, and several cases sit just past its range. 8192 pixels
    // of 4 bytes and 2048 pixels of 16 bytes both make 32768, one more than the largest positive
    // pitch. The upward case is refused although -32768 itself fits, because a flip could not give
    // it a positive form.
    const struct {
        const char* what;
        TeskFormat format;
        uint16_t width, height;
        int32_t mode;
        int16_t pitch;
    } cases[] = {
        {"no format", 0, 10, 3, PitchMode_Natural, 0},
        {"no width", TeskFormat_R5G6B5, 0, 3, PitchMode_Natural, 0},
        {"no height", TeskFormat_R5G6B5, 10, 0, PitchMode_Natural, 0},
        {"pitch shorter than a row", TeskFormat_R5G6B5, 10, 3, PitchMode_Given, 8},
        {"negative pitch shorter than a row", TeskFormat_R5G6B5, 10, 3, PitchMode_Given, -8},
        {"unknown pitch mode", TeskFormat_R5G6B5, 10, 3, 7, 40},
        {"4-bit format without pitch", TeskFormat_P16X8R8G8B8, 10, 3, PitchMode_Natural, 0},
        {"row wider than the pitch field", TeskFormat_A8R8G8B8, 8192, 2, PitchMode_Natural, 0},
        {"upward row wider than the pitch field", TeskFormat_ARGB_fixed, 2048, 2, PitchMode_Upward, 0},
        {"pitch without a positive form", TeskFormat_R5G6B5, 10, 3, PitchMode_Given, -32768},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        PixelBuffer buffer;
        // A working buffer comes first, so every refusal also has to release and clear earlier
        // contents.
        ASSERT_TRUE(buffer.create(TeskFormat_R5G6B5, 4, 4, false, nullptr, nullptr, PitchMode_Natural, 0, nullptr));
        EXPECT_FALSE(
            buffer.create(tc.format, tc.width, tc.height, false, nullptr, nullptr, tc.mode, tc.pitch, nullptr));
        EXPECT_EQ(buffer.pixelFormat(), 0u);
        EXPECT_EQ(buffer.pixels(), nullptr);
        EXPECT_EQ(buffer.width(), 0);
        EXPECT_EQ(buffer.height(), 0);
        EXPECT_EQ(buffer.pitch(), 0);
        EXPECT_EQ(buffer.flags(), 0);
        // The first block was freed by the second create.
        EXPECT_EQ(myLog.freed.size(), myLog.allocated.size());
    }
    // The largest pitch that fits is taken.
    PixelBuffer wide;
    // 10922 pixels of 3 bytes take 32766 bytes, and one pixel more would pass 32767.
    EXPECT_TRUE(wide.create(TeskFormat_R8G8B8, 10922, 1, false, nullptr, nullptr, PitchMode_Natural, 0, nullptr));
    EXPECT_EQ(wide.pitch(), 32766);
}

TEST_F(PixelBufferTest, AllocationFailureLeavesAnEmptyBuffer)
{
    PixelBuffer buffer;
    MemFailGuard guard(0);
    EXPECT_FALSE(buffer.create(TeskFormat_R5G6B5, 10, 3, false, nullptr, nullptr, PitchMode_Natural, 0, nullptr));
    EXPECT_TRUE(guard.fired());
    EXPECT_EQ(buffer.pixelFormat(), 0u);
    EXPECT_EQ(buffer.pixels(), nullptr);
}

TEST_F(PixelBufferTest, ImageSourcesNeedABmpEntry)
{
    ImageSource source;
    // A source of a type other than the accepted one is refused before a block is requested, so
    // the log stays empty.
    source.dataType = 0x12345678;
    PixelBuffer buffer;
    EXPECT_FALSE(buffer.create(TeskFormat_R5G6B5, 10, 3, false, nullptr, &source, PitchMode_Natural, 0, nullptr));
    EXPECT_EQ(buffer.pixelFormat(), 0u);
    EXPECT_TRUE(myLog.allocated.empty());
}

TEST_F(PixelBufferTest, PitchFlipsReverseTheRowsAndRestore)
{
    PixelBuffer buffer;
    ASSERT_TRUE(buffer.create(TeskFormat_R5G6B5, 10, 3, false, nullptr, nullptr, PitchMode_Natural, 0, nullptr));
    // For a natural pitch the first row is also the start of the block. The value is kept to check
    // both flips and the address freed at the end.
    uint8_t* const start = buffer.pixels();
    buffer.setPitchPositive();  // already positive: nothing
    EXPECT_EQ(buffer.pixels(), start);
    buffer.setPitchNegative();
    // Row 0 moves to the last row, (3 - 1) * 20 = 40 bytes on, and the pitch changes sign.
    EXPECT_EQ(buffer.pixels(), start + 40);
    EXPECT_EQ(buffer.pitch(), -20);
    buffer.setPitchNegative();  // already negative: nothing
    EXPECT_EQ(buffer.pixels(), start + 40);
    buffer.setPitchPositive();
    EXPECT_EQ(buffer.pixels(), start);
    EXPECT_EQ(buffer.pitch(), 20);
    buffer.setPitchNegative();
    // Freed from the block's start whatever the current direction.
    buffer.reset();
    ASSERT_EQ(myLog.freed.size(), 1u);
    EXPECT_EQ(myLog.freed[0], static_cast<void*>(start));

    PixelBuffer empty;
    // Without a plane there is no row to move to, so a flip leaves the null pointer and the zero
    // pitch alone.
    empty.setPitchNegative();
    EXPECT_EQ(empty.pixels(), nullptr);
    EXPECT_EQ(empty.pitch(), 0);
}

TEST_F(PixelBufferTest, MipBufferKeepsLevelZero)
{
    MipPixelBuffer buffer;
    // The levels flag belongs to the class and not to its contents: it is there before the first
    // create and remains after a failed one.
    EXPECT_EQ(buffer.flags(), PixelBufferFlag_Levels);
    EXPECT_EQ(buffer.levelCount(), 0);
    ASSERT_TRUE(buffer.create(TeskFormat_R5G6B5, 8, 4, false, nullptr, nullptr, PitchMode_Upward, 0, nullptr));
    EXPECT_EQ(buffer.flags(), PixelBufferFlag_OwnsData | PixelBufferFlag_Levels);
    EXPECT_EQ(buffer.levelCount(), 1);
    EXPECT_EQ(buffer.levelData(0), static_cast<void*>(buffer.pixels()));
    EXPECT_EQ(buffer.data(0), static_cast<void*>(buffer.pixels()));
    EXPECT_EQ(buffer.levelData(1), nullptr);
    // An index beyond the levels gives null, so callers can probe without checking the count
    // first.
    EXPECT_EQ(buffer.levelData(10), nullptr);
    // The upward plane went through the buffer's own flip: row 0 is the block's last row.
    ASSERT_EQ(myLog.allocated.size(), 1u);
    // Eight pixels of 2 bytes give rows of 16 bytes, and row 0 of four upward rows starts at 3 *
    // 16 = 48.
    EXPECT_EQ(buffer.pixels(), static_cast<uint8_t*>(myLog.allocated[0]) + 48);
    void* const level0 = buffer.levelData(0);
    buffer.setPitchPositive();
    EXPECT_EQ(buffer.levelData(0), level0);  // the table does not follow a flip
    EXPECT_EQ(buffer.pixels(), static_cast<uint8_t*>(myLog.allocated[0]));

    EXPECT_FALSE(buffer.create(0, 8, 4, false, nullptr, nullptr, PitchMode_Natural, 0, nullptr));
    EXPECT_EQ(buffer.levelData(0), nullptr);
    // The count stays at 1 after the failure although level 0 is null. Only the pointer tells
    // whether the level has data.
    EXPECT_EQ(buffer.levelCount(), 1);
    EXPECT_EQ(buffer.flags(), PixelBufferFlag_Levels);
}

}  // namespace
