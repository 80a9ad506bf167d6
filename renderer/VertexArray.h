// VertexArray: the record that describes one caller-owned array of vertex components.
//
// The raster context embeds these records (the position array, the index array and ten
// attribute arrays), so their field order and widths are fixed: 32 bytes each. The record only
// points at caller memory, through 32-bit addresses; that memory must lie in the low arena.
#pragma once

#include "renderer/Addr32.h"

#include <cstdint>

struct VertexArray {
    Addr32 myData;              // element 0 of the array
    int32_t myShift;            // fraction shift, set from a signed 8-bit value
    uint8_t myComponentCount;   // 1 to 4
    uint8_t myElementType;      // VertexElement_* code
    uint8_t myFirstSlot;        // first vertex-record word written
    uint8_t myStride;           // bytes from one element to the next
    Addr32 myIndices;           // index array, or null
    int32_t myShiftT;           // fraction shift of the second texture coordinate
    int32_t myTexCoordMode;     // negative: plain array; 0 or more: texture coordinates
    int32_t myTransform;        // non-zero: texture coordinates pass through a matrix
    uint8_t myIndexType;        // element-type code of the index array
    uint8_t myReserved[3];
};

static_assert(sizeof(VertexArray) == 32, "a vertex array record is 32 bytes");
