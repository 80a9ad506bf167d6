// Lookup tables, sinCos, reciprocal, matrices and matrix stacks.
#include "tests/renderer/raster/raster_fixture.h"

#include <cmath>
#include <cstdint>

namespace {

// 1.0 in 16.16 fixed point, the scale of the matrix entries, translations and sines below.
constexpr int32_t One = 0x10000;

using TablesTest = RasterTest;

// The entries are unsigned 16-bit and cover a quarter turn in 256 steps, so signs and the value
// 65536 have to come from the code that reads the table.
const uint16_t* cosTable(const RasterContext& c) { return c.myCosTable.as<const uint16_t>(); }
const int32_t* recipTable(const RasterContext& c) { return c.myRecip.as<const int32_t>(); }

// Two forms of 1 / i are kept. The 32-bit table holds 2^30 / i, so entry 2048 is 2^19. The other
// pair holds a mantissa and a shift with mantissa / 2^shift close to 1 / i: for 3, 21845 / 65536
// is 0.33333. Entry 0 is 0 in both, which makes a division by zero yield zero.
TEST_F(TablesTest, ReciprocalTableKnownAnswers)
{
    const RasterContext& c = *myContext;
    EXPECT_EQ(c.myRecipLimit, 4095);
    const uint16_t* mantissa = c.myRecipMantissa.as<const uint16_t>();
    const int8_t* shift = c.myRecipShift.as<const int8_t>();
    EXPECT_EQ(recipTable(c)[0], 0);
    EXPECT_EQ(mantissa[0], 0);
    EXPECT_EQ(recipTable(c)[1], 1 << 30);
    EXPECT_EQ(mantissa[1], 16384);
    EXPECT_EQ(shift[1], 14);
    // The single-precision quotient, truncated: 11 above the exact integer quotient.
    EXPECT_EQ(recipTable(c)[3], (1 << 30) / 3 + 11);
    EXPECT_EQ(mantissa[3], 21845);
    EXPECT_EQ(shift[3], 16);
    EXPECT_EQ(recipTable(c)[2048], 1 << 19);
    // Every mantissa / 2^shift stays within a 15-bit mantissa's rounding of 1 / i.
    for (int i = 1; i < 4096; ++i) {
        const double approx = std::ldexp(mantissa[i], -shift[i]);
        // A mantissa of 16384 or more that is cut by less than one unit is off by less than 1 part
        // in 16384, and the tolerance sits just above that.
        EXPECT_NEAR(approx * i, 1.0, 1.0 / 16000) << i;
        EXPECT_LE(mantissa[i], 0x7FFF) << i;
    }
}

// One step is 90 / 256 = 0.3515625 degrees. Entry 1 is 65534.77 before truncation, hence 65534.
// Entries are truncated, not rounded, so tests of exact values depend on how the angle is
// accumulated.
TEST_F(TablesTest, CosineTableKnownAnswers)
{
    const uint16_t* table = cosTable(*myContext);
    EXPECT_EQ(table[0], 0);  // 65536 kept in 16 bits
    EXPECT_EQ(table[1], 65534);
    EXPECT_EQ(table[255], 401);
    EXPECT_EQ(table[256], 0);
    EXPECT_EQ(table[128], static_cast<int32_t>(65536.0 * std::cos(M_PI / 4)));
    // The angle grows by a single-precision step, so entry 114 lags the exact value by one.
    const double exact114 = 65536.0 * std::cos(114 * 0.3515625 * M_PI / 180.0);
    EXPECT_EQ(table[114], static_cast<int32_t>(exact114) - 1);
    // Starts at 1 because entry 0 holds 0 where the cosine is 65536.
    for (int i = 1; i <= 256; ++i) {
        EXPECT_NEAR(table[i], 65536.0 * std::cos(i * 0.3515625 * M_PI / 180.0), 2.0) << i;
    }
}

// Entry i is the square root of i in 16.16, computed in single precision and truncated: entry 2 is
// 92681, from 1.41421 * 65536.
TEST_F(TablesTest, SquareRootTableKnownAnswers)
{
    const RasterContext& c = *myContext;
    EXPECT_EQ(c.myRootLimit, 4095);
    const int32_t* root = c.myRootTable.as<const int32_t>();
    EXPECT_EQ(root[0], 0);
    EXPECT_EQ(root[1], One);
    EXPECT_EQ(root[2], static_cast<int32_t>(static_cast<float>(std::sqrt(2.0)) * 65536.0f));
    EXPECT_EQ(root[4], 2 * One);
    EXPECT_EQ(root[4096 - 1], static_cast<int32_t>(static_cast<float>(std::sqrt(4095.0)) * 65536.0f));
    // Perfect squares have exact roots, so no tolerance is needed. 63 * 63 = 3969 is the last one
    // inside the table; 64 * 64 = 4096 would be one past its end.
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(root[i * i], i * One) << i;
    }
}

