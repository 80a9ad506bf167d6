// DataTables: the game's constant integer tables, carried by the program.
//
// 85 lists (int arrays) numbered 0 to 84, empty after construction. Thirteen groups, each named by
// its group id, fill some of them from constant tables on request (loadGroup, which replaces a
// row's contents) and empty them again (unloadGroup); a group id outside the thirteen does
// nothing. The other 32 lists are never filled: callers pass them where an empty list is wanted.
// Level sets: row 0 description ids, row 1 body ids, and a separate mask group; tutorial scripts
// one column per step, row 0 the text id and rows 1 to 9 the step's numbers.
#pragma once

#include "core/containers/Array.h"

#include <cstdint>

constexpr int32_t DataTableListCount = 85;

constexpr int32_t DataGroup_Set0Levels = 457;
constexpr int32_t DataGroup_Set0Masks = 790;
constexpr int32_t DataGroup_Set1Levels = 767;
constexpr int32_t DataGroup_Set1Masks = 393;
constexpr int32_t DataGroup_Set2Levels = 636;
constexpr int32_t DataGroup_Set2Masks = 386;
constexpr int32_t DataGroup_TutorialLevels = 748;
constexpr int32_t DataGroup_TutorialMasks = 484;
constexpr int32_t DataGroup_Tutorial0 = 514;
constexpr int32_t DataGroup_Tutorial1 = 476;
constexpr int32_t DataGroup_Tutorial2 = 908;
constexpr int32_t DataGroup_Tutorial3 = 469;
constexpr int32_t DataGroup_LevelSetup = 715;

class DataTables {
public:
    DataTables();

    void loadGroup(int32_t groupId);
    void unloadGroup(int32_t groupId);

    // List n; an empty list for n outside 0 to 84.
    const IntArray& list(int32_t n) const;
    // The list number of row r of a group, -1 when there is none.
    static int32_t listOfRow(int32_t groupId, int32_t row);
    // The group's number of rows, 0 for an unknown group.
    static int32_t rowCount(int32_t groupId);

private:
    IntArray myLists[DataTableListCount];
    IntArray myEmpty;
};

// Loads a group of the controller's tables; nothing without a controller.
void loadDataTableGroup(int32_t groupId);
