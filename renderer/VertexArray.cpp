/*
 * Turns elements of caller-owned arrays into 32-bit fixed-point words of a vertex record. A fetch
 * maps the entry through the optional index array, loads each component by its element type,
 * shifts it and stores it from the record's first slot on. Texture coordinates go the same way as
 * two separate one-component fetches, then optionally through a matrix. set resets the index
 * array, texture mode and transform, so those fields must be filled in after it.
 */
#include "renderer/VertexArray.h"

#include "core/math/Fixed.h"
#include "renderer/RasterContext.h"

#include <cstring>

namespace {

// Going through unsigned drops the bits that leave the top without signed overflow; counts of 32
// or more, undefined for <<, give 0.
int32_t shiftLeft(int32_t v, int32_t s) { return s >= 32 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(v) << s); }

// A component loaded and widened by its type: signed types sign-extend, unsigned ones zero-extend.
int32_t loadComponent(const uint8_t* p, int32_t type)
{
    switch (type) {
    case VertexElement_Int8:
    case VertexElement_Int8High: return static_cast<int8_t>(*p);
    case VertexElement_UInt8: return *p;
    case VertexElement_Int32:
    case VertexElement_UInt32:
    case VertexElement_Int32High: {
        int32_t v;
        // memcpy because a byte stride may leave the component unaligned. UInt32 keeps its bits
        // here, and convertShifted restores its unsigned meaning from the type.
        std::memcpy(&v, p, 4);
        return v;
    }
    case VertexElement_UInt16: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    // Int16, Int16High and unknown codes land here; componentBytes must give 2 for the same codes.
    default: {
        int16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    }
}

int32_t componentBytes(int32_t type)
{
    switch (type) {
    case VertexElement_Int8:
    case VertexElement_UInt8:
    case VertexElement_Int8High: return 1;
    case VertexElement_Int32:
    case VertexElement_UInt32:
    case VertexElement_Int32High: return 4;
    default: return 2;
    }
}

int32_t convertShifted(int32_t v, int32_t type, int32_t shift)
{
    // A UInt8 64 with shift 8 becomes 16384; an Int16 -256 with shift -4 becomes -16.
    if (shift >= 0) {
        return shiftLeft(v, shift);
    }
    const int32_t m = (-shift) & 0xFF;
    if (type == VertexElement_UInt32) {
        return m >= 32 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(v) >> m);
    }
    // Signed values shift arithmetically; the zero-extended 8- and 16-bit ones are non-negative.
    return v >> (m > 31 ? 31 : m);
}

// The High types apply to the last component only. With three Int8High components, the first two
// use the shift and the third is moved up 24 bits.
int32_t convertLast(int32_t v, int32_t type, int32_t shift)
{
    switch (type) {
    case VertexElement_Int8High: return shiftLeft(v, 24);
    case VertexElement_Int16High: return shiftLeft(v, 16);
    case VertexElement_Int32High: return v;
    default: return convertShifted(v, type, shift);
    }
}

}  // namespace

void VertexArray::set(const void* data, int32_t componentCount, int32_t elementType, int32_t shift, int32_t firstSlot,
                      int32_t stride)
{
    myData = Addr32::fromPointer(data);
    myComponentCount = static_cast<uint8_t>(componentCount);
    myElementType = static_cast<uint8_t>(elementType);
    myShift = static_cast<int8_t>(shift);
    myFirstSlot = static_cast<uint8_t>(firstSlot);
    myStride = static_cast<uint8_t>(stride);
    // Copied after the narrowing to 8 bits, so both coordinates start with the same shift.
    myShiftT = myShift;
    myIndices = Addr32::null();
    myTexCoordMode = -1;
    myTransform = 0;
}

int32_t VertexArray::index(int32_t i) const
{
    if (myIndices.isNull()) {
        return i;
    }
    const uint8_t* base = myIndices.as<const uint8_t>();
    // Only the width of the code matters: indices of 8 and 16 bits are read as unsigned, so a byte
    // 0xFF selects element 255.
    switch (myIndexType) {
    case 1:
    case 9:
    case 17: return base[i];
    case 4:
    case 12:
    case 20: {
        int32_t v;
        std::memcpy(&v, base + static_cast<int64_t>(i) * 4, 4);
        return v;
    }
    default: {
        uint16_t v;
        std::memcpy(&v, base + static_cast<int64_t>(i) * 2, 2);
        return v;
    }
    }
}

