/*
 * Does fixed-point arithmetic by widening to 64 bits, shifting or dividing, then cutting back to
 * 32 bits through wrap(). The other routines are layered on that: square roots and vector lengths
 * go through isqrt, and the angle functions look up one quarter circle and restore sign and
 * quadrant afterwards. Vector2 builds on the free functions and Matrix2x2 on Vector2. The free
 * functions share nothing but constant tables, while a matrix carries its step count and limit
 * along.
 */
#include "core/math/Fixed.h"

#include <array>

#include "core/math/FixedTables.h"

namespace {

// Sums and differences wrap on 32 bits, as the handset's arithmetic does.
int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

constexpr int32_t sqrtFloor(int32_t v)
{
    int32_t r = 0;
    while ((r + 1) * (r + 1) <= v)
        ++r;
    return r;
}

// T[i] = floor(16 * sqrt(i)) = floor(sqrt(256 * i)).
constexpr std::array<uint8_t, 256> makeRootTable()
{
    std::array<uint8_t, 256> t{};
    for (int32_t i = 0; i < 256; ++i)
        t[i] = static_cast<uint8_t>(sqrtFloor(256 * i));
    return t;
}

constexpr std::array<uint8_t, 256> kRootTable = makeRootTable();
static_assert(kRootTable[255] == 255, "root table");

// The added 1 rounds the mean up, and isqrt takes off a result that is one too high. g must not be
// 0; the table indices used before a step start at 64.
uint32_t newton(uint32_t g, uint32_t x) { return (g + 1 + x / g) >> 1; }

}  // namespace

