// The constant data tables: each group fills its own lists and empties them again, the level
// groups hand out the level ids of game/LevelIds.h, and the tutorial scripts keep the shape the
// level's tutorial reads.
#include "game/DataTables.h"
#include "game/LevelIds.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

const int32_t kGroups[] = {
    DataGroup_Set0Levels, DataGroup_Set0Masks,      DataGroup_Set1Levels,    DataGroup_Set1Masks, DataGroup_Set2Levels,
    DataGroup_Set2Masks,  DataGroup_TutorialLevels, DataGroup_TutorialMasks, DataGroup_Tutorial0, DataGroup_Tutorial1,
    DataGroup_Tutorial2,  DataGroup_Tutorial3,      DataGroup_LevelSetup,
};

std::vector<int32_t> values(const IntArray& list)
{
    return std::vector<int32_t>(list.data(), list.data() + list.length());
}

std::vector<int32_t> ids(const uint32_t* list, int32_t count) { return std::vector<int32_t>(list, list + count); }

TEST(DataTables, EveryGroupFillsOnlyItsListsAndEmptiesThemAgain)
{
    DataTables tables;
    for (int32_t n = 0; n < DataTableListCount; ++n) {
        EXPECT_EQ(tables.list(n).length(), 0);
    }
    std::set<int32_t> used;  // no two groups share a list, so any of them may be loaded together
    for (const int32_t group : kGroups) {
        SCOPED_TRACE(group);
        const int32_t rows = DataTables::rowCount(group);
        ASSERT_GT(rows, 0);
        EXPECT_EQ(DataTables::listOfRow(group, rows), -1);
        EXPECT_EQ(DataTables::listOfRow(group, -1), -1);
        std::set<int32_t> mine;
        for (int32_t row = 0; row < rows; ++row) {
            const int32_t list = DataTables::listOfRow(group, row);
            ASSERT_GE(list, 0);
            ASSERT_LT(list, DataTableListCount);
            EXPECT_TRUE(used.insert(list).second) << "list " << list << " belongs to two groups";
            mine.insert(list);
        }
        tables.loadGroup(group);
        const int32_t columns = tables.list(DataTables::listOfRow(group, 0)).length();
        EXPECT_GT(columns, 0);
        for (int32_t n = 0; n < DataTableListCount; ++n) {
            EXPECT_EQ(tables.list(n).length(), mine.count(n) ? columns : 0) << "list " << n;
        }
        tables.unloadGroup(group);
        for (const int32_t n : mine) {
            EXPECT_EQ(tables.list(n).length(), 0);
        }
    }
    EXPECT_EQ(DataTables::rowCount(12345), 0);
    EXPECT_EQ(tables.list(-1).length(), 0);
    EXPECT_EQ(tables.list(DataTableListCount).length(), 0);
}

// Each level set's groups: row 0 the descriptions, row 1 the bodies, the mask group's row the
// masks, as the level ids table lists them; loading twice replaces, never doubles.
TEST(DataTables, TheLevelGroupsHoldTheLevelIds)
{
    struct SetGroups {
        int32_t myLevels;
        int32_t myMasks;
        const LevelSetIds& myIds;
    };
    const SetGroups sets[] = {
        {DataGroup_TutorialLevels, DataGroup_TutorialMasks, LevelSetIdLists[0]},
        {DataGroup_Set0Levels, DataGroup_Set0Masks, LevelSetIdLists[1]},
        {DataGroup_Set1Levels, DataGroup_Set1Masks, LevelSetIdLists[2]},
        {DataGroup_Set2Levels, DataGroup_Set2Masks, LevelSetIdLists[3]},
    };
    DataTables tables;
    for (const SetGroups& set : sets) {
        tables.loadGroup(set.myLevels);
        tables.loadGroup(set.myLevels);
        tables.loadGroup(set.myMasks);
        const int32_t count = set.myIds.myCount;
        EXPECT_EQ(values(tables.list(DataTables::listOfRow(set.myLevels, 0))), ids(set.myIds.myDescriptions, count));
        EXPECT_EQ(values(tables.list(DataTables::listOfRow(set.myLevels, 1))), ids(set.myIds.myBodies, count));
        EXPECT_EQ(values(tables.list(DataTables::listOfRow(set.myMasks, 0))), ids(set.myIds.myMasks, count));
    }
}

// A tutorial script has ten rows of one column per step: the text ids first, the trigger last;
// its last step waits on a rectangle no creature can be in, so the script stays on it.
TEST(DataTables, TutorialScriptsEndOnAStepThatNeverFires)
{
    DataTables tables;
    for (const int32_t group : {DataGroup_Tutorial0, DataGroup_Tutorial1, DataGroup_Tutorial2, DataGroup_Tutorial3}) {
        SCOPED_TRACE(group);
        ASSERT_EQ(DataTables::rowCount(group), 10);
        tables.loadGroup(group);
        const std::vector<int32_t> texts = values(tables.list(DataTables::listOfRow(group, 0)));
        const std::vector<int32_t> widths = values(tables.list(DataTables::listOfRow(group, 5)));
        const std::vector<int32_t> triggers = values(tables.list(DataTables::listOfRow(group, 9)));
        ASSERT_FALSE(texts.empty());
        for (const int32_t text : texts) {
            EXPECT_EQ(static_cast<uint32_t>(text) >> 16, 0x21FFu) << "not a text id";
        }
        EXPECT_EQ(triggers.back(), 32);
        EXPECT_EQ(widths.back(), -1);
    }
}

}  // namespace
