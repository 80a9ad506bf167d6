// Test provider of memory below 4 GB for the low arena, over the platform substitute.
#pragma once

#include "renderer/LowArena.h"

// Maps regions below 4 GB; counts what it hands out and takes back.
LowRegionProvider lowTestRegions();
uint32_t lowTestRegionsLive();
