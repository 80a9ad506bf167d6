// The two countdowns of the timer bank.
#include "game/TimerBank.h"

#include <gtest/gtest.h>

namespace {

TEST(TimerBank, OneShotRepeatingAndOverrunningTimers)
{
    TimerBank bank;
    EXPECT_FALSE(bank.isActive(0));
    EXPECT_FALSE(bank.tick(0, 1000));

    bank.start(0, 100);  // one-shot
    EXPECT_FALSE(bank.tick(0, 40));
    EXPECT_FALSE(bank.tick(0, 40));
    EXPECT_TRUE(bank.tick(0, 40));
    EXPECT_FALSE(bank.isActive(0));
    EXPECT_FALSE(bank.tick(0, 40));

    bank.startRepeating(1, 250);
    EXPECT_TRUE(bank.tick(1, 600));  // overrun: one reload only
    EXPECT_EQ(bank.count(1), -100);
    EXPECT_TRUE(bank.tick(1, 0));  // still below 1: expires again at any tick
    EXPECT_EQ(bank.count(1), 150);
    EXPECT_TRUE(bank.isActive(1));

    bank.start(1, 800);  // keeps the 250 ms period
    EXPECT_EQ(bank.period(1), 250);
    EXPECT_FALSE(bank.tick(1, 799));
    EXPECT_TRUE(bank.tick(1, 1));
    EXPECT_FALSE(bank.tick(1, 249));
    EXPECT_TRUE(bank.tick(1, 1));
    EXPECT_TRUE(bank.isActive(1));
    EXPECT_FALSE(bank.isActive(0));  // the timers are independent
}

TEST(TimerBank, TimerNumbersOutsideTheBankAreIgnored)
{
    TimerBank bank;
    for (int32_t n : {-1, 2, 1000}) {
        bank.startRepeating(n, 10);
        EXPECT_FALSE(bank.isActive(n));
        EXPECT_FALSE(bank.tick(n, 100));
    }
    EXPECT_FALSE(bank.isActive(0));
    EXPECT_FALSE(bank.isActive(1));
}

}  // namespace
