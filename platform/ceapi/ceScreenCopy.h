// The copy of the screen's R5G6B5 pixels into the SDL window's own pixel layout, each pixel
// made a scale x scale block: one pass over the window's bytes, with SSE2 and AVX2 bodies for
// the common scales. Channels widen by repeating their top bits (0x1F becomes 0xFF), as SDL's own
// conversion does.
#pragma once

#include <cstdint>

namespace ceapi {

enum ScreenLayout : int32_t {
    ScreenLayout_R5G6B5 = 0,    // 16 bits, the screen's own
    ScreenLayout_X8R8G8B8 = 1,  // 32 bits, blue in the lowest byte; the unused byte is 0xFF
    ScreenLayout_X8B8G8R8 = 2,  // 32 bits, red in the lowest byte
};

// Copies width x height source pixels to the target from its top left corner; the target
// holds at least width * scale by height * scale pixels. Scale is 1 or more.
void copyScreen(const uint8_t* source, int32_t sourcePitch, int32_t width, int32_t height, int32_t scale,
                uint8_t* target, int32_t targetPitch, ScreenLayout layout);

}  // namespace ceapi