// A turn is 1024 units and a quarter is 256. Angles wrap in both directions: 0x7FFFFC00 is a
// multiple of 1024 and must act as 0. At 257 the cosine is that of 255 with its sign turned, -401,
// which checks both the mirrored lookup and the sign.
TEST_F(TablesTest, SinCosQuadrantsAndWrap)
{
    struct Case {
        int32_t angle, cosine, sine;
    };
    const Case cases[] = {
        {0, One, 0},     {256, 0, One},     {512, -One, 0},     {768, 0, -One},  {1024, One, 0},
        {1, 65534, 401}, {-1, 65534, -401}, {257, -401, 65534}, {-1024, One, 0}, {0x7FFFFC00, One, 0},
    };
    for (const Case& k : cases) {
        int32_t c, s;
        myContext->sinCos(k.angle, c, s);
        EXPECT_EQ(c, k.cosine) << k.angle;
        EXPECT_EQ(s, k.sine) << k.angle;
    }
    // Against the exact functions over a whole turn.
    for (int32_t a = 0; a < 1024; ++a) {
        int32_t c, s;
        myContext->sinCos(a, c, s);
        const double radians = a * 2 * M_PI / 1024;
        EXPECT_NEAR(c, 65536.0 * std::cos(radians), 3.0) << a;
        EXPECT_NEAR(s, 65536.0 * std::sin(radians), 3.0) << a;
    }
}

// The result is a pair: (x * r) >> s divides x by a 16.16 number. For One, r is 2^19 and s is 19,
// which gives x back. A negative divisor puts its sign in r and leaves s alone. For 0 only r is
// specified here, and r = 0 makes the quotient zero whatever the shift.
TEST_F(TablesTest, ReciprocalKnownAnswers)
{
    int32_t r, s;
    myContext->reciprocal(One, r, s);
    EXPECT_EQ(r, 524288);
    EXPECT_EQ(s, 19);
    myContext->reciprocal(0, r, s);
    EXPECT_EQ(r, 0);
    myContext->reciprocal(-One, r, s);
    EXPECT_EQ(r, -524288);
    EXPECT_EQ(s, 19);
}

// The quotient (x r) >> s against exact division, across the whole divisor range; the largest
// magnitudes and the most negative value must end too.
TEST_F(TablesTest, ReciprocalDividesEveryMagnitude)
{
    // The values crowd around the limits: 4095 is the last table index, 4096 and 4097 are the
    // first that need scaling down, and 4095 << 19 is the largest 12-bit value shifted up that
    // fits 32 bits. INT32_MIN has no positive counterpart in 32 bits, so plain negation cannot
    // give its magnitude.
    const int64_t divisors[] = {1,
                                2,
                                3,
                                4095,
                                4096,
                                4097,
                                8191,
                                65535,
                                One,
                                3 * One + 7,
                                1000 * One,
                                4095LL << 19,
                                (4095LL << 19) + 1,
                                INT32_MAX - 1,
                                INT32_MAX,
                                -1,
                                -One,
                                -(4095LL << 19),
                                INT32_MIN + 1,
                                INT32_MIN};
    for (int64_t d : divisors) {
        int32_t r, s;
        myContext->reciprocal(static_cast<int32_t>(d), r, s);
        EXPECT_GE(s, 14);
        EXPECT_LE(s, 30);
        // x is 64 bits wide so that the product survives: 2^30 times a 32-bit r stays below 2^62.
        const int64_t x = 1LL << 30;
        const double got = static_cast<double>((x * r) >> s);
        // In the scale of x: a 16.16 divisor gives x * 65536 / d.
        const double want = static_cast<double>(x) * 65536.0 / static_cast<double>(d);
        // The relative part allows for the short mantissa and for divisor bits dropped before the
        // lookup; the added 1.0 covers the shift, which rounds towards minus infinity and matters
        // when the quotient is small.
        EXPECT_NEAR(got, want, std::fabs(want) / 2000 + 1.0) << d;
    }
}

