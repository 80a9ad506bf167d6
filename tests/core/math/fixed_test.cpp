/*
 * Checks integer fixed-point helpers, from roots, shifted products and quotients to angles in
 * degrees, quadratic roots and 2x2 matrices. Exact operations are compared bit for bit with
 * literals, a 64-bit product or a bisected root, while table-based angles, quadratic roots and
 * rotated or normalised matrices are allowed a tolerance. Most operands carry 16 fractional bits,
 * so 0x10000 is 1.0 and 0x8000 is 0.5. Each test builds its own inputs, so the tests can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "core/math/Fixed.h"

namespace {

// Exact floor(sqrt(x)) by bisection in 64 bits: the independent reference for isqrt.
int32_t exactRoot(int64_t x)
{
    int64_t lo = 0;
    // 46340 squared is 2147395600 and 46341 squared is 2147488281, so this bound lies just above
    // the root of INT32_MAX. The loop keeps lo * lo <= x, which needs x to be zero or more.
    int64_t hi = 46341;
    while (lo < hi) {
        // Rounding up keeps the loop moving: with lo 3 and hi 4 a midpoint of 3 would set lo to 3
        // again forever, while 4 settles it either way.
        const int64_t mid = (lo + hi + 1) / 2;
        if (mid * mid <= x)
            lo = mid;
        else
            hi = mid - 1;
    }
    return static_cast<int32_t>(lo);
}

TEST(IsqrtTest, KnownValues)
{
    const std::pair<int32_t, int32_t> cases[] = {
        {0, 0},     {1, 1},         {2, 1},        {3, 1},         {4, 2},
        {0xFF, 15}, {0x100, 16},    {0xFFFF, 255}, {0x10000, 256}, {0x7FFFFFFF, 46340},
        {-5, 0},    {INT32_MIN, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isqrt(c.first), c.second) << c.first;
    // The integer root of 0x40000 is only 0x200, so a 16.16 root has to gain 8 more bits: 4.0
    // gives 2.0.
    EXPECT_EQ(fixedSqrt(0x40000), 0x20000);
}

TEST(IsqrtTest, MatchesExactRootEverywhereBelow2To22)
{
    int32_t root = 0;
    for (int32_t x = 0; x < (1 << 22); ++x) {
        // The root is carried from one x to the next and rises only when x reaches the next
        // square, so the reference needs no root function of its own.
        while (static_cast<int64_t>(root + 1) * (root + 1) <= x)
            ++root;
        ASSERT_EQ(isqrt(x), root) << x;
    }
}

TEST(IsqrtTest, MatchesExactRootAroundEverySquareAndOnAStride)
{
    for (int64_t k = 1; k <= 46340; ++k) {
        for (int64_t d = -1; d <= 1; ++d) {
            // The three offsets straddle the step of the root: for k = 10, 99 must give 9, and 100
            // and 101 must give 10.
            const int64_t x = k * k + d;
            if (x > INT32_MAX)
                continue;
            ASSERT_EQ(isqrt(static_cast<int32_t>(x)), exactRoot(x)) << x;
        }
    }
    // x is 64 bits wide because the last addition can pass INT32_MAX, where a 32-bit counter would
    // overflow before the comparison could end the loop.
    for (int64_t x = 1 << 22; x <= INT32_MAX; x += 9973)
        ASSERT_EQ(isqrt(static_cast<int32_t>(x)), exactRoot(x)) << x;
}

TEST(FixedTest, MultiplyRoutinesShiftTheFull64BitProduct)
{
    struct Case {
        int32_t a, b, shift, result;
    };
    const Case cases[] = {
        {-0x10000, 0x8000, 16, static_cast<int32_t>(0xFFFF8000u)},  // -1.0 * 0.5
        {0x18000, 0x20000, 16, 0x30000},                            // 1.5 * 2.0
        {-1, 1, 16, -1},                                            // truncation toward minus infinity
        {0x40000000, 4, 0, 0},                                      // low 32 bits of 2^32
        {0x40000000, 0x40000000, 32, 0x10000000},                   // high word of 2^60
        {0x7FFFFFFF, 0x7FFFFFFF, 30, static_cast<int32_t>(0xFFFFFFFCu + 4u - 4u)},
    };
    for (const Case& c : cases) {
        // One operand is widened before the multiplication so that no high bits are lost.
        // 0x7FFFFFFF squared, shifted by 30, is 0xFFFFFFFC, which becomes -4 in 32 bits.
        const int64_t product = static_cast<int64_t>(c.a) * c.b;
        EXPECT_EQ(fixedMulShift(c.a, c.b, c.shift), static_cast<int32_t>(static_cast<uint64_t>(product >> c.shift)))
            << c.a << " " << c.b << " " << c.shift;
    }
    EXPECT_EQ(fixedMul16(-0x10000, 0x8000), static_cast<int32_t>(0xFFFF8000u));
    EXPECT_EQ(fixedMul24(0x3000000, 0x2000000), 0x6000000);
    EXPECT_EQ(fixedMul30(0x40000000, 0x20000000), 0x20000000);
    EXPECT_EQ(fixedMul(0x18000, 0x20000), 0x30000);
    // 65536 / 3 is 21845.33, cut to 0x5555. Rounding down, as the shifting multiplies do, would
    // turn the negative quotient below into -0x5556.
    EXPECT_EQ(fixedDiv(0x10000, 0x30000), 0x5555);
    EXPECT_EQ(fixedDiv(-0x10000, 0x30000), -0x5555);  // toward zero
    // The second factors are plain integers, so the shift by 16 leaves a plain integer: 2 + 3 - 1
    // = 4.
    EXPECT_EQ(fixedDot3Shift(0x10000, 2, 0x10000, 3, -0x10000, 1, 16), 4);
}

TEST(FixedTest, TransformVectorsWritesOneComponentPerVector)
{
    // Two vectors of stride 4; component 3 := x*1.0 + y*2.0 + z*0.5.
    int32_t v[8] = {0x10000, 0x10000, 0x20000, 7, 0x20000, 0, 0, 9};
    // The first vector gives 1.0 + 2.0 + 1.0 = 4.0 and the second 2.0. The 7 and 9 already in
    // component 3 must be overwritten without entering the sums.
    transformVectors(v, 2, 4, 3, 0x10000, 0x20000, 0x8000);
    EXPECT_EQ(v[3], 0x40000);
    EXPECT_EQ(v[7], 0x20000);
    EXPECT_EQ(v[0], 0x10000);
}

uint32_t addCallback(void* user, int32_t a, int32_t b)
{
    return static_cast<uint32_t>(*static_cast<int32_t*>(user) + a * b);
}

TEST(FixedTest, InvokeCallbackPassesUserDataAndArguments)
{
    int32_t base = 100;
    EXPECT_EQ(invokeCallback(&addCallback, &base, 3, 4), 112u);
}

TEST(FixedTest, MinMaxAbs)
{
    EXPECT_EQ(minInt(-3, 2), -3);
    EXPECT_EQ(maxInt(-3, 2), 2);
    EXPECT_EQ(absInt(-7), 7);
    EXPECT_EQ(absInt(7), 7);
    // INT32_MIN has no positive counterpart in 32 bits, so callers can get a negative result here.
    EXPECT_EQ(absInt(INT32_MIN), INT32_MIN);
}

// Angles within this many 16.16 degrees of the real value (the tables have 1024 steps per 90).
constexpr double AngleTolerance = 0.2 * 65536;

TEST(AngleTest, SineAndCosineFollowTheRealFunctions)
{
    // Two full turns in each direction also exercise the reduction of angles outside 0 to 360.
    for (int32_t degrees = -720; degrees <= 720; degrees += 5) {
        const int32_t angle = degrees * 65536;
        const double r = degrees * M_PI / 180.0;
        EXPECT_NEAR(sinDeg(angle), std::sin(r) * 65536, 120) << degrees;
        EXPECT_NEAR(cosDeg(angle), std::cos(r) * 65536, 120) << degrees;
    }
    EXPECT_EQ(sinDeg(Fixed_Deg90), Fixed_One);
    EXPECT_EQ(sinDeg(-Fixed_Deg90), -Fixed_One);
    EXPECT_EQ(sinDeg(0), 0);
}

TEST(AngleTest, ArcsineAndVectorAngles)
{
    EXPECT_EQ(asinDeg(0x10000), Fixed_Deg90);
    EXPECT_EQ(asinDeg(-0x10000), -Fixed_Deg90);
    EXPECT_EQ(acosDeg(0x10000), 0);
    // Magnitudes just below 1.0 land on the table's last entry and must still be near 90.
    EXPECT_NEAR(asinDeg(0xFFF0), std::asin(0xFFF0 / 65536.0) * 180 / M_PI * 65536, 2.0 * 65536);
    for (double s = -0.99; s < 1.0; s += 0.03)
        EXPECT_NEAR(asinDeg(static_cast<int32_t>(s * 65536)), std::asin(s) * 180 / M_PI * 65536, 0.6 * 65536) << s;

    struct Case {
        int32_t x, y;
        double degrees;
    };
    const Case cases[] = {{1, 0, 0},  {0, 1, 90},     {-1, 0, 180},   {0, -1, -90},
                          {1, 1, 45}, {-1, -1, -135}, {3, -4, -53.13}};
    for (const Case& c : cases) {
        // Arguments go y first, as in atan2, and angles are signed: (-1, 0) gives 180 and (3, -4)
        // gives -53.13.
        EXPECT_NEAR(vectorAngle(c.y * 0x10000, c.x * 0x10000), c.degrees * 65536, AngleTolerance * 3)
            << c.x << "," << c.y;
        EXPECT_NEAR(intVectorAngle(c.y * 1000, c.x * 1000), c.degrees * 65536, AngleTolerance * 3) << c.x << "," << c.y;
    }
    EXPECT_EQ(vectorAngle(0, 0), 0);
    EXPECT_EQ(intVectorAngle(0, 0), 0);
    EXPECT_NEAR(atanDeg(0x10000), 45.0 * 65536, AngleTolerance * 3);
}

TEST(AngleTest, SolveQuadratic)
{
    int32_t r1 = 0;
    int32_t r2 = 0;
    // t^2 - 3t + 2 = 0: roots 2 and 1.
    ASSERT_TRUE(solveQuadratic(0x10000, -0x30000, 0x20000, &r1, &r2));
    // The discriminant is 9 - 8 = 1, and the root with the plus sign, (3 + 1) / 2, must come
    // first.
    EXPECT_NEAR(r1, 0x20000, 0x200);
    EXPECT_NEAR(r2, 0x10000, 0x200);
    EXPECT_FALSE(solveQuadratic(0x10000, 0, 0x10000, &r1, &r2));  // t^2 + 1
    // t + 1 = 0 has the root -1, yet a zero leading coefficient is refused rather than solved as a
    // line.
    EXPECT_FALSE(solveQuadratic(0, 0x10000, 0x10000, &r1, &r2));
}

TEST(MatrixTest, ConstructionAndBasicForms)
{
    Matrix2x2 plain;
    EXPECT_FALSE(plain.renormalises());
    EXPECT_EQ(plain.stepCount(), 0);
    const int32_t values[4] = {1, 2, 3, 4};
    Matrix2x2 m(values, 5);
    EXPECT_TRUE(m.renormalises());
    EXPECT_EQ(m.row0.x, 1);
    EXPECT_EQ(m.row1.y, 4);
    Matrix2x2 copy(m);
    EXPECT_EQ(copy.renormaliseLimit(), 5);
    m.setIdentity();
    m.scaleRows(0x20000, 0x8000);
    EXPECT_EQ(m.row0.x, 0x20000);
    EXPECT_EQ(m.row1.y, 0x8000);
    EXPECT_EQ(m.row0.y, 0);
    // The first four words are the matrix row by row.
    const int32_t* words = &m.row0.x;
    EXPECT_EQ(words[3], 0x8000);
}

TEST(MatrixTest, RotationsCountStepsAndRenormaliseAtTheLimit)
{
    Matrix2x2 m(0x10000, 0, 0, 0x10000, 0);
    m.rotate(Fixed_Deg90);
    EXPECT_NEAR(m.row0.y, 0x10000, 2);
    EXPECT_NEAR(m.row1.x, -0x10000, 2);
    EXPECT_EQ(m.stepCount(), 1);

    // Many small rotations drift without renormalising; with a limit the rows stay unit length.
    Matrix2x2 drifting(0x10000, 0, 0, 0x10000, 0);
    Matrix2x2 kept(0x10000, 0, 0, 0x10000, 8);
    for (int k = 0; k < 360; ++k) {
        drifting.rotate(0x10000);
        kept.rotate(0x10000);
    }
    EXPECT_EQ(drifting.stepCount(), 360);
    // A count below 8 after 360 rotations shows that reaching the limit starts the count again.
    EXPECT_LT(kept.stepCount(), 8);
    const double keptLength = std::hypot(kept.row0.x, kept.row1.x) / 65536.0;
    EXPECT_NEAR(keptLength, 1.0, 0.01);
    // The columns stay perpendicular.
    const double dot =
        (static_cast<double>(kept.row0.x) * kept.row0.y + static_cast<double>(kept.row1.x) * kept.row1.y) / 65536.0 /
        65536.0;
    EXPECT_NEAR(dot, 0.0, 0.01);
}

TEST(MatrixTest, PremultiplyAndProduct)
{
    Matrix2x2 m(0x10000, 0x20000, 0x30000, 0x40000, 0);
    m.premultiply(0, 0x10000, 0x10000, 0);  // swap the rows
    EXPECT_EQ(m.row0.x, 0x30000);
    EXPECT_EQ(m.row1.y, 0x20000);
    Matrix2x2 p;
    // The four numbers form the left factor, so they scale rows of m: row0.x becomes 2.0 * 3.0 and
    // row1.x stays 1.0.
    p.product(m, 0x20000, 0, 0, 0x10000);
    EXPECT_EQ(p.row0.x, 0x60000);
    EXPECT_EQ(p.row1.x, 0x10000);
    EXPECT_EQ(p.stepCount(), 2);
}

TEST(MatrixTest, OrthonormaliseLeavesAZeroColumnAlone)
{
    Matrix2x2 m(0, 0x30000, 0, 0x40000, 0);
    // A zero column has no length to divide by and must stay zero, without stopping the other
    // column from being normalised.
    m.orthonormalise();
    EXPECT_EQ(m.row0.x, 0);
    EXPECT_EQ(m.row1.x, 0);
    EXPECT_NEAR(m.row0.y, 0x9999, 0x100);  // (3, 4) / 5
    EXPECT_NEAR(m.row1.y, 0xCCCC, 0x100);
    Vector2 zero(0, 0);
    zero.normalise();
    EXPECT_EQ(zero.x, 0);
}

}  // namespace
