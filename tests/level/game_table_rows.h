// The rows of a group of the game's own data tables, for level hosts that stand in for the
// controller.
#pragma once

#include <cstdint>
#include <vector>

std::vector<std::vector<int32_t>> gameTableRows(int32_t group);
