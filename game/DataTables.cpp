#include "game/DataTables.h"

namespace {

struct DataGroupRecord {
    int32_t myGroupId;
    int32_t myRows;
    int32_t myColumns;
    const int32_t* myLists;   // list number of each row
    const int32_t* myValues;  // myRows x myColumns values in row order
};

// Set0Levels: 2 x 14
const int32_t kValues457[] = {
    0x030001CA, 0x0300015D, 0x0300019C, 0x0300020D, 0x03000299, 0x0300026E, 0x03000364,
    0x03000366, 0x0300011A, 0x03000165, 0x03000252, 0x030002AB, 0x03000339, 0x0300027F,
    0x030001F9, 0x030002F1, 0x030002CA, 0x03000246, 0x0300019B, 0x0300030C, 0x030001B1,
    0x030002C2, 0x030001E5, 0x0300022C, 0x030002B6, 0x0300018B, 0x0300012C, 0x03000297,
};
const int32_t kLists457[] = {49, 54};

// Set0Masks: 1 x 14
const int32_t kValues790[] = {
    0x030002EE, 0x03000120, 0x030002B2, 0x03000215, 0x0300038E, 0x030002E5, 0x0300015F,
    0x030001B8, 0x030001A4, 0x03000323, 0x0300015B, 0x030001F8, 0x0300015C, 0x03000324,
};
const int32_t kLists790[] = {6};

// Set1Levels: 2 x 16
const int32_t kValues767[] = {
    0x03000155, 0x03000333, 0x03000218, 0x030002E1, 0x0300037F, 0x03000150, 0x03000298, 0x030001CC,
    0x0300016B, 0x0300035D, 0x03000147, 0x03000269, 0x0300019A, 0x030001EA, 0x03000164, 0x0300019E,
    0x030001AB, 0x03000210, 0x03000278, 0x030001CD, 0x030002BA, 0x030001AF, 0x03000213, 0x0300030B,
    0x03000122, 0x03000335, 0x030001FB, 0x030002E3, 0x0300012D, 0x030002AA, 0x030002B3, 0x03000296,
};
const int32_t kLists767[] = {18, 47};

// Set1Masks: 1 x 16
const int32_t kValues393[] = {
    0x0300027D, 0x03000226, 0x03000157, 0x03000225, 0x03000356, 0x03000300, 0x03000282, 0x03000232,
    0x03000163, 0x030002AD, 0x03000206, 0x030002B0, 0x03000392, 0x03000195, 0x03000235, 0x03000346,
};
const int32_t kLists393[] = {62};

// Set2Levels: 2 x 13
const int32_t kValues636[] = {
    0x030002E2, 0x03000156, 0x03000179, 0x0300028B, 0x03000203, 0x030002DD, 0x030001AC, 0x03000327, 0x03000248,
    0x030002A4, 0x03000162, 0x03000131, 0x03000372, 0x03000260, 0x0300036B, 0x0300024E, 0x03000211, 0x03000221,
    0x0300025F, 0x030001BE, 0x03000158, 0x0300033A, 0x0300013F, 0x03000207, 0x030001D2, 0x03000216,
};
const int32_t kLists636[] = {81, 33};

// Set2Masks: 1 x 13
const int32_t kValues386[] = {
    0x0300024A, 0x030002FD, 0x03000129, 0x0300033B, 0x0300032A, 0x0300013A, 0x03000330,
    0x0300029F, 0x03000251, 0x03000214, 0x03000170, 0x03000293, 0x030001EF,
};
const int32_t kLists386[] = {59};

// TutorialLevels: 2 x 4
const int32_t kValues748[] = {
    0x0300017E, 0x030002AE, 0x0300035A, 0x03000137, 0x0300025C, 0x030001A8, 0x030002BF, 0x0300029B,
};
const int32_t kLists748[] = {51, 39};

// TutorialMasks: 1 x 4
const int32_t kValues484[] = {
    0x03000314,
    0x030002D1,
    0x030002F6,
    0x0300018D,
};
const int32_t kLists484[] = {43};

// Tutorial0: 10 x 6
const int32_t kValues514[] = {
    0x21FF01D6, 0x21FF0326, 0x21FF0347, 0x21FF01FC, 0x21FF028A, 0x21FF0348, 50,  50,  50, 50, 50, 50,  50,  50,  150,
    50,         50,         50,         -1,         -1,         120,        95,  0,   -1, -1, -1, 128, 220, 235, -1,
    -1,         -1,         95,         130,        100,        -1,         4,   4,   4,  4,  4,  -1,  -1,  185, 170,
    230,        215,        -1,         -1,         300,        75,         300, 300, -1, -1, 7,  32,  32,  32,  32,
};
const int32_t kLists514[] = {11, 0, 4, 22, 21, 25, 34, 8, 7, 29};

// Tutorial1: 10 x 3
const int32_t kValues476[] = {
    0x21FF033D, 0x21FF0153, 0x21FF0178, 50, 50, 50, 50,  50,  50,  -1,  294, -1,  -1, 233, -1,
    -1,         130,        -1,         -1, 4,  4,  280, 185, 230, 250, 300, 300, 4,  32,  32,
};
const int32_t kLists476[] = {14, 80, 79, 27, 15, 28, 41, 16, 19, 50};

// Tutorial2: 10 x 3
const int32_t kValues908[] = {
    0x21FF015E, 0x21FF0239, 0x21FF0180, 10, 10, 50, 50, 50,  50,  -1, 190, -1,  -1, 95, -1,
    -1,         130,        -1,         -1, 4,  4,  -1, 210, 230, -1, 300, 300, -1, 32, 32,
};
const int32_t kLists908[] = {70, 17, 20, 37, 40, 10, 2, 65, 64, 26};

// Tutorial3: 10 x 1
const int32_t kValues469[] = {
    0x21FF0309, 10, 50, -1, -1, -1, -1, -1, -1, 32,
};
const int32_t kLists469[] = {52, 78, 76, 69, 66, 71, 74, 30, 31, 3};

// LevelSetup: 1 x 12
const int32_t kValues715[] = {
    0, 10, 24, 22, 10, 10, 22, 22, 0, 10, 32, 22,
};
const int32_t kLists715[] = {12};

const DataGroupRecord kGroups[] = {
    {DataGroup_Set0Levels, 2, 14, kLists457, kValues457},    {DataGroup_Set0Masks, 1, 14, kLists790, kValues790},
    {DataGroup_Set1Levels, 2, 16, kLists767, kValues767},    {DataGroup_Set1Masks, 1, 16, kLists393, kValues393},
    {DataGroup_Set2Levels, 2, 13, kLists636, kValues636},    {DataGroup_Set2Masks, 1, 13, kLists386, kValues386},
    {DataGroup_TutorialLevels, 2, 4, kLists748, kValues748}, {DataGroup_TutorialMasks, 1, 4, kLists484, kValues484},
    {DataGroup_Tutorial0, 10, 6, kLists514, kValues514},     {DataGroup_Tutorial1, 10, 3, kLists476, kValues476},
    {DataGroup_Tutorial2, 10, 3, kLists908, kValues908},     {DataGroup_Tutorial3, 10, 1, kLists469, kValues469},
    {DataGroup_LevelSetup, 1, 12, kLists715, kValues715},
};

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

void DataTables::loadGroup(int32_t groupId)
{
    const DataGroupRecord* group = findGroup(groupId);
    if (group == nullptr) {
        return;
    }
    for (int32_t row = 0; row < group->myRows; ++row) {
        IntArray& list = myLists[group->myLists[row]];
        list.resize(group->myColumns);
        if (list.length() != group->myColumns) {
            continue;  // out of memory: the row stays empty
        }
        const int32_t* values = group->myValues + row * group->myColumns;
        for (int32_t column = 0; column < group->myColumns; ++column) {
            *list.at(column) = values[column];
        }
    }
}

void DataTables::unloadGroup(int32_t groupId)
{
    const DataGroupRecord* group = findGroup(groupId);
    if (group == nullptr) {
        return;
    }
    for (int32_t row = 0; row < group->myRows; ++row) {
        myLists[group->myLists[row]].resize(0);
    }
}

const IntArray& DataTables::list(int32_t n) const
{
    if (n < 0 || n >= DataTableListCount) {
        return myEmpty;
    }
    return myLists[n];
}

int32_t DataTables::listOfRow(int32_t groupId, int32_t row)
{
    const DataGroupRecord* group = findGroup(groupId);
    if (group == nullptr || row < 0 || row >= group->myRows) {
        return -1;
    }
    return group->myLists[row];
}

int32_t DataTables::rowCount(int32_t groupId)
{
    const DataGroupRecord* group = findGroup(groupId);
    return group != nullptr ? group->myRows : 0;
}
