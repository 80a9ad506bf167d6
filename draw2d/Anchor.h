// Anchor flags shared by images and text: which point of the box the given position names.
// Horizontally HCenter is tested before Right, vertically VCenter before Bottom; Left and Top
// change nothing.
#pragma once

#include <cstdint>

constexpr int32_t Anchor_Left = 0x01;
constexpr int32_t Anchor_HCenter = 0x02;
constexpr int32_t Anchor_Right = 0x04;
constexpr int32_t Anchor_Top = 0x10;
constexpr int32_t Anchor_VCenter = 0x20;
constexpr int32_t Anchor_Bottom = 0x40;
constexpr int32_t Anchor_TopLeft = Anchor_Left | Anchor_Top;
