// The two countdowns of the timer bank, and the constant data tables: groups fill their lists
// with the stored values and empty them again.
#include "game/DataTables.h"
#include "game/TimerBank.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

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

struct GroupShape {
    int32_t myId;
    std::vector<int32_t> myLists;
    int32_t myColumns;
};

const GroupShape kGroups[] = {
    {DataGroup_Set0Levels, {49, 54}, 14},
    {DataGroup_Set0Masks, {6}, 14},
    {DataGroup_Set1Levels, {18, 47}, 16},
    {DataGroup_Set1Masks, {62}, 16},
    {DataGroup_Set2Levels, {81, 33}, 13},
    {DataGroup_Set2Masks, {59}, 13},
    {DataGroup_TutorialLevels, {51, 39}, 4},
    {DataGroup_TutorialMasks, {43}, 4},
    {DataGroup_Tutorial0, {11, 0, 4, 22, 21, 25, 34, 8, 7, 29}, 6},
    {DataGroup_Tutorial1, {14, 80, 79, 27, 15, 28, 41, 16, 19, 50}, 3},
    {DataGroup_Tutorial2, {70, 17, 20, 37, 40, 10, 2, 65, 64, 26}, 3},
    {DataGroup_Tutorial3, {52, 78, 76, 69, 66, 71, 74, 30, 31, 3}, 1},
    {DataGroup_LevelSetup, {12}, 12},
};

std::vector<int32_t> values(const IntArray& list)
{
    return std::vector<int32_t>(list.data(), list.data() + list.length());
}

TEST(DataTables, EveryGroupFillsOnlyItsListsAndEmptiesThemAgain)
{
    DataTables tables;
    for (int32_t n = 0; n < DataTableListCount; ++n) {
        EXPECT_EQ(tables.list(n).length(), 0);
    }
    for (const GroupShape& group : kGroups) {
        tables.loadGroup(group.myId);
        std::set<int32_t> mine(group.myLists.begin(), group.myLists.end());
        for (int32_t n = 0; n < DataTableListCount; ++n) {
            EXPECT_EQ(tables.list(n).length(), mine.count(n) ? group.myColumns : 0)
                << "group " << group.myId << " list " << n;
        }
        for (size_t row = 0; row < group.myLists.size(); ++row) {
            EXPECT_EQ(DataTables::listOfRow(group.myId, static_cast<int32_t>(row)), group.myLists[row]);
        }
        tables.unloadGroup(group.myId);
        for (int32_t n : group.myLists) {
            EXPECT_EQ(tables.list(n).length(), 0);
        }
    }
}

TEST(DataTables, RowsHoldTheStoredValuesAndReloadingDoesNotDouble)
{
    DataTables tables;
    tables.loadGroup(DataGroup_Set1Levels);
    tables.loadGroup(DataGroup_Set1Levels);
    ASSERT_EQ(tables.list(18).length(), 16);
    EXPECT_EQ(*tables.list(18).at(0), 0x03000155);
    EXPECT_EQ(*tables.list(18).at(15), 0x0300019E);
    EXPECT_EQ(*tables.list(47).at(8), 0x03000122);

    tables.loadGroup(DataGroup_Set0Masks);
    EXPECT_EQ(*tables.list(6).at(4), 0x0300038E);
    tables.loadGroup(DataGroup_Set2Levels);
    EXPECT_EQ(*tables.list(33).at(12), 0x03000216);
    tables.loadGroup(DataGroup_TutorialMasks);
    EXPECT_EQ(values(tables.list(43)), (std::vector<int32_t>{0x03000314, 0x030002D1, 0x030002F6, 0x0300018D}));

    tables.loadGroup(DataGroup_LevelSetup);
    EXPECT_EQ(values(tables.list(12)), (std::vector<int32_t>{0, 10, 24, 22, 10, 10, 22, 22, 0, 10, 32, 22}));

    // Tutorial scripts: row 0 the text ids, rows 1 to 9 the step numbers (-1 where unused).
    tables.loadGroup(DataGroup_Tutorial0);
    EXPECT_EQ(values(tables.list(11)),
              (std::vector<int32_t>{0x21FF01D6, 0x21FF0326, 0x21FF0347, 0x21FF01FC, 0x21FF028A, 0x21FF0348}));
    EXPECT_EQ(values(tables.list(4)), (std::vector<int32_t>{50, 50, 150, 50, 50, 50}));
    EXPECT_EQ(values(tables.list(29)), (std::vector<int32_t>{-1, 7, 32, 32, 32, 32}));
    tables.loadGroup(DataGroup_Tutorial1);
    EXPECT_EQ(values(tables.list(15)), (std::vector<int32_t>{-1, 233, -1}));
    tables.loadGroup(DataGroup_Tutorial2);
    EXPECT_EQ(values(tables.list(65)), (std::vector<int32_t>{-1, 210, 230}));
    tables.loadGroup(DataGroup_Tutorial3);
    EXPECT_EQ(values(tables.list(52)), (std::vector<int32_t>{0x21FF0309}));
    EXPECT_EQ(values(tables.list(3)), (std::vector<int32_t>{32}));
}

TEST(DataTables, UnknownGroupsAndListsChangeNothing)
{
    DataTables tables;
    tables.loadGroup(DataGroup_Set0Levels);
    for (int32_t id : {0, -1, 458, 1000}) {
        tables.loadGroup(id);
        tables.unloadGroup(id);
        EXPECT_EQ(DataTables::rowCount(id), 0);
        EXPECT_EQ(DataTables::listOfRow(id, 0), -1);
    }
    EXPECT_EQ(tables.list(49).length(), 14);
    EXPECT_EQ(tables.list(-1).length(), 0);
    EXPECT_EQ(tables.list(85).length(), 0);
}

}  // namespace
