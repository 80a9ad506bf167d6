// Matrix: the renderer's 16.16 transforms and their fixed-depth stacks.
//
// Affine2D maps (x, y) to (m00 x + m01 y + tx, m10 x + m11 y + ty); Matrix3D maps p to M p + T.
// Every product is fixedMul16 (64-bit product, arithmetic shift, truncating); sums of products
// wrap at 32 bits. Composing operations multiply on the right (the argument applies to a point
// first) and update the translation before the matrix part, from the old matrix part; only the
// preMultiplyTransposed forms apply their argument after the existing transform. Products are
// built in a temporary, so a matrix is never read half-updated. Rotations and divisions go
// through the raster context's tables. Construction leaves every value undefined.
//
// Matrix and RasterContext call each other by design: the context holds the matrix stacks and
// the lookup tables, and the rotations and divisions here take the context to read those tables.
//
// These records are embedded in the raster context, whose layout stored routines read: field
// order and widths are fixed. The stacks hold 20 entries and trust their callers to keep
// 1 <= depth <= 20 (a debug build asserts).
#pragma once

#include <cassert>

#include "core/math/Fixed.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class RasterContext;

struct Vector3 {
    int32_t x;
    int32_t y;
    int32_t z;
};

struct Affine2D {
    int32_t m00;
    int32_t m01;
    int32_t m10;
    int32_t m11;
    int32_t tx;
    int32_t ty;

    void setIdentity();
    void setRotation(const RasterContext& context, int32_t angle);
    void transformPoint(int32_t x, int32_t y, Vector2& out) const;
    void transformVector2(const Vector2& in, Vector2& out) const;
    void translate(int32_t x, int32_t y);
    // g: a row-major 2x2 (g00, g01, g10, g11).
    void multiply(const int32_t g[4]);
    void concat(const int32_t g[4], const Vector2& p);
    void concatAffine(const Affine2D& b);
    void scale(int32_t sx, int32_t sy);
    void divideScale(const RasterContext& context, int32_t sx, int32_t sy);
    void preMultiplyTransposed(const int32_t g[4]);
    void inverseTransformPoint(Vector2& p, Vector2& out) const;
    void inverseTransformXY(int32_t x, int32_t y, Vector2& out) const;
    // Pipeline vertex words 0 and 1 to words 4 and 5; word 7 := 1.0; word 6 untouched.
    void transformVertex(int32_t* vertex) const;
    // The 2x2 part as row-major words.
    void linearPart(int32_t out[4]) const;
};

// True when m's 2x2 is exactly the identity (m00 = m11 = 1.0, m01 = m10 = 0): m then only
// translates. The four words are compared in one 16-byte compare where SSE2 is there.
inline bool isPureTranslation(const Affine2D& m)
{
#if defined(__SSE2__)
    const __m128i linear = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&m.m00));
    const __m128i identity = _mm_setr_epi32(0x10000, 0, 0, 0x10000);
    return _mm_movemask_epi8(_mm_cmpeq_epi32(linear, identity)) == 0xFFFF;
#else
    return m.m00 == 0x10000 && m.m01 == 0 && m.m10 == 0 && m.m11 == 0x10000;
#endif
}

// Free operations on a row-major 2x2 (the first four words of an Affine2D or a Matrix2x2).
void transform2x2(const int32_t m[4], const Vector2& in, Vector2& out);
void transform2x2xy(const int32_t m[4], int32_t x, int32_t y, Vector2& out);
void transform2x2Transposed(const int32_t m[4], const Vector2& in, Vector2& out);
void scale2x2Columns(int32_t m[4], const Vector2& s);

struct Matrix3x3 {
    int32_t m00, m01, m02;
    int32_t m10, m11, m12;
    int32_t m20, m21, m22;

    void setRotationX(const RasterContext& context, int32_t angle);
    void setRotationY(const RasterContext& context, int32_t angle);
    void setRotationZ(const RasterContext& context, int32_t angle);
    void transform(const Vector3& p, Vector3& out) const;
    void transformXYZ(int32_t x, int32_t y, int32_t z, Vector3& out) const;
    void transformTransposed(const Vector3& p, Vector3& out) const;  // out may be p
    void multiply(const Matrix3x3& g);
    void scaleColumns(const int32_t s[3]);
    void scale(int32_t sx, int32_t sy, int32_t sz);
};

struct Matrix3D {
    Matrix3x3 linear;
    int32_t unitW;  // 1: transformed vertices get w = 1.0; 0: w = -z (perspective)
    Vector3 t;      // tx, ty, tz

    void setIdentity();
    void setRotationX(const RasterContext& context, int32_t angle);
    void setRotationY(const RasterContext& context, int32_t angle);
    void setRotationZ(const RasterContext& context, int32_t angle);
    void transformPoint(const Vector3& p, Vector3& out) const;
    void transformXYZ(int32_t x, int32_t y, int32_t z, Vector3& out) const;
    void inverseTransformPoint(Vector3& p, Vector3& out) const;
    void inverseTransformXYZ(int32_t x, int32_t y, int32_t z, Vector3& out) const;
    void translate(const Vector3& v);
    void concat(const Matrix3D& b);
    void concat4x4(const int32_t g[16]);
    void divideScale(const RasterContext& context, int32_t sx, int32_t sy, int32_t sz);
    void preMultiplyTransposed(const Matrix3x3& g);
    void transpose3x3();
    Vector3& translation() { return t; }
    // Input w := 1.0; words 4-6 := M (words 0-2) + T; word 7 := 1.0 when flag, else -z'.
    void transformVertex(int32_t* vertex, int32_t flag) const;
    // Words 4-6 := M (words 0-2) + T w; word 7 := w when flag, else -z'.
    void transformVertex4(int32_t* vertex, int32_t flag) const;
};

constexpr int32_t MatrixStack_Capacity = 20;

struct MatrixStack2D {
    Affine2D entries[MatrixStack_Capacity];
    int32_t depth;

    MatrixStack2D() { reset(); }
    void reset();
    Affine2D& top() { return entries[depth - 1]; }
    const Affine2D& top() const { return entries[depth - 1]; }
    // Inline: the 2D drawing code pushes and pops around nearly every draw.
    void push()
    {
        assert(depth >= 1 && depth < MatrixStack_Capacity && "2D matrix stack overflow");
        entries[depth] = entries[depth - 1];
        ++depth;
    }
    void pop()
    {
        assert(depth > 1 && "2D matrix stack popped below its base entry");
        --depth;
    }
    void translate(int32_t x, int32_t y) { top().translate(x, y); }
    void multiply(const int32_t g[4]) { top().multiply(g); }
    void scale(int32_t sx, int32_t sy) { top().scale(sx, sy); }
};

struct MatrixStack3D {
    Matrix3D entries[MatrixStack_Capacity];
    int32_t depth;

    MatrixStack3D() { reset(); }
    void reset();
    Matrix3D& top() { return entries[depth - 1]; }
    const Matrix3D& top() const { return entries[depth - 1]; }
    void push();
    void pop();
    void translate(const Vector3& v) { top().translate(v); }
    void multiply(const Matrix3x3& g) { top().linear.multiply(g); }
};

static_assert(sizeof(Affine2D) == 24, "Affine2D is six words");
static_assert(sizeof(Matrix3x3) == 36, "Matrix3x3 is nine words");
static_assert(sizeof(Matrix3D) == 52, "Matrix3D is thirteen words");
static_assert(sizeof(MatrixStack2D) == 484, "20 entries and the depth");
static_assert(sizeof(MatrixStack3D) == 1044, "20 entries and the depth");
