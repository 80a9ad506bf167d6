/*
 * Keeps fixed level data in tables and copies it, one group at a time, into numbered integer
 * lists. A group id leads to a record in kGroups, whose rows each name a list and the array that
 * fills it. loadGroup sizes and fills those lists, unloadGroup empties them, and list gives read
 * access by number. listOfRow and rowCount answer from the fixed tables alone, so they work before
 * a group is loaded. The list numbers follow no order, so callers that know only a group and a row
 * need listOfRow.
 */
#include "game/DataTables.h"

#include "game/LevelIds.h"

namespace {

// One row of a group: the list it fills and its values, either integers or archive ids.
struct DataRow {
    // An index into myLists that loadGroup uses without a range check, so it must stay below
    // DataTableListCount.
    int32_t myList;
    // Exactly one of the two pointers is set. When this one is null, loadGroup reads myIds without
    // a further test.
    const int32_t* myValues;
    const uint32_t* myIds;
};

struct DataGroupRecord {
    // myColumns holds for each row of the group, so the arrays behind the rows need at least that
    // many values; a shorter one would be read past its end.
    int32_t myGroupId;
    int32_t myColumns;
    int32_t myRowCount;
    const DataRow* myRows;
};

// The tutorial scripts: one column per step of the level's script, one row per field of a step.
// Tutorial level 0.
const int32_t kTutorial0TextIds[] = {0x21FF01D6, 0x21FF0326, 0x21FF0347, 0x21FF01FC, 0x21FF028A, 0x21FF0348};
// A step is read down the arrays: index 2 has its box at (50, 150), a rectangle at (120, 128) of
// 95 x 4, its arrow at (170, 75) and trigger 32. A new step needs a value in all ten arrays and a
// higher column count in kGroups.
const int32_t kTutorial0BoxX[] = {50, 50, 50, 50, 50, 50};
const int32_t kTutorial0BoxY[] = {50, 50, 150, 50, 50, 50};
const int32_t kTutorial0RectX[] = {-1, -1, 120, 95, 0, -1};
const int32_t kTutorial0RectY[] = {-1, -1, 128, 220, 235, -1};
const int32_t kTutorial0RectWidth[] = {-1, -1, 95, 130, 100, -1};
const int32_t kTutorial0RectHeight[] = {4, 4, 4, 4, 4, -1};
const int32_t kTutorial0ArrowX[] = {-1, 185, 170, 230, 215, -1};
const int32_t kTutorial0ArrowY[] = {-1, 300, 75, 300, 300, -1};
const int32_t kTutorial0Triggers[] = {-1, 7, 32, 32, 32, 32};

// Tutorial level 1.
const int32_t kTutorial1TextIds[] = {0x21FF033D, 0x21FF0153, 0x21FF0178};
const int32_t kTutorial1BoxX[] = {50, 50, 50};
const int32_t kTutorial1BoxY[] = {50, 50, 50};
const int32_t kTutorial1RectX[] = {-1, 294, -1};
const int32_t kTutorial1RectY[] = {-1, 233, -1};
const int32_t kTutorial1RectWidth[] = {-1, 130, -1};
const int32_t kTutorial1RectHeight[] = {-1, 4, 4};
const int32_t kTutorial1ArrowX[] = {280, 185, 230};
const int32_t kTutorial1ArrowY[] = {250, 300, 300};
const int32_t kTutorial1Triggers[] = {4, 32, 32};

// Tutorial level 2.
const int32_t kTutorial2TextIds[] = {0x21FF015E, 0x21FF0239, 0x21FF0180};
const int32_t kTutorial2BoxX[] = {10, 10, 50};
const int32_t kTutorial2BoxY[] = {50, 50, 50};
const int32_t kTutorial2RectX[] = {-1, 190, -1};
const int32_t kTutorial2RectY[] = {-1, 95, -1};
const int32_t kTutorial2RectWidth[] = {-1, 130, -1};
const int32_t kTutorial2RectHeight[] = {-1, 4, 4};
const int32_t kTutorial2ArrowX[] = {-1, 210, 230};
const int32_t kTutorial2ArrowY[] = {-1, 300, 300};
const int32_t kTutorial2Triggers[] = {-1, 32, 32};

// Tutorial level 3.
const int32_t kTutorial3TextIds[] = {0x21FF0309};
const int32_t kTutorial3BoxX[] = {10};
const int32_t kTutorial3BoxY[] = {50};
const int32_t kTutorial3RectX[] = {-1};
const int32_t kTutorial3RectY[] = {-1};
const int32_t kTutorial3RectWidth[] = {-1};
const int32_t kTutorial3RectHeight[] = {-1};
const int32_t kTutorial3ArrowX[] = {-1};
const int32_t kTutorial3ArrowY[] = {-1};
const int32_t kTutorial3Triggers[] = {32};

// The water zones' offsets per theme, read by the level load.
const int32_t kLevelSetupValues[] = {0, 10, 24, 22, 10, 10, 22, 22, 0, 10, 32, 22};

// Each level set: its description and body ids, and its masks as a group of their own.
const DataRow kTutorialLevels[] = {{51, nullptr, TutorialDescriptionIds}, {39, nullptr, TutorialBodyIds}};
// With a group of their own, the masks can be loaded and unloaded while the descriptions and
// bodies stay as they are.
const DataRow kTutorialMasks[] = {{43, nullptr, TutorialMaskIds}};
const DataRow kSet0Levels[] = {{49, nullptr, Set0DescriptionIds}, {54, nullptr, Set0BodyIds}};
const DataRow kSet0Masks[] = {{6, nullptr, Set0MaskIds}};
const DataRow kSet1Levels[] = {{18, nullptr, Set1DescriptionIds}, {47, nullptr, Set1BodyIds}};
const DataRow kSet1Masks[] = {{62, nullptr, Set1MaskIds}};
const DataRow kSet2Levels[] = {{81, nullptr, Set2DescriptionIds}, {33, nullptr, Set2BodyIds}};
const DataRow kSet2Masks[] = {{59, nullptr, Set2MaskIds}};
const DataRow kTutorial0Rows[] = {
    {11, kTutorial0TextIds, nullptr},    {0, kTutorial0BoxX, nullptr},   {4, kTutorial0BoxY, nullptr},
    {22, kTutorial0RectX, nullptr},      {21, kTutorial0RectY, nullptr}, {25, kTutorial0RectWidth, nullptr},
    {34, kTutorial0RectHeight, nullptr}, {8, kTutorial0ArrowX, nullptr}, {7, kTutorial0ArrowY, nullptr},
    {29, kTutorial0Triggers, nullptr},
};
// The field order is that of tutorial 0, but the lists differ: the text ids go to list 14 here and
// to list 11 there. No list number occurs twice in these tables, so loading one group never
// overwrites another.
const DataRow kTutorial1Rows[] = {
    {14, kTutorial1TextIds, nullptr},    {80, kTutorial1BoxX, nullptr},   {79, kTutorial1BoxY, nullptr},
    {27, kTutorial1RectX, nullptr},      {15, kTutorial1RectY, nullptr},  {28, kTutorial1RectWidth, nullptr},
    {41, kTutorial1RectHeight, nullptr}, {16, kTutorial1ArrowX, nullptr}, {19, kTutorial1ArrowY, nullptr},
    {50, kTutorial1Triggers, nullptr},
};
const DataRow kTutorial2Rows[] = {
    {70, kTutorial2TextIds, nullptr},   {17, kTutorial2BoxX, nullptr},   {20, kTutorial2BoxY, nullptr},
    {37, kTutorial2RectX, nullptr},     {40, kTutorial2RectY, nullptr},  {10, kTutorial2RectWidth, nullptr},
    {2, kTutorial2RectHeight, nullptr}, {65, kTutorial2ArrowX, nullptr}, {64, kTutorial2ArrowY, nullptr},
    {26, kTutorial2Triggers, nullptr},
};
const DataRow kTutorial3Rows[] = {
    {52, kTutorial3TextIds, nullptr},    {78, kTutorial3BoxX, nullptr},   {76, kTutorial3BoxY, nullptr},
    {69, kTutorial3RectX, nullptr},      {66, kTutorial3RectY, nullptr},  {71, kTutorial3RectWidth, nullptr},
    {74, kTutorial3RectHeight, nullptr}, {30, kTutorial3ArrowX, nullptr}, {31, kTutorial3ArrowY, nullptr},
    {3, kTutorial3Triggers, nullptr},
};
const DataRow kLevelSetup[] = {{12, kLevelSetupValues, nullptr}};

// Id, columns, rows, row table. The counts are written by hand and must match the arrays: tutorial
// 0 has 6 steps and 10 fields, hence 6, 10.
const DataGroupRecord kGroups[] = {
    {DataGroup_Set0Levels, 14, 2, kSet0Levels},        {DataGroup_Set0Masks, 14, 1, kSet0Masks},
    {DataGroup_Set1Levels, 16, 2, kSet1Levels},        {DataGroup_Set1Masks, 16, 1, kSet1Masks},
    {DataGroup_Set2Levels, 13, 2, kSet2Levels},        {DataGroup_Set2Masks, 13, 1, kSet2Masks},
    {DataGroup_TutorialLevels, 4, 2, kTutorialLevels}, {DataGroup_TutorialMasks, 4, 1, kTutorialMasks},
    {DataGroup_Tutorial0, 6, 10, kTutorial0Rows},      {DataGroup_Tutorial1, 3, 10, kTutorial1Rows},
    {DataGroup_Tutorial2, 3, 10, kTutorial2Rows},      {DataGroup_Tutorial3, 1, 10, kTutorial3Rows},
    {DataGroup_LevelSetup, 12, 1, kLevelSetup},
};
// Gives null for an unknown id, and each caller turns that into a harmless result: nothing done,
// -1 or 0.
const DataGroupRecord* findGroup(int32_t groupId)
{
    for (const DataGroupRecord& group : kGroups) {
        if (group.myGroupId == groupId) {
            return &group;
        }
    }
    return nullptr;
}

}  // namespace

