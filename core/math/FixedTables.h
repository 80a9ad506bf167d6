// Angle tables of Fixed.cpp: 1024 entries each, indexed 0 (0 degrees) to 1023 (90 degrees).
#pragma once

#include <cstdint>

extern const int32_t kSinTable[1024];
extern const int32_t kAsinTable[1024];