// Angle 256 pins the sign convention: m01 is minus the sine and m10 is plus the sine, so the x
// axis turns onto the y axis. Angles of 0 and a full turn either way must give an exact identity.
TEST_F(TablesTest, Affine2DRotation)
{
    Affine2D a;
    a.setRotation(*myContext, 256);
    EXPECT_EQ(a.m00, 0);
    EXPECT_EQ(a.m01, -One);
    EXPECT_EQ(a.m10, One);
    EXPECT_EQ(a.m11, 0);
    for (int32_t angle : {0, 1024, -1024}) {
        a.setRotation(*myContext, angle);
        EXPECT_EQ(a.m00, One);
        EXPECT_EQ(a.m01, 0);
        EXPECT_EQ(a.m10, 0);
        EXPECT_EQ(a.m11, One);
    }
}

// Compares the raw fixed-point fields with no tolerance, so it suits only results that must match
// bit for bit.
bool same(const Affine2D& a, const Affine2D& b)
{
    return a.m00 == b.m00 && a.m01 == b.m01 && a.m10 == b.m10 && a.m11 == b.m11 && a.tx == b.tx && a.ty == b.ty;
}

// concat with an identity linear part must equal translate by the same offset, and with a zero
// offset must change nothing. The rotated, shifted base makes a mix-up of rows and columns
// visible.
TEST_F(TablesTest, Affine2DConcatTranslateAndScale)
{
    const int32_t identity[4] = {One, 0, 0, One};
    Affine2D base;
    base.setRotation(*myContext, 100);
    base.tx = 5 * One;
    base.ty = -3 * One;

    Affine2D a = base;
    a.concat(identity, Vector2(0, 0));
    EXPECT_TRUE(same(a, base));

    Affine2D b = base;
    b.concat(identity, Vector2(7 * One, 2 * One));
    Affine2D c = base;
    c.translate(7 * One, 2 * One);
    EXPECT_TRUE(same(b, c));

    // The argument applies first: a quarter turn after a translation by (1, 0) maps the origin
    // to (0, 1).
    Affine2D r;
    r.setRotation(*myContext, 256);
    r.translate(One, 0);
    Vector2 p;
    r.transformPoint(0, 0, p);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, One);

    Affine2D s;
    s.setIdentity();
    s.tx = 4 * One;
    s.ty = 9 * One;
    // scale touches only the linear part, so the translation stays (4, 9).
    s.scale(2 * One, 3 * One);
    EXPECT_TRUE(same(s, Affine2D{2 * One, 0, 0, 3 * One, 4 * One, 9 * One}));
    // divideScale, unlike scale, also divides the translation: 4 / 2 = 2 and 9 / 3 = 3. It
    // therefore does not undo scale on a matrix that has an offset.
    s.divideScale(*myContext, 2 * One, 3 * One);
    // 2.0 has an exact reciprocal; 3.0 goes through a 15-bit mantissa and lands just below.
    EXPECT_EQ(s.m00, One);
    EXPECT_EQ(s.tx, 2 * One);
    EXPECT_EQ(s.m11, One - 1);
    EXPECT_EQ(s.ty, 3 * One - 1);
    EXPECT_EQ(s.m01, 0);
    EXPECT_EQ(s.m10, 0);
    // A zero divisor zeroes its column.
    s.divideScale(*myContext, 0, One);
    EXPECT_EQ(s.m00, 0);
    EXPECT_EQ(s.tx, 0);
    // Dividing by One leaves the earlier One - 1 exactly as it was, since the reciprocal of 1.0 is
    // exact.
    EXPECT_EQ(s.m11, One - 1);
}

// The two products differ in side and in their effect on the offset. multiply puts the argument on
// the right and keeps (1, 2). preMultiplyTransposed puts the transpose, {0, 1, -1, 0}, on the
// left, so the offset becomes (2, -1). Swapping them would still give a valid rotation, only the
// wrong one.
TEST_F(TablesTest, Affine2DMultiplyAndPreMultiplyOrder)
{
    Affine2D a;
    a.setIdentity();
    a.tx = One;
    a.ty = 2 * One;
    const int32_t quarter[4] = {0, -One, One, 0};
    Affine2D m = a;
    m.multiply(quarter);  // translation unchanged
    EXPECT_TRUE(same(m, Affine2D{0, -One, One, 0, One, 2 * One}));
    Affine2D p = a;
    p.preMultiplyTransposed(quarter);  // applied after: the translation turns too
    EXPECT_TRUE(same(p, Affine2D{0, One, -One, 0, 2 * One, -One}));
    // The product is taken from the old values: a matrix times itself.
    Affine2D sq;
    sq.setRotation(*myContext, 128);
    int32_t g[4];
    sq.linearPart(g);
    sq.multiply(g);
    Affine2D quarterTurn;
    quarterTurn.setRotation(*myContext, 256);
    // An eighth of a turn applied twice is a quarter turn; a few units are allowed because the
    // table values and products are truncated.
    EXPECT_NEAR(sq.m00, quarterTurn.m00, 8);
    EXPECT_NEAR(sq.m01, quarterTurn.m01, 8);
    EXPECT_NEAR(sq.m10, quarterTurn.m10, 8);
    EXPECT_NEAR(sq.m11, quarterTurn.m11, 8);
}

