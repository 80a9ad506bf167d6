// Trap types, as the loader, the trap pass, the creature contact test and the drawing name them.
// A trap's type is the kind of its record in the object list; which types a theme places is the
// loader's table (LevelLoad.cpp).
#pragma once

#include <cstdint>

constexpr int32_t TrapType_Contact = 2;   // theme 1: kills through the creature contact test
constexpr int32_t TrapType_Grabber = 3;   // takes a creature out of play at frame 4, with a second animation
constexpr int32_t TrapType_Snapper = 5;   // theme 0: kills at frame 4; theme 2: flings a falling creature
constexpr int32_t TrapType_Carrier = 6;   // theme 1: carries a creature to its partner trap
constexpr int32_t TrapType_Crusher = 11;  // theme 2: takes a creature out of play below it at frame 4
