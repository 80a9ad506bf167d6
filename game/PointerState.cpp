/*
 * press sets both positions at once and release clears both; display pixel 101 is stored as 50.
 */
#include "game/PointerState.h"

PointerState::PointerState() : myPressX(-1), myPressY(-1), myHeldX(-1), myHeldY(-1) {}

void PointerState::press(int32_t x, int32_t y)
{
    myPressX = myHeldX = x >> 1;
    myPressY = myHeldY = y >> 1;
}

void PointerState::release() { myPressX = myPressY = myHeldX = myHeldY = -1; }
