// Vertex-array fetches: component conversion by element type and shift, the index array, the
// texture-coordinate mode with its t flip and matrices.
#include "tests/renderer/poly/poly_fixture.h"

#include <cstring>

namespace {

// Stores raw elements in a 64-byte arena block, points a VertexArray at them and compares the
// words it writes into a vertex record with values worked out by hand. The fixture clears the
// block before each test and gives it back before the base fixture tears down. The tests go from
// single component conversions, through rejected counts and index lookup, to texture coordinates,
// where fetch and fetchWithContext treat t differently and take their matrix from different
// places.
class VertexArrayTest : public PolyTest {
protected:
    void SetUp() override
    {
        PolyTest::SetUp();
        myData = arenaArray<uint8_t>(64);
        ASSERT_NE(myData, nullptr);
        std::memset(myData, 0, 64);
    }
    void TearDown() override
    {
        testArena().free(myData);
        PolyTest::TearDown();
    }
    // Copies bytes, so any offset works whatever the type's alignment. Nothing checks the range:
    // offset plus the size of T must stay within the 64 bytes.
    template <typename T>
    void put(size_t offset, T value)
    {
        std::memcpy(myData + offset, &value, sizeof value);
    }

    uint8_t* myData = nullptr;
};

TEST_F(VertexArrayTest, ComponentConversions)
{
    struct Case {
        const char* name;
        int32_t type;
        int32_t count;
        // Positive shifts left, negative shifts right.
        int32_t shift;
        int32_t raw[2];  // stored components
        int32_t expected[2];
    };
    // Signed types shift right arithmetically, unsigned ones logically: -16 by -4 as uint32 is
    // 0xFFFFFFF0 >> 4 = 0x0FFFFFFF, while int32 by -40 still ends at -1. In the High types the
    // last component goes to the top of the word whatever the shift: with shift 8, {3, -2} gives 3
    // * 256 but -2 * 65536.
    const Case cases[] = {
        {"int8 shift 16", VertexElement_Int8, 1, 16, {-3, 0}, {-196608, 0}},
        {"uint8 shift 16", VertexElement_UInt8, 1, 16, {0xFD, 0}, {253 * kOne, 0}},
        {"int16 shift -4", VertexElement_Int16, 1, -4, {-32, 0}, {-2, 0}},
        {"uint16 shift -4", VertexElement_UInt16, 1, -4, {0xFFE0, 0}, {0x0FFE, 0}},
        {"shift 32 gives 0", VertexElement_Int32, 2, 32, {7, -7}, {0, 0}},
        {"uint32 shift -32", VertexElement_UInt32, 1, -32, {-1, 0}, {0, 0}},
        {"uint32 logical", VertexElement_UInt32, 1, -4, {-16, 0}, {0x0FFFFFFF, 0}},
        {"int32 arithmetic capped", VertexElement_Int32, 1, -40, {-16, 0}, {-1, 0}},
        {"int16high shift 16", VertexElement_Int16High, 2, 16, {3, -2}, {3 * kOne, -2 * kOne}},
        {"int16high shift 8", VertexElement_Int16High, 2, 8, {3, -2}, {3 * 256, -2 * kOne}},
        {"int8high last", VertexElement_Int8High, 2, 0, {5, 1}, {5, 1 << 24}},
        {"int32high one component", VertexElement_Int32High, 1, 12, {0x12345678, 0}, {0x12345678, 0}},
        {"unknown code reads int16", 0, 2, 1, {-5, 6}, {-10, 12}},
    };
    for (const Case& c : cases) {
        std::memset(myData, 0, 64);
        // The low three bits of the type code are the element size in bytes; code 0 is stored as
        // 16-bit.
        const int32_t size = (c.type & 7) == 0 ? 2 : (c.type & 7);
        for (int32_t k = 0; k < c.count; ++k) {
            if (size == 1)
                put<int8_t>(k, static_cast<int8_t>(c.raw[k]));
            if (size == 2)
                put<int16_t>(2 * k, static_cast<int16_t>(c.raw[k]));
            if (size == 4)
                put<int32_t>(4 * k, c.raw[k]);
        }
        VertexArray a;
        a.myIndexType = 0;
        a.set(myData, c.count, c.type, c.shift, 2, 8);
        // Output starts at word 2, so the 99s in word 1 and just past the last component reveal a
        // stray write.
        int32_t values[6] = {99, 99, 99, 99, 99, 99};
        a.fetch(values, 0, nullptr);
        EXPECT_EQ(values[1], 99) << c.name;
        for (int32_t k = 0; k < c.count; ++k) {
            EXPECT_EQ(values[2 + k], c.expected[k]) << c.name << " component " << k;
        }
        EXPECT_EQ(values[2 + c.count], 99) << c.name;
    }
}

TEST_F(VertexArrayTest, CountsOutsideOneToFourWriteNothing)
{
    for (int32_t count : {0, 5}) {
        VertexArray a;
        a.set(myData, count, VertexElement_Int16, 0, 0, 8);
        int32_t values[8] = {7, 7, 7, 7, 7, 7, 7, 7};
        a.fetch(values, 0, nullptr);
        for (int32_t v : values) {
            EXPECT_EQ(v, 7) << count;
        }
    }
}

TEST_F(VertexArrayTest, IndexArraySelectsTheElement)
{
    for (int16_t i = 0; i < 8; ++i) {
        put<int16_t>(2 * i, static_cast<int16_t>(100 + i));
    }
    uint16_t* indices = arenaArray<uint16_t>(2);
    indices[0] = 5;
    indices[1] = 2;
    VertexArray a;
    a.set(myData, 1, VertexElement_Int16, 0, 0, 2);
    a.myIndices = Addr32::fromPointer(indices);
    a.myIndexType = VertexElement_UInt16;
    int32_t v = 0;
    // Vertex 1 goes through indices[1] = 2 to element 2, which holds 102.
    a.fetch(&v, 1, nullptr);
    EXPECT_EQ(v, 102);
    a.fetchPlain(&v, 0);
    EXPECT_EQ(v, 105);
    EXPECT_EQ(a.index(0), 5);
    testArena().free(indices);
}

TEST_F(VertexArrayTest, TextureCoordinateModeFlipAndMatrices)
{
    // s = 0.5, t = 0.25 as 16-bit values with shift 8 (8.8).
    put<int16_t>(0, 128);
    put<int16_t>(2, 64);
    VertexArray a;
    a.set(myData, 2, VertexElement_Int16, 8, 14, 4);
    a.myTexCoordMode = 0;
    int32_t v[16] = {};
    a.fetch(v, 0, nullptr);
    EXPECT_EQ(v[14], kOne / 2);
    EXPECT_EQ(v[15], 3 * kOne / 4);  // 1.0 - t
    a.fetchWithContext(*myContext, v, 0);
    EXPECT_EQ(v[15], kOne / 4);

    // Code 0 reads t from the same address as s.
    VertexArray same;
    same.set(myData, 2, 0, 8, 14, 4);
    same.myTexCoordMode = 0;
    // v[15] still holds 0.25 from the fetch before, so equality with s = 0.5 proves that it was
    // rewritten.
    same.fetchWithContext(*myContext, v, 0);
    EXPECT_EQ(v[15], v[14]);

    // Matrices: the 4x4 argument (words 0, 1, 4, 5, 12, 13) and the texture stack's top.
    a.myTransform = 1;
    int32_t m[16] = {};
    m[0] = 2 * kOne;
    m[1] = 0;
    m[4] = 0;
    m[5] = kOne;
    m[12] = kOne;
    m[13] = -kOne;
    // The flip comes before the matrix: t = 0.25 becomes 0.75, then the offset of -1.0 gives
    // -0.25.
    a.fetch(v, 0, m);
    EXPECT_EQ(v[14], 2 * kOne);  // 2 * 0.5 + 1
    EXPECT_EQ(v[15], 3 * kOne / 4 - kOne);
    Matrix3D& top = myContext->myTextureMatrices.top();
    top.setIdentity();
    top.linear.m00 = 0;
    top.linear.m01 = kOne;  // s' = t
    top.linear.m10 = kOne;  // t' = s
    top.linear.m11 = 0;
    top.t.x = 0;
    top.t.y = 0;
    // The swap shows that t is not flipped on this path: s' is 0.25, where a flipped t would give
    // 0.75.
    a.fetchWithContext(*myContext, v, 0);
    EXPECT_EQ(v[14], kOne / 4);
    EXPECT_EQ(v[15], kOne / 2);
}

}  // namespace