// The inverse is checked by a round trip on a rotation with an offset. The table's error in cosine
// and sine is relative, so the tolerance grows with the point: for (10, -3) it is 13 * 65536 /
// 8192 + 8 = 112 units, about 0.0017.
TEST_F(TablesTest, Affine2DInverseUndoesRigidTransforms)
{
    const int32_t angles[] = {0, 1, 77, 256, 300, 511, 700, 1023};
    const Vector2 points[] = {{0, 0}, {10 * One, -3 * One}, {-250 * One, 99 * One + 123}};
    for (int32_t angle : angles) {
        Affine2D a;
        a.setRotation(*myContext, angle);
        a.translate(13 * One, -7 * One);
        for (const Vector2& p : points) {
            Vector2 moved, back;
            a.transformPoint(p.x, p.y, moved);
            a.inverseTransformXY(moved.x, moved.y, back);
            // The 16-bit table keeps cos^2 + sin^2 within about 2^-15 of 1.
            const double tolerance = (std::fabs(double(p.x)) + std::fabs(double(p.y))) / 8192 + 8;
            EXPECT_NEAR(back.x, p.x, tolerance) << angle;
            EXPECT_NEAR(back.y, p.y, tolerance) << angle;
            // Works on a copy because the call overwrites its first argument, and moved is still
            // needed for the comparison below.
            Vector2 inout = moved, back2;
            a.inverseTransformPoint(inout, back2);
            EXPECT_EQ(back2.x, back.x);
            EXPECT_EQ(inout.x, moved.x - a.tx);  // the difference stays in the caller's point
        }
    }
}

// v[0] to v[3] are the input and v[4] to v[7] the output. The call overwrites the input w, 12345,
// with One. The output w depends on the flag: 0 stores minus the transformed z, here 5, ready for
// a perspective divide, while 1 stores One.
TEST_F(TablesTest, Matrix3DVertexTransformAndW)
{
    Matrix3D m;
    m.setIdentity();
    m.t = Vector3{0, 0, -5 * One};
    int32_t v[8] = {One, 2 * One, 0, 12345, 0, 0, 0, 0};
    m.unitW = 0;
    m.transformVertex(v, m.unitW);
    EXPECT_EQ(v[3], One);
    EXPECT_EQ(v[6], -5 * One);
    EXPECT_EQ(v[7], 5 * One);
    m.unitW = 1;
    m.transformVertex(v, m.unitW);
    EXPECT_EQ(v[7], One);

    int32_t w4[8] = {One, 0, 0, 2 * One, 0, 0, 0, 0};
    // This variant reads the input w instead of replacing it: -5 times 2 gives z = -10, and the
    // output w is the input's 2.
    m.transformVertex4(w4, 1);
    EXPECT_EQ(w4[6], -10 * One);  // translation times w
    EXPECT_EQ(w4[7], 2 * One);
}

