// RenderFlags: the service through which frames can be told to skip their drawing half.
//
// While skip draw is not 0 the game loop runs each frame's update without its draw. The game
// root clears it after every screen-size change; nothing else in the game sets it.
#pragma once

#include "core/runtime/Service.h"

#include <cstdint>

class RenderFlags : public Service {
public:
    RenderFlags();
    ~RenderFlags() override;

    uint8_t skipDraw() const { return mySkipDraw; }
    void setSkipDraw(uint8_t skip) { mySkipDraw = skip; }

private:
    uint8_t mySkipDraw;
};
