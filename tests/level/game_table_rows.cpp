/*
 * Loads one table group into a temporary object and copies its lists out in row order.
 */
#include "tests/level/game_table_rows.h"

#include "game/DataTables.h"

std::vector<std::vector<int32_t>> gameTableRows(int32_t group)
{
    DataTables tables;
    tables.loadGroup(group);
    std::vector<std::vector<int32_t>> rows;
    for (int32_t r = 0; r < DataTables::rowCount(group); ++r) {
        const IntArray& list = tables.list(DataTables::listOfRow(group, r));
        // Copies the values, so the result does not depend on the local tables, destroyed on
        // return.
        rows.emplace_back(list.data(), list.data() + list.length());
    }
    return rows;
}