void VertexArray::fetchComponents(int32_t* values, int32_t i, int32_t firstSlot, int32_t stride, const uint8_t* data,
                                  int32_t elementType, int32_t componentCount, int32_t shift)
{
    if (componentCount < 1 || componentCount > 4) {
        return;
    }
    const uint8_t* p = data + static_cast<int64_t>(i) * stride;
    const int32_t size = componentBytes(elementType);
    for (int32_t c = 0; c < componentCount; ++c) {
        const int32_t v = loadComponent(p + c * size, elementType);
        values[firstSlot + c] =
            c == componentCount - 1 ? convertLast(v, elementType, shift) : convertShifted(v, elementType, shift);
    }
}

bool VertexArray::fetchRaw(int32_t* values, int32_t i) const
{
    i = index(i);
    const uint8_t* data = myData.as<const uint8_t>();
    if (myTexCoordMode < 0) {
        fetchComponents(values, i, myFirstSlot, myStride, data, myElementType, myComponentCount, myShift);
        return false;
    }
    // A count of 1 makes each coordinate a last component, so High types affect both. The low
    // three bits of the type code are its byte size (18 & 7 = 2), which places t right after s.
    fetchComponents(values, i, myFirstSlot, myStride, data, myElementType, 1, myShift);
    fetchComponents(values, i, myFirstSlot + 1, myStride, data + (myElementType & 7), myElementType, 1, myShiftT);
    return true;
}

void VertexArray::fetch(int32_t* values, int32_t i, const int32_t* matrix) const
{
    if (!fetchRaw(values, i)) {
        return;
    }
    int32_t& s = values[myFirstSlot];
    int32_t& t = values[myFirstSlot + 1];
    const int32_t power = (myShiftT + 8) & 0xFF;
    // With myShiftT 8 the power is 16, so t = 16384 becomes 65536 - 16384 = 49152. A power of 32
    // or more, including a wrapped negative one, leaves just -t.
    t = static_cast<int32_t>((power >= 32 ? 0u : (1u << power)) - static_cast<uint32_t>(t));
    if (myTransform != 0 && matrix != nullptr) {
        // s and t refer into values, so the second row needs the old s saved.
        const int32_t s0 = s, t0 = t;
        s = fixedMul16(s0, matrix[0]) + fixedMul16(t0, matrix[1]) + matrix[12];
        t = fixedMul16(s0, matrix[4]) + fixedMul16(t0, matrix[5]) + matrix[13];
    }
}

void VertexArray::fetchWithContext(const RasterContext& context, int32_t* values, int32_t i) const
{
    // fetchRaw must stay first in the test: it writes the values even when no matrix follows.
    if (!fetchRaw(values, i) || myTransform == 0) {
        return;
    }
    const Matrix3D& m = context.myTextureMatrices.top();
    int32_t& s = values[myFirstSlot];
    int32_t& t = values[myFirstSlot + 1];
    const int32_t s0 = s, t0 = t;
    s = fixedMul16(s0, m.linear.m00) + fixedMul16(t0, m.linear.m01) + m.t.x;
    t = fixedMul16(s0, m.linear.m10) + fixedMul16(t0, m.linear.m11) + m.t.y;
}

void VertexArray::readComponents(int32_t* values, int32_t i) const
{
    // i is already an element number here; fetchPlain resolves the index first.
    fetchComponents(values, i, myFirstSlot, myStride, myData.as<const uint8_t>(), myElementType, myComponentCount,
                    myShift);
}

void VertexArray::fetchPlain(int32_t* values, int32_t i) const { readComponents(values, index(i)); }

void fetchAttributes(RasterContext* context, int32_t* vertex, int32_t i)
{
    // The bound of 10 keeps the loop inside the context's ten arrays whatever the count says. If
    // slots overlap, the later array wins.
    for (int32_t a = 0; a < context->myAttribArrayCount && a < 10; ++a) {
        context->myAttribArrays[a].fetchWithContext(*context, vertex, i);
    }
}
