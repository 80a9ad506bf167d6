// State stacks of the graphics context and the debug traces.
#include "renderer/StateStacks.h"

#include "core/base/Debug.h"
#include "core/base/Memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Group 1 covers two stacks, so one push or pop must move both. The push copies each top one level
// up; the writes of 0 and 5 then land in the copies, and the pop brings back 1 and -77.
TEST(StateStacks, GroupOnePushesFlagAndModeTogether)
{
    StateStacks s;
    s.create(3);
    s.myFlag1.top() = 1;
    s.myMode.top() = -77;
    s.push(1);
    EXPECT_EQ(s.myFlag1.depth, 2);
    EXPECT_EQ(s.myMode.depth, 2);
    EXPECT_EQ(s.myFlag1.top(), 1);
    EXPECT_EQ(s.myMode.top(), -77);
    s.myFlag1.top() = 0;
    s.myMode.top() = 5;
    s.pop(1);
    EXPECT_EQ(s.myFlag1.top(), 1);
    EXPECT_EQ(s.myMode.top(), -77);
    EXPECT_EQ(s.myFlag0.depth, 1);
    EXPECT_EQ(s.myColor.depth, 1);
}

TEST(StateStacks, ColourGroupCopiesAllTwentyBytes)
{
    StateStacks s;
    s.create(3);
    // The colour word and four channels make 20 bytes. Their values differ, so memcmp catches a
    // copy that stops short or mixes up channels.
    const ColorState c{0x80FF0000u, {0x8080, 0xFFFF, 1, -2}};
    s.myColor.top() = c;
    s.push(2);
    EXPECT_EQ(std::memcmp(&s.myColor.top(), &c, sizeof c), 0);
    s.push(2);  // two outstanding pushes fit a capacity of 3
    s.myColor.top().channels[3] = 99;
    s.pop(2);
    EXPECT_EQ(s.myColor.top().channels[3], -2);
    s.pop(2);
    EXPECT_EQ(s.myColor.depth, 1);
}

TEST(StateStacks, OtherGroupsChangeNothing)
{
    StateStacks s;
    s.create(3);
    // -1 and 4 lie just outside the groups 0 to 3, where a wrong bounds check shows first.
    for (int32_t group : {-1, 4, 5, 1000}) {
        s.push(group);
        s.pop(group);
    }
    for (int32_t depth : {s.myFlag0.depth, s.myFlag1.depth, s.myMode.depth, s.myColor.depth, s.myFlag3.depth}) {
        EXPECT_EQ(depth, 1);
    }
    s.myFlag3.top() = 7;
    s.push(3);
    EXPECT_EQ(s.myFlag3.top(), 7);
    s.pop(3);
    s.destroy();
    EXPECT_EQ(s.myColor.myElements, nullptr);
    EXPECT_EQ(s.myColor.depth, 0);
}

TEST(StateStacks, AllocationFailureAndOversizedCapacityLeaveNoArray)
{
    StateStack<ColorState> big{nullptr, 0, 0};
    big.create(0x7FFFFFFF);  // 20 bytes each: beyond 32 bits
    EXPECT_EQ(big.myElements, nullptr);
    EXPECT_EQ(big.depth, 1);
    big.destroy();
    StateStacks s;
    {
        // Two allocations succeed before the failure, so myFlag0 gets its array and myMode does
        // not. Allocating the stacks in another order inside create would change this result.
        MemFailGuard guard(2);
        s.create(3);
    }
    EXPECT_NE(s.myFlag0.myElements, nullptr);
    EXPECT_EQ(s.myMode.myElements, nullptr);
    EXPECT_EQ(s.myMode.depth, 1);
}

#if !defined(NDEBUG) && GTEST_HAS_DEATH_TEST
TEST(StateStacksDeathTest, UnbalancedCallsAssertInDebug)
{
    StateStacks s;
    s.create(3);
    // The death statement runs in a child process, so the depth here is still 1 afterwards.
    EXPECT_DEATH(s.pop(0), "");
    s.push(0);
    s.push(0);
    // Two pushes brought the depth to 3, the capacity, so a third has no room.
    EXPECT_DEATH(s.push(0), "");
}
#endif

std::vector<std::string> gTraced;
void collect(void*, const char* text) { gTraced.push_back(text); }

TEST(Trace, FormatsAndDropsTheText)
{
    gTraced.clear();
    setDebugSink(collect, nullptr);
    traceText("hello");
    traceInt("count", -12);
    // 0x18000 is 1.5 in 16.16: the high half gives 1 and the low half, 0x8000 of 0x10000, gives
    // 500 thousandths.
    traceFixed("v", 0x18000);
    traceFixed("v", -0x18000);
    traceFormat("%d-%s", 3, "x");
    // Removed before the checks, because a failing ASSERT_EQ returns at once and would leave
    // collect installed for later tests.
    setDebugSink(nullptr, nullptr);
    ASSERT_EQ(gTraced.size(), 5u);
    EXPECT_EQ(gTraced[0], "hello");
    EXPECT_EQ(gTraced[1], "count -12");
    EXPECT_EQ(gTraced[2], "v 18000 1.500");
    EXPECT_EQ(gTraced[3], "v fffe8000 -2.500");  // integer part by arithmetic shift
    EXPECT_EQ(gTraced[4], "3-x");
}

}  // namespace