DataTables::DataTables() = default;

// Loading a group again writes the same values into the same lists. An unknown id changes nothing.
void DataTables::loadGroup(int32_t groupId)
{
    const DataGroupRecord* group = findGroup(groupId);
    if (group == nullptr) {
        return;
    }
    for (int32_t row = 0; row < group->myRowCount; ++row) {
        const DataRow& source = group->myRows[row];
        IntArray& list = myLists[source.myList];
        list.resize(group->myColumns);
        // A failed resize shows only in the length, so it is compared before writing; the other
        // rows are still tried.
        if (list.length() != group->myColumns) {
            continue;  // out of memory: the row stays empty
        }
        // Archive ids are unsigned and stored as signed integers, so a reader that needs the id
        // has to cast it back.
        for (int32_t column = 0; column < group->myColumns; ++column) {
            *list.at(column) =
                source.myValues != nullptr ? source.myValues[column] : static_cast<int32_t>(source.myIds[column]);
        }
    }
}

// Empties the lists but leaves the list objects in place, so a reference obtained from list stays
// usable and then has length 0.
void DataTables::unloadGroup(int32_t groupId)
{
    const DataGroupRecord* group = findGroup(groupId);
    if (group == nullptr) {
        return;
    }
    for (int32_t row = 0; row < group->myRowCount; ++row) {
        myLists[group->myRows[row].myList].resize(0);
    }
}

// A number out of range gives the empty list, so the -1 from listOfRow can be passed on without a
// test. A reader must check the length, since a list that is not loaded is empty too.
const IntArray& DataTables::list(int32_t n) const
{
    if (n < 0 || n >= DataTableListCount) {
        return myEmpty;
    }
    return myLists[n];
}

// For tutorial 1, row 0 gives 14, row 9 gives 50 and row 10 gives -1.
int32_t DataTables::listOfRow(int32_t groupId, int32_t row)
{
    const DataGroupRecord* group = findGroup(groupId);
    if (group == nullptr || row < 0 || row >= group->myRowCount) {
        return -1;
    }
    return group->myRows[row].myList;
}

// An unknown group has 0 rows, so a loop over its rows does not run.
int32_t DataTables::rowCount(int32_t groupId)
{
    const DataGroupRecord* group = findGroup(groupId);
    return group != nullptr ? group->myRowCount : 0;
}
