// PointerState: the stylus in logical coordinates (display pixels halved, rounding down).
//
// The press position stays until the game consumes the press; the held position while the
// stylus is down. -1 marks none.
#pragma once

#include <cstdint>

class PointerState {
public:
    PointerState();

    // x and y in display pixels.
    void press(int32_t x, int32_t y);
    void release();
    // The game has handled the press; the held position stays.
    void consumePress() { myPressX = -1; }

    int32_t pressX() const { return myPressX; }
    int32_t pressY() const { return myPressY; }
    int32_t heldX() const { return myHeldX; }
    int32_t heldY() const { return myHeldY; }

private:
    int32_t myPressX;
    int32_t myPressY;
    int32_t myHeldX;
    int32_t myHeldY;
};