// Two quarter turns about Z must equal a half turn exactly, as the entries are only 0 and plus or
// minus One. The X rotation then checks the inverse with an offset; its table values are inexact,
// hence the tolerance of 64 units, about 0.001.
TEST_F(TablesTest, Matrix3DRotationsComposeAndInvert)
{
    Matrix3D a, b, want;
    a.setRotationZ(*myContext, 256);
    a.unitW = 1;
    b = a;
    a.concat(b);
    want.setRotationZ(*myContext, 512);
    EXPECT_EQ(a.linear.m00, want.linear.m00);
    EXPECT_EQ(a.linear.m11, want.linear.m11);
    EXPECT_EQ(a.linear.m22, One);

    Matrix3D r;
    r.setRotationX(*myContext, 300);
    r.unitW = 1;
    r.t = Vector3{3 * One, -2 * One, 7 * One};
    const Vector3 p{One, 5 * One, -4 * One};
    Vector3 moved, back;
    r.transformPoint(p, moved);
    r.inverseTransformXYZ(moved.x, moved.y, moved.z, back);
    EXPECT_NEAR(back.x, p.x, 64);
    EXPECT_NEAR(back.y, p.y, 64);
    EXPECT_NEAR(back.z, p.z, 64);

    Matrix3D y;
    y.setRotationY(*myContext, 256);
    // Fixes the sign of the Y rotation: the sine is positive in m02 and negative in m20, the
    // opposite arrangement to m01 and m10 in the 2D case.
    EXPECT_EQ(y.linear.m02, One);
    EXPECT_EQ(y.linear.m20, -One);
    Matrix3D tr = y;
    tr.transpose3x3();
    EXPECT_EQ(tr.linear.m02, -One);
    EXPECT_EQ(tr.linear.m20, One);
}

// The divisors are powers of two, so the results are exact: m22 is 2 / 4 = 0.5 and t.z is 8 / 4 =
// 2. The third divisor differs from the others so that a mixed-up axis shows.
TEST_F(TablesTest, Matrix3DDivideScaleAndConcat4x4)
{
    Matrix3D m;
    m.setIdentity();
    m.t = Vector3{4 * One, 6 * One, 8 * One};
    m.linear.scale(2 * One, 2 * One, 2 * One);
    m.divideScale(*myContext, 2 * One, 2 * One, 4 * One);
    EXPECT_EQ(m.linear.m00, One);
    EXPECT_EQ(m.linear.m22, One / 2);
    EXPECT_EQ(m.t.x, 2 * One);
    EXPECT_EQ(m.t.z, 2 * One);

    Matrix3D n;
    n.setIdentity();
    // Four groups of four: the offset sits in elements 12 to 14, and element 1 goes to m01. The
    // 99s fill the fourth place of each group, which must not reach the 3D result.
    const int32_t g[16] = {0, -One, 0, 99, One, 0, 0, 99, 0, 0, One, 99, 3 * One, 4 * One, 5 * One, 99};
    n.concat4x4(g);
    EXPECT_EQ(n.t.x, 3 * One);
    EXPECT_EQ(n.t.z, 5 * One);
    EXPECT_EQ(n.linear.m01, -One);
    EXPECT_EQ(n.linear.m10, One);
}

// A new stack already holds one matrix, so Capacity - 1 pushes fill it. After each push the new
// top must equal the entry below, and scaling the top must leave that entry alone; otherwise pop
// could not restore it.
TEST_F(TablesTest, MatrixStacksPushCopyAndPopRestore)
{
    MatrixStack2D s2;
    EXPECT_EQ(s2.depth, 1);
    s2.translate(One, 2 * One);
    const Affine2D below = s2.top();
    for (int i = 1; i < MatrixStack_Capacity; ++i) {
        s2.push();
        EXPECT_TRUE(same(s2.top(), s2.entries[s2.depth - 2]));
        const Affine2D kept = s2.entries[s2.depth - 2];
        s2.scale(2 * One, 2 * One);
        EXPECT_TRUE(same(s2.entries[s2.depth - 2], kept));
    }
    EXPECT_EQ(s2.depth, MatrixStack_Capacity);
    for (int i = 1; i < MatrixStack_Capacity; ++i) {
        s2.pop();
    }
    EXPECT_EQ(s2.depth, 1);
    EXPECT_TRUE(same(s2.top(), below));

    MatrixStack3D s3;
    s3.push();
    s3.translate(Vector3{One, 0, 0});
    EXPECT_EQ(s3.top().t.x, One);
    s3.pop();
    EXPECT_EQ(s3.top().t.x, 0);
    EXPECT_EQ(s3.top().unitW, 1);
}

#if !defined(NDEBUG) && GTEST_HAS_DEATH_TEST
// The base matrix may not be popped. The push loop runs Capacity times on a stack that starts at
// depth 1, so its last push is the one without room.
TEST(MatrixStackDeathTest, OverflowAndBasePopAssertInDebug)
{
    MatrixStack2D s;
    EXPECT_DEATH(s.pop(), "");
    EXPECT_DEATH(
        {
            for (int i = 0; i < MatrixStack_Capacity; ++i) {
                s.push();
            }
        },
        "");
}
#endif

}  // namespace
