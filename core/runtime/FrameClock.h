// FrameClock: the frame time that timed tasks run by, as the game loop measures it.
//
// GameLoop implements it; the current root hands out its loop as one (RuntimeRoot::frameClock),
// so TimerTask reads the frame time without knowing the loop, which sits above it.
#pragma once

#include <cstdint>

class FrameClock {
public:
    // True between a frame's update and its draw.
    virtual bool isDrawPending() const = 0;
    // The time of the frame measured last, in 16.16 seconds.
    virtual int32_t frameDeltaFixed() const = 0;

protected:
    // Not deleted through this interface.
    ~FrameClock() = default;
};