int32_t minInt(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t maxInt(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t absInt(int32_t value) { return value < 0 ? wrap(-static_cast<int64_t>(value)) : value; }

int32_t fixedMulShift(int32_t a, int32_t b, int32_t shift)
{
    return wrap((static_cast<int64_t>(a) * b) >> (shift & 63));
}

int32_t fixedMul16(int32_t a, int32_t b) { return fixedMulShift(a, b, 16); }
int32_t fixedMul24(int32_t a, int32_t b) { return fixedMulShift(a, b, 24); }
int32_t fixedMul30(int32_t a, int32_t b) { return fixedMulShift(a, b, 30); }
int32_t fixedMul(int32_t a, int32_t b) { return fixedMulShift(a, b, 16); }

int32_t fixedDiv(int32_t a, int32_t b)
{
    if (b == 0)
        return 0;
    // Multiplying by 65536 avoids left-shifting a negative a, which is undefined before C++20. 1.0
    // / 3.0 gives 65536 * 65536 / 196608 = 21845.
    return wrap(static_cast<int64_t>(a) * 65536 / b);
}

int32_t fixedDot3Shift(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t shift)
{
    // Three products of 32-bit values fit an int64 sum only up to 2^62 each; wrap like the target.
    const uint64_t sum = static_cast<uint64_t>(static_cast<int64_t>(a) * b) +
                         static_cast<uint64_t>(static_cast<int64_t>(c) * d) +
                         static_cast<uint64_t>(static_cast<int64_t>(e) * f);
    return wrap(static_cast<int64_t>(sum) >> (shift & 63));
}

void transformVectors(int32_t* vectors, int32_t count, int32_t stride, int32_t component, int32_t w0, int32_t w1,
                      int32_t w2)
{
    if (!vectors)
        return;
    for (int32_t k = 0; k < count; ++k) {
        // The result overwrites a word of the vector it was read from, so a later call for another
        // component sees the new value.
        int32_t* v = vectors + static_cast<int64_t>(k) * stride;
        v[component] = fixedDot3Shift(v[0], w0, v[1], w1, v[2], w2, 16);
    }
}

uint32_t invokeCallback(NativeCallback function, void* userData, int32_t a, int32_t b)
{
    return function(userData, a, b);
}

int32_t invokeIntCallback(NativeIntCallback function, void* userData, int32_t a, int32_t b)
{
    return function(userData, a, b);
}

int32_t isqrt(int32_t value)
{
    if (value < 0)
        return 0;
    const uint32_t x = static_cast<uint32_t>(value);
    const auto& t = kRootTable;
    if (x < 0x100)
        return t[x] >> 4;
    uint32_t g;
    // The index drops low bits of x, so the estimate may fall short; adding 1 makes up for that.
    // 1000 reads t[250] = 252, 252 >> 3 = 31, plus 1 is 32, and as 1024 > 1000 the last test gives
    // 31.
    if (x < 0x400) {
        g = (t[x >> 2] >> 3) + 1u;
    } else if (x < 0x1000) {
        g = (t[x >> 4] >> 2) + 1u;
    } else if (x < 0x4000) {
        g = (t[x >> 6] >> 1) + 1u;
    } else if (x < 0x10000) {
        g = t[x >> 8] + 1u;
    } else if (x < 0x1000000) {
        if (x < 0x40000)
            g = static_cast<uint32_t>(t[x >> 10]) << 1;
        else if (x < 0x100000)
            g = static_cast<uint32_t>(t[x >> 12]) << 2;
        else if (x < 0x400000)
            g = static_cast<uint32_t>(t[x >> 14]) << 3;
        else
            g = static_cast<uint32_t>(t[x >> 16]) << 4;
        g = newton(g, x);
    } else {
        if (x < 0x4000000)
            g = static_cast<uint32_t>(t[x >> 18]) << 5;
        else if (x < 0x10000000)
            g = static_cast<uint32_t>(t[x >> 20]) << 6;
        else if (x < 0x40000000)
            g = static_cast<uint32_t>(t[x >> 22]) << 7;
        else
            g = static_cast<uint32_t>(t[x >> 24]) << 8;
        g = newton(newton(g, x), x);
    }
    // The product is unsigned because it can pass INT32_MAX: for 2147483647, g is 46341, whose
    // square 2147488281 still fits, and the result is 46340.
    if (g * g > x)
        --g;
    return static_cast<int32_t>(g);
}

// The root of x / 65536 is sqrt(x) / 256, hence the shift by 8: 4.0 (0x40000) has integer root
// 512, giving 0x20000 = 2.0.
int32_t fixedSqrt(int32_t x) { return isqrt(x) << 8; }

int32_t asinDeg(int32_t x)
{
    const int64_t magnitude = x < 0 ? -static_cast<int64_t>(x) : x;
    // Below 0xFFFC the shift gives an index of at most 1023; from there up, including values that
    // rounding has pushed beyond 1.0, the angle is held at 90 degrees.
    const int32_t angle = magnitude >= 0xFFFC ? Fixed_Deg90 : kAsinTable[magnitude >> 6];
    return x < 0 ? -angle : angle;
}

int32_t acosDeg(int32_t x) { return Fixed_Deg90 - asinDeg(x); }

int32_t sinDeg(int32_t angle)
{
    int64_t m = angle < 0 ? -static_cast<int64_t>(angle) : angle;
    if (m >= Fixed_Deg360)
        m %= Fixed_Deg360;
    // Folds the angle onto 0 to 90 degrees; the second half circle and a negative angle each flip
    // the sign later. 210 degrees folds to 150, then 30, reads index 341 and is negated.
    int32_t r = static_cast<int32_t>(m <= Fixed_Deg180 ? m : Fixed_Deg360 - m);
    if (r > Fixed_Deg90)
        r = Fixed_Deg180 - r;
    const int32_t index = fixedDiv(r, 5765) >> 16;  // 0..90 degrees onto 0..1023
    int32_t v = index >= 1023 ? Fixed_One : kSinTable[index];
    if (m > Fixed_Deg180)
        v = -v;
    if (angle < 0)
        v = -v;
    return v;
}

int32_t cosDeg(int32_t angle) { return sinDeg(wrap(static_cast<int64_t>(angle) + Fixed_Deg90)); }

namespace {

// acosDeg covers only 0 to 180 degrees, so the sign of y picks the half: 60 degrees with y < 0
// becomes 300, then -60. Exactly 180 stays positive.
int32_t angleFromCosine(int32_t cosine, int32_t y)
{
    int32_t d = acosDeg(cosine);
    if (y < 0 && d != 0)
        d = Fixed_Deg360 - d;
    if (d > Fixed_Deg180)
        d -= Fixed_Deg360;
    return d;
}

}  // namespace

int32_t vectorAngle(int32_t y, int32_t x)
{
    if (x == 0 && y == 0)
        return 0;
    const int32_t length = fixedSqrt(wrap(static_cast<int64_t>(fixedMul(x, x)) + fixedMul(y, y)));
    if (length == 0)
        return 0;
    return angleFromCosine(fixedDiv(x, length), y);
}

int32_t atanDeg(int32_t t) { return vectorAngle(t, Fixed_One); }

int32_t intVectorAngle(int32_t y, int32_t x)
{
    if (x == 0 && y == 0)
        return 0;
    int64_t squares = static_cast<int64_t>(x) * x + static_cast<int64_t>(y) * y;
    // Without the cap the cast would keep just the low 32 bits of a large sum, and isqrt returns 0
    // for a negative value.
    if (squares > 0x7FFFFFFF)
        squares = 0x7FFFFFFF;
    const int32_t length = isqrt(static_cast<int32_t>(squares));
    if (length == 0)
        return 0;
    return angleFromCosine(wrap(static_cast<int64_t>(x) * 65536 / length), y);
}

bool solveQuadratic(int32_t a, int32_t b, int32_t c, int32_t* r1, int32_t* r2)
{
    const int32_t discriminant = wrap(static_cast<int64_t>(fixedMul(b, b)) - 4 * static_cast<int64_t>(fixedMul(a, c)));
    if (discriminant < 0 || a == 0)
        return false;
    const int32_t root = fixedSqrt(discriminant);
    // One reciprocal serves both roots. For 1, -3, 2 the discriminant is 1.0 and the inverse 0.5,
    // giving r1 = 2.0 and r2 = 1.0; with a negative a, r1 is the smaller.
    const int32_t inverse = fixedDiv(Fixed_One, wrap(2 * static_cast<int64_t>(a)));
    if (r1)
        *r1 = fixedMul(wrap(-static_cast<int64_t>(b) + root), inverse);
    if (r2)
        *r2 = fixedMul(wrap(-static_cast<int64_t>(b) - root), inverse);
    return true;
}

// --- Vector2 -------------------------------------------------------------------------------------

void Vector2::scale(int32_t factor)
{
    x = fixedMul(x, factor);
    y = fixedMul(y, factor);
}

void Vector2::divide(int32_t divisor)
{
    x = fixedDiv(x, divisor);
    y = fixedDiv(y, divisor);
}

int32_t Vector2::dot(const Vector2& o) const { return wrap(static_cast<int64_t>(fixedMul(x, o.x)) + fixedMul(y, o.y)); }

int32_t Vector2::length() const { return fixedSqrt(dot(*this)); }

void Vector2::normalise()
{
    const int32_t len = length();
    if (len != 0)
        divide(len);
}

// --- Matrix2x2 -----------------------------------------------------------------------------------

Matrix2x2::Matrix2x2() : myRenormalise(false), myStep(0), myLimit(0) {}

Matrix2x2::Matrix2x2(int32_t a, int32_t b, int32_t c, int32_t d, int16_t limit)
    : row0(a, b), row1(c, d), myRenormalise(limit != 0), myStep(0), myLimit(limit)
{}

Matrix2x2::Matrix2x2(const int32_t values[4], int16_t limit)
    : row0(values[0], values[1]), row1(values[2], values[3]), myRenormalise(limit != 0), myStep(0), myLimit(limit)
{}

Matrix2x2::Matrix2x2(const Vector2& first, const Vector2& second, int16_t limit)
    : row0(first), row1(second), myRenormalise(limit != 0), myStep(0), myLimit(limit)
{}

Matrix2x2::Matrix2x2(const Matrix2x2& o)
    : row0(o.row0), row1(o.row1), myRenormalise(o.myRenormalise), myStep(o.myStep), myLimit(o.myLimit)
{}

Matrix2x2& Matrix2x2::operator=(const Matrix2x2& o)
{
    row0 = o.row0;
    row1 = o.row1;
    myRenormalise = o.myRenormalise;
    myStep = o.myStep;
    myLimit = o.myLimit;
    return *this;
}

Matrix2x2::~Matrix2x2() = default;

void Matrix2x2::setZero()
{
    row0.setZero();
    row1.setZero();
    myStep = 0;
}

void Matrix2x2::setIdentity()
{
    row0.set(Fixed_One, 0);
    row1.set(0, Fixed_One);
    myStep = 0;
}

void Matrix2x2::scaleRows(int32_t sx, int32_t sy)
{
    row0.scale(sx);
    row1.scale(sy);
    // Starting the count afresh lets the scale last for a full limit of steps; orthonormalise
    // would bring the columns back to unit length.
    myStep = 0;
}

void Matrix2x2::scaleRows(const Vector2& factors) { scaleRows(factors.x, factors.y); }

namespace {

Vector2 combine(int32_t p, const Vector2& u, int32_t q, const Vector2& v)
{
    return Vector2(wrap(static_cast<int64_t>(fixedMul(p, u.x)) + fixedMul(q, v.x)),
                   wrap(static_cast<int64_t>(fixedMul(p, u.y)) + fixedMul(q, v.y)));
}

}  // namespace

// Replaces the rows by cos * row0 + sin * row1 and cos * row1 - sin * row0. Both need the old
// rows, so neither is stored until both are computed.
void Matrix2x2::rotate(int32_t angle)
{
    const int32_t co = cosDeg(angle);
    const int32_t si = sinDeg(angle);
    const Vector2 first = combine(co, row0, si, row1);
    const Vector2 second = combine(co, row1, -si, row0);
    row0 = first;
    row1 = second;
    countStep();
}

void Matrix2x2::premultiply(int32_t m0, int32_t m1, int32_t m2, int32_t m3)
{
    const Vector2 first = combine(m0, row0, m1, row1);
    const Vector2 second = combine(m2, row0, m3, row1);
    row0 = first;
    row1 = second;
    countStep();
}

// The assignment also takes over the limit and step count of matrix, replacing this object's own.
void Matrix2x2::product(const Matrix2x2& matrix, int32_t m0, int32_t m1, int32_t m2, int32_t m3)
{
    *this = matrix;
    premultiply(m0, m1, m2, m3);
}

// Gram-Schmidt on the columns, not the rows: the first keeps its direction, and the second loses
// its part along the first. Columns (2, 0) and (1, 1) become (1, 0) and (0, 1).
void Matrix2x2::orthonormalise()
{
    Vector2 first(row0.x, row1.x);
    Vector2 second(row0.y, row1.y);
    first.normalise();
    const int32_t projection = second.dot(first);
    second.x = wrap(static_cast<int64_t>(second.x) - fixedMul(projection, first.x));
    second.y = wrap(static_cast<int64_t>(second.y) - fixedMul(projection, first.y));
    second.normalise();
    row0.set(first.x, second.x);
    row1.set(first.y, second.y);
    myStep = 0;
}

void Matrix2x2::countStep()
{
    // The count stops at 65535 rather than wrapping to 0. The comparison below is made in int, so
    // a negative limit orthonormalises at each step.
    if (myStep != 0xFFFF)
        ++myStep;
    if (myRenormalise && myStep >= myLimit)
        orthonormalise();
}
