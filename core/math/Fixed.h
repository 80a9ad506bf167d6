// Fixed: 16.16 fixed-point arithmetic, integer square roots, angles and the 2x2 matrix.
//
// A 16.16 value is a signed 32-bit integer whose low 16 bits are the fraction (1.0 = 0x10000).
// Products are taken in signed 64 bits and shifted right arithmetically (truncating toward minus
// infinity); results keep their low 32 bits. Nothing checks for overflow. Angles are 16.16
// degrees (90 degrees = 0x5A0000). The angle tables are fixed data built on first use.
#pragma once

#include <cstdint>

constexpr int32_t Fixed_One = 0x10000;
constexpr int32_t Fixed_Deg90 = 0x5A0000;
constexpr int32_t Fixed_Deg180 = 0xB40000;
constexpr int32_t Fixed_Deg360 = 0x1680000;

int32_t minInt(int32_t a, int32_t b);
int32_t maxInt(int32_t a, int32_t b);
// |value|; the most negative value stays as it is (its magnitude has no 32-bit form).
int32_t absInt(int32_t value);

// (a * b) >> shift in signed 64 bits, low 32 bits kept; shift 0 to 32.
int32_t fixedMulShift(int32_t a, int32_t b, int32_t shift);
int32_t fixedMul16(int32_t a, int32_t b);
int32_t fixedMul24(int32_t a, int32_t b);
int32_t fixedMul30(int32_t a, int32_t b);
// The 16.16 product and quotient used throughout the engine. fixedDiv: (a << 16) / b in signed
// 64 bits, truncating toward zero; b = 0 is the caller's to avoid (it gives 0 here).
int32_t fixedMul(int32_t a, int32_t b);
int32_t fixedDiv(int32_t a, int32_t b);
// (a*b + c*d + e*f) >> shift, summed and shifted in signed 64 bits.
int32_t fixedDot3Shift(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t shift);
// For each of count vectors (vector k at word k * stride): its component `component` becomes
// (v[0]*w0 + v[1]*w1 + v[2]*w2) >> 16.
void transformVectors(int32_t* vectors, int32_t count, int32_t stride, int32_t component, int32_t w0, int32_t w1,
                      int32_t w2);

// Native routines called with (user data, a, b).
using NativeCallback = uint32_t (*)(void* userData, int32_t a, int32_t b);
using NativeIntCallback = int32_t (*)(void* userData, int32_t a, int32_t b);
uint32_t invokeCallback(NativeCallback function, void* userData, int32_t a, int32_t b);
int32_t invokeIntCallback(NativeIntCallback function, void* userData, int32_t a, int32_t b);

// floor(sqrt(x)) for x >= 0; 0 for x < 0. Table estimate and Newton steps.
int32_t isqrt(int32_t x);
// 16.16 square root of a 16.16 value: isqrt(x) << 8.
int32_t fixedSqrt(int32_t x);

int32_t asinDeg(int32_t x);
int32_t acosDeg(int32_t x);
int32_t sinDeg(int32_t angle);
int32_t cosDeg(int32_t angle);
// Angle of the 16.16 vector (x, y) in (-180, 180] degrees; 0 for the zero vector.
int32_t vectorAngle(int32_t y, int32_t x);
int32_t atanDeg(int32_t t);
int32_t intVectorAngle(int32_t y, int32_t x);
// Real roots of a*t^2 + b*t + c in 16.16; false when there are none or a is 0.
bool solveQuadratic(int32_t a, int32_t b, int32_t c, int32_t* r1, int32_t* r2);

// Two 16.16 values, x then y. Construction leaves them as they are.
struct Vector2 {
    int32_t x;
    int32_t y;

    Vector2() = default;
    Vector2(int32_t x0, int32_t y0) : x(x0), y(y0) {}

    void set(int32_t x0, int32_t y0)
    {
        x = x0;
        y = y0;
    }
    void setZero() { x = y = 0; }
    void scale(int32_t factor);
    void divide(int32_t divisor);
    int32_t dot(const Vector2& other) const;
    int32_t length() const;
    void normalise();  // a vector of length 0 stays as it is
};

static_assert(sizeof(Vector2) == 8, "Vector2 is two 32-bit words");

// A 2x2 matrix of 16.16 values: row0 = (a, b), row1 = (c, d), so its first four words are the
// matrix row by row. rotate and premultiply count steps; when a renormalise limit is set (the
// flag is set exactly when the limit is not 0) the matrix is orthonormalised each time the count
// reaches the limit, which keeps repeated rotations from drifting.
class Matrix2x2 {
public:
    Vector2 row0;
    Vector2 row1;

    // Leaves the rows as they are; no limit.
    Matrix2x2();
    Matrix2x2(int32_t a, int32_t b, int32_t c, int32_t d, int16_t limit);
    Matrix2x2(const int32_t values[4], int16_t limit);
    Matrix2x2(const Vector2& first, const Vector2& second, int16_t limit);
    Matrix2x2(const Matrix2x2& other);
    Matrix2x2& operator=(const Matrix2x2& other);
    ~Matrix2x2();

    void setZero();
    void setIdentity();
    void scaleRows(int32_t sx, int32_t sy);
    void scaleRows(const Vector2& factors);
    void rotate(int32_t angle);
    void premultiply(int32_t m0, int32_t m1, int32_t m2, int32_t m3);
    void product(const Matrix2x2& matrix, int32_t m0, int32_t m1, int32_t m2, int32_t m3);
    void orthonormalise();

    bool renormalises() const { return myRenormalise; }
    uint16_t stepCount() const { return myStep; }
    int16_t renormaliseLimit() const { return myLimit; }

private:
    void countStep();

    bool myRenormalise;
    uint16_t myStep;
    int16_t myLimit;
};
