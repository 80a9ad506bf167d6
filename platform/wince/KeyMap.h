// KeyMap: virtual keys of the window system to the engine key codes the platform posts.
//
// mapVirtualKey tries, first match wins: the remap pairs of "device.conf" in their order (the
// count taken as 16 bits; a pair's code wins even when it is 0); then, with the number pad
// disabled, the digit keys '0' to '9' give 0; then the fixed table (arrows, Enter, Escape, F1 to
// F4 and F6 to F9, 'T', 'V', the digits, 0x81); then virtual keys 8 to 10, 19 and 32 to 127 pass
// through as their own codes; everything else is 0 (the key is unknown and posts nothing).
#pragma once

#include "core/seams/KeyCodes.h"

#include <cstdint>

// A view of the game root's remap table (an array of pointers to the pairs) and its
// DISABLE_NUMPAD flag. Null pair pointers are skipped.
struct KeyRemap {
    const KeyRemapPair* const* myPairs = nullptr;
    int32_t myCount = 0;
    bool myNumpadDisabled = false;
};

// The engine key code of a virtual key, 0 when the game does not know the key.
int32_t mapVirtualKey(uint16_t virtualKey, const KeyRemap& remap);

// The fixed table alone: 0 for a key it does not list.
int32_t fixedKeyCode(uint16_t virtualKey);
