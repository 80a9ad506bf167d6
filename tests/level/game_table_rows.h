// The rows of a group of the game's own data tables, for level hosts that stand in for the
// controller. Kept apart from the level headers: the game's table header names some of the
// same groups.
#pragma once

#include <cstdint>
#include <vector>

std::vector<std::vector<int32_t>> gameTableRows(int32_t group);
