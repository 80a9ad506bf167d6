// The level fuzzer's input: the description, the object list and stencil A, each after a
// big-endian 16-bit length, then the solid mask (the rest). Short inputs give empty parts.
#pragma once

#include "tools/writer/ArchiveWriter.h"

#include <cstddef>
#include <cstdint>

struct LevelInput {
    Bytes myDescription;
    Bytes myObjects;
    Bytes myStencil;
    Bytes myMask;
};

LevelInput splitLevelInput(const uint8_t* data, size_t size);
Bytes joinLevelInput(const LevelInput& input);
