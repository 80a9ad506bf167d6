// VertexArray: the record that describes one caller-owned array of vertex components.
//
// The raster context embeds these records (the position array, the index array and ten
// attribute arrays), so their field order and widths are fixed: 32 bytes each. The record only
// points at caller memory, through 32-bit addresses; that memory must lie in the low arena.
//
// The fetches convert each component to a 32-bit fixed-point word of a vertex record by the
// element type and the shift (VertexElement_* below). They trust the caller: every element and
// index asked for lies inside the arrays. Fetching never changes the record.
//
// VertexArray and RasterContext call each other by design: the context embeds the arrays, and
// fetchWithContext takes the context to read the top of its texture matrix stack.
#pragma once

#include "renderer/Addr32.h"

#include <cstdint>

class RasterContext;

constexpr uint8_t VertexElement_Int8 = 1;
constexpr uint8_t VertexElement_Int16 = 2;
constexpr uint8_t VertexElement_Int32 = 4;
constexpr uint8_t VertexElement_UInt8 = 9;
constexpr uint8_t VertexElement_UInt16 = 10;
constexpr uint8_t VertexElement_UInt32 = 12;
constexpr uint8_t VertexElement_Int8High = 17;   // last component << 24
constexpr uint8_t VertexElement_Int16High = 18;  // last component << 16
constexpr uint8_t VertexElement_Int32High = 20;  // last component unchanged

struct VertexArray {
    Addr32 myData;             // element 0 of the array
    int32_t myShift;           // fraction shift, set from a signed 8-bit value
    uint8_t myComponentCount;  // 1 to 4
    uint8_t myElementType;     // VertexElement_* code
    uint8_t myFirstSlot;       // first vertex-record word written
    uint8_t myStride;          // bytes from one element to the next
    Addr32 myIndices;          // index array, or null
    int32_t myShiftT;          // fraction shift of the second texture coordinate
    int32_t myTexCoordMode;    // negative: plain array; 0 or more: texture coordinates
    int32_t myTransform;       // non-zero: texture coordinates pass through a matrix
    uint8_t myIndexType;       // element-type code of the index array
    uint8_t myReserved[3];

    // Describes a plain array; data must lie in the low arena (else the record points nowhere).
    // Clears the index array, the texture-coordinate mode and the transform; keeps myIndexType.
    void set(const void* data, int32_t componentCount, int32_t elementType, int32_t shift, int32_t firstSlot,
             int32_t stride);

    // Element number of entry i: through the index array when there is one.
    int32_t index(int32_t i) const;

    // Fetch of element i into values: index array, texture-coordinate mode, then
    // matrix (a 4x4 of 16.16 words, row by row; null for none) after t := 2^(shiftT+8) - t.
    void fetch(int32_t* values, int32_t i, const int32_t* matrix) const;
    // The same without the t flip, through the top of the context's texture matrix stack.
    void fetchWithContext(const RasterContext& context, int32_t* values, int32_t i) const;
    // Index array only: no texture-coordinate mode, no matrix.
    void fetchPlain(int32_t* values, int32_t i) const;
    void readComponents(int32_t* values, int32_t i) const;

    // Converts element i at data + i * stride into values[firstSlot] onwards; writes nothing for a
    // component count outside 1 to 4.
    static void fetchComponents(int32_t* values, int32_t i, int32_t firstSlot, int32_t stride, const uint8_t* data,
                                int32_t elementType, int32_t componentCount, int32_t shift);

private:
    // Steps 1 to 3 of a fetch, shared by fetch and fetchWithContext; true in texture mode.
    bool fetchRaw(int32_t* values, int32_t i) const;
};

static_assert(sizeof(VertexArray) == 32, "a vertex array record is 32 bytes");

// For each of the first myAttribArrayCount attribute arrays, fetchWithContext of vertex i into
// the vertex record: the pipeline's per-vertex stage form.
void fetchAttributes(RasterContext* context, int32_t* vertex, int32_t i);
