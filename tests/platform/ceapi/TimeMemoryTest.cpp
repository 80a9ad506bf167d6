/*
 * Checks the headless clock, the conversion of calendar dates to file times, and memory
 * allocation. The clock tests set a starting value, advance it by hand and read it back through
 * the ordinary time calls, so results are exact. The memory test allocates blocks of three sizes,
 * checks where they lie and what they contain, then releases them and tries the refused cases.
 */
#include <cstring>

#include "platform/ceapi/ceHeadless.h"
#include "tests/platform/ceapi/CeTestEnv.h"

namespace {

using TimeTest = CeTest;

TEST_F(TimeTest, HeadlessTicksAndDateMoveOnlyWithTheTestClock)
{
    EXPECT_EQ(GetTickCount(), 0u);
    // Sleeping does not move the headless clock; only the explicit advance below does.
    Sleep(50);
    EXPECT_EQ(GetTickCount(), 0u);
    ceHeadlessSetWallClock(1700000000123LL);  // 2023-11-14 22:13:20.123 UTC, a Tuesday
    ceHeadlessAdvance(1000);
    EXPECT_EQ(GetTickCount(), 1000u);
    SYSTEMTIME t;
    GetLocalTime(&t);
    EXPECT_EQ(t.wYear, 2023);
    EXPECT_EQ(t.wMonth, 11);
    EXPECT_EQ(t.wDay, 14);
    EXPECT_EQ(t.wDayOfWeek, 2);
    EXPECT_EQ(t.wHour, 22);
    EXPECT_EQ(t.wMinute, 13);
    EXPECT_EQ(t.wSecond, 21);  // one second after the wall clock was set
    EXPECT_EQ(t.wMilliseconds, 123);
    // The tick count wraps at 32 bits as the real one does.
    ceHeadlessSetTicks(0xFFFFFFF0u);
    // 0xFFFFFFF0 + 0x20 is 0x100000010, of which the low 32 bits, 0x10, remain.
    ceHeadlessAdvance(0x20);
    EXPECT_EQ(GetTickCount(), 0x10u);
}

TEST_F(TimeTest, FileTimeCountsHundredNanosecondsSince1601)
{
    // 1970-01-01 is 11644473600 seconds after 1601-01-01.
    SYSTEMTIME epoch = {1970, 1, 4, 1, 0, 0, 0, 0};
    FILETIME f;
    ASSERT_TRUE(SystemTimeToFileTime(&epoch, &f));
    // 11644473600 seconds times 10,000,000 units per second gives this number.
    EXPECT_EQ((static_cast<uint64_t>(f.dwHighDateTime) << 32 | f.dwLowDateTime), 116444736000000000ull);
    // The third field is the day of the week. It says Sunday although this date was a Thursday,
    // and the conversion still succeeds, so the field does not have to agree.
    SYSTEMTIME leap = {2024, 2, 0, 29, 23, 59, 59, 999};
    ASSERT_TRUE(SystemTimeToFileTime(&leap, &f));
    // 2024-03-01 00:00:00 UTC is 1709251200 s after 1970; one millisecond earlier.
    EXPECT_EQ((static_cast<uint64_t>(f.dwHighDateTime) << 32 | f.dwLowDateTime),
              116444736000000000ull + (1709251200000ull - 1) * 10000u);
    // In turn: 29 February in a common year, month 13, a year before 1601, and hour 24.
    SYSTEMTIME bad[] = {{2023, 2, 0, 29, 0, 0, 0, 0},
                        {2023, 13, 0, 1, 0, 0, 0, 0},
                        {1600, 1, 0, 1, 0, 0, 0, 0},
                        {2023, 1, 0, 1, 24, 0, 0, 0}};
    for (const SYSTEMTIME& b : bad) {
        EXPECT_FALSE(SystemTimeToFileTime(&b, &f));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

using MemoryTest = CeTest;

TEST_F(MemoryTest, AllocationsLieBelowFourGigabytesAndAreZeroed)
{
    const size_t sizes[] = {1, 4096, 3u << 20};
    void* blocks[3];
    for (int i = 0; i < 3; ++i) {
        blocks[i] = VirtualAlloc(nullptr, sizes[i], MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        ASSERT_NE(blocks[i], nullptr);
        const uintptr_t start = reinterpret_cast<uintptr_t>(blocks[i]);
        // The end is exclusive, so equality is allowed: such a block has its last byte at
        // 0xFFFFFFFF.
        EXPECT_LE(start + sizes[i], 0x100000000ull);
        const unsigned char* bytes = static_cast<unsigned char*>(blocks[i]);
        EXPECT_EQ(bytes[0], 0);
        EXPECT_EQ(bytes[sizes[i] - 1], 0);
        // Filling the whole block shows it is writable to its end, and would spoil the zero checks
        // of a later block that overlapped it.
        std::memset(blocks[i], 0xA5, sizes[i]);
    }
    for (void* b : blocks)
        EXPECT_TRUE(VirtualFree(b, 0, MEM_RELEASE));
    // The block is already released, so a second release must fail.
    EXPECT_FALSE(VirtualFree(blocks[0], 0, MEM_RELEASE));
    // A size of zero is refused without an injected fault.
    EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_COMMIT, PAGE_READWRITE), nullptr);
    ceInjectFault(CeCall_VirtualAlloc, ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(VirtualAlloc(nullptr, 16, MEM_COMMIT, PAGE_READWRITE), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}

}  // namespace
