// KeyCodes: the engine key codes carried by key events.
//
// The platform maps its own keys onto these; the digits run from KeyCode_Num0 upwards. Other
// keys the platform passes through keep their own codes (8 to 10, 19 and 32 to 127).
#pragma once

#include <cstdint>

constexpr int32_t KeyCode_None = 0;
constexpr int32_t KeyCode_Vk81 = 1;
constexpr int32_t KeyCode_Call = 2;
constexpr int32_t KeyCode_End = 3;
constexpr int32_t KeyCode_Up = 4;
constexpr int32_t KeyCode_Down = 5;
constexpr int32_t KeyCode_Left = 6;
constexpr int32_t KeyCode_Right = 7;
constexpr int32_t KeyCode_Select = 11;
constexpr int32_t KeyCode_Back = 12;
constexpr int32_t KeyCode_SoftLeft = 15;
constexpr int32_t KeyCode_SoftRight = 16;
constexpr int32_t KeyCode_VolumeUp = 17;
constexpr int32_t KeyCode_VolumeDown = 18;
constexpr int32_t KeyCode_Pound = 35;
constexpr int32_t KeyCode_Star = 42;
constexpr int32_t KeyCode_Num0 = 48;  // KeyCode_Num0 + digit for '0' to '9'

// One remap record of "device.conf": a virtual key of the platform and the engine key code it
// gives. The game root reads the records; the platform's key mapping applies them.
struct KeyRemapPair {
    uint16_t myVirtualKey;
    uint16_t myKeyCode;
};
