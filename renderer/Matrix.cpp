/*
 * Composes 16.16 transforms and applies them in two and three dimensions, and resets the stacks
 * that hold them. The arithmetic goes through a few wrapping helpers, so a sum that overflows has
 * a defined result. Compound operations are built from simple ones: concatAffine goes through
 * concat, which translates and then multiplies, and the vertex forms write into the record that
 * the pipeline clips next. The inverse transforms use the transpose in place of a true inverse, so
 * they undo a matrix only when its linear part is orthonormal, as a rotation is.
 */
#include "renderer/Matrix.h"

#include "renderer/RasterContext.h"

#include <cassert>

namespace {

constexpr int32_t One = 0x10000;

// Sums of separately shifted products wrap at 32 bits.
int32_t add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
// The most negative value, 0x80000000, has no positive counterpart and comes back unchanged.
int32_t neg(int32_t a) { return sub(0, a); }
int32_t mul(int32_t a, int32_t b) { return fixedMul16(a, b); }
// Each product loses its low 16 bits before the sum, so small terms can vanish: 0x8000 * 1 +
// 0x8000 * 1 gives 0 + 0 = 0, though the exact sum shifted once would give 1. Summing first would
// change results in the last bits.
int32_t dot2(int32_t a0, int32_t b0, int32_t a1, int32_t b1) { return add(mul(a0, b0), mul(a1, b1)); }
int32_t dot3(int32_t a0, int32_t b0, int32_t a1, int32_t b1, int32_t a2, int32_t b2)
{
    return add(add(mul(a0, b0), mul(a1, b1)), mul(a2, b2));
}

// The row-major product a x b of two 2x2 matrices.
void product2x2(const int32_t a[4], const int32_t b[4], int32_t out[4])
{
    // A point meets b first and a second. out must be neither a nor b, because the later lines
    // still read them.
    out[0] = dot2(a[0], b[0], a[1], b[2]);
    out[1] = dot2(a[0], b[1], a[1], b[3]);
    out[2] = dot2(a[2], b[0], a[3], b[2]);
    out[3] = dot2(a[2], b[1], a[3], b[3]);
}

void setLinear(Affine2D& a, const int32_t m[4])
{
    a.m00 = m[0];
    a.m01 = m[1];
    a.m10 = m[2];
    a.m11 = m[3];
}

Matrix3x3 product3x3(const Matrix3x3& a, const Matrix3x3& b)
{
    Matrix3x3 r;
    r.m00 = dot3(a.m00, b.m00, a.m01, b.m10, a.m02, b.m20);
    r.m01 = dot3(a.m00, b.m01, a.m01, b.m11, a.m02, b.m21);
    r.m02 = dot3(a.m00, b.m02, a.m01, b.m12, a.m02, b.m22);
    r.m10 = dot3(a.m10, b.m00, a.m11, b.m10, a.m12, b.m20);
    r.m11 = dot3(a.m10, b.m01, a.m11, b.m11, a.m12, b.m21);
    r.m12 = dot3(a.m10, b.m02, a.m11, b.m12, a.m12, b.m22);
    r.m20 = dot3(a.m20, b.m00, a.m21, b.m10, a.m22, b.m20);
    r.m21 = dot3(a.m20, b.m01, a.m21, b.m11, a.m22, b.m21);
    r.m22 = dot3(a.m20, b.m02, a.m21, b.m12, a.m22, b.m22);
    return r;
}

Matrix3x3 transposed(const Matrix3x3& m)
{
    return Matrix3x3{m.m00, m.m10, m.m20, m.m01, m.m11, m.m21, m.m02, m.m12, m.m22};
}

// (e * r) >> s with a 64-bit product: e divided through a table reciprocal.
int32_t divided(int32_t e, int32_t r, int32_t s) { return fixedMulShift(e, r, s); }

}  // namespace

// ---- Affine2D

void Affine2D::setIdentity()
{
    m00 = One;
    m01 = 0;
    m10 = 0;
    m11 = One;
    tx = 0;
    ty = 0;
}

void Affine2D::setRotation(const RasterContext& context, int32_t angle)
{
    int32_t c;
    int32_t s;
    context.sinCos(angle, c, s);
    // The columns are (c, s) and (-s, c), so the point (1, 0) goes to (c, s). The old translation
    // is cleared below: this replaces the whole transform and does not turn the existing one.
    m00 = c;
    m01 = neg(s);
    m10 = s;
    m11 = c;
    tx = 0;
    ty = 0;
}

void Affine2D::transformPoint(int32_t x, int32_t y, Vector2& out) const
{
    const int32_t ox = add(dot2(m00, x, m01, y), tx);
    const int32_t oy = add(dot2(m10, x, m11, y), ty);
    out.x = ox;
    out.y = oy;
}

void Affine2D::transformVector2(const Vector2& in, Vector2& out) const { transformPoint(in.x, in.y, out); }

void Affine2D::translate(int32_t x, int32_t y)
{
    // The new translation is where the old transform sends (x, y), so the offset is measured along
    // the matrix's own axes: with a scale of 2 and tx = 5.0, a translate by 3.0 gives tx = 11.0.
    Vector2 t;
    transformPoint(x, y, t);
    tx = t.x;
    ty = t.y;
}

void Affine2D::linearPart(int32_t out[4]) const
{
    out[0] = m00;
    out[1] = m01;
    out[2] = m10;
    out[3] = m11;
}

void Affine2D::multiply(const int32_t g[4])
{
    int32_t m[4];
    linearPart(m);
    int32_t r[4];
    product2x2(m, g, r);
    setLinear(*this, r);
}

void Affine2D::concat(const int32_t g[4], const Vector2& p)
{
    // The translation goes first because it must pass through the old matrix part; after multiply
    // it would be changed by g as well.
    translate(p.x, p.y);
    multiply(g);
}

void Affine2D::concatAffine(const Affine2D& b)
{
    int32_t g[4];
    b.linearPart(g);
    concat(g, Vector2(b.tx, b.ty));
}

void Affine2D::scale(int32_t sx, int32_t sy)
{
    // Column 0 is scaled by sx and column 1 by sy, which scales a point before the existing matrix
    // acts on it; the translation therefore stays as it is.
    m00 = mul(m00, sx);
    m10 = mul(m10, sx);
    m01 = mul(m01, sy);
    m11 = mul(m11, sy);
}

void Affine2D::divideScale(const RasterContext& context, int32_t sx, int32_t sy)
{
    // One table reciprocal per axis, a factor and a shift, serves both the column and the
    // translation word of that axis. Unlike scale, this changes tx and ty too.
    int32_t rx, shx, ry, shy;
    context.reciprocal(sx, rx, shx);
    context.reciprocal(sy, ry, shy);
    m00 = divided(m00, rx, shx);
    m10 = divided(m10, rx, shx);
    tx = divided(tx, rx, shx);
    m01 = divided(m01, ry, shy);
    m11 = divided(m11, ry, shy);
    ty = divided(ty, ry, shy);
}

void Affine2D::preMultiplyTransposed(const int32_t g[4])
{
    // Swapping words 1 and 2 transposes g. As g's transpose acts after the existing transform, the
    // translation has to pass through it too: the result is gt * M and gt * t.
    const int32_t gt[4] = {g[0], g[2], g[1], g[3]};
    Vector2 t;
    transform2x2xy(gt, tx, ty, t);
    int32_t m[4];
    linearPart(m);
    int32_t r[4];
    product2x2(gt, m, r);
    tx = t.x;
    ty = t.y;
    setLinear(*this, r);
}

void Affine2D::inverseTransformPoint(Vector2& p, Vector2& out) const
{
    // The caller's p is changed here to its offset from the translation; inverseTransformXY gives
    // the same result and leaves its input alone. The transposed product undoes a rotation, but a
    // uniform scale of 2 takes 1.0 to 2.0 and back to 4.0.
    p.x = sub(p.x, tx);
    p.y = sub(p.y, ty);
    const int32_t ox = dot2(m00, p.x, m10, p.y);
    const int32_t oy = dot2(m01, p.x, m11, p.y);
    out.x = ox;
    out.y = oy;
}

void Affine2D::inverseTransformXY(int32_t x, int32_t y, Vector2& out) const
{
    const int32_t dx = sub(x, tx);
    const int32_t dy = sub(y, ty);
    out.x = dot2(m00, dx, m10, dy);
    out.y = dot2(m01, dx, m11, dy);
}

void Affine2D::transformVertex(int32_t* vertex) const
{
    const int32_t x = vertex[0];
    const int32_t y = vertex[1];
    vertex[4] = add(dot2(m00, x, m01, y), tx);
    vertex[5] = add(dot2(m10, x, m11, y), ty);
    vertex[7] = One;
}

// ---- 2x2 helpers

void transform2x2(const int32_t m[4], const Vector2& in, Vector2& out) { transform2x2xy(m, in.x, in.y, out); }

void transform2x2xy(const int32_t m[4], int32_t x, int32_t y, Vector2& out)
{
    const int32_t ox = dot2(m[0], x, m[1], y);
    const int32_t oy = dot2(m[2], x, m[3], y);
    out.x = ox;
    out.y = oy;
}

void transform2x2Transposed(const int32_t m[4], const Vector2& in, Vector2& out)
{
    // Words 1 and 2 trade places against transform2x2xy. Both results are held back until in has
    // been read, so out may be the same vector.
    const int32_t ox = dot2(m[0], in.x, m[2], in.y);
    const int32_t oy = dot2(m[1], in.x, m[3], in.y);
    out.x = ox;
    out.y = oy;
}

void scale2x2Columns(int32_t m[4], const Vector2& s)
{
    m[0] = mul(m[0], s.x);
    m[2] = mul(m[2], s.x);
    m[1] = mul(m[1], s.y);
    m[3] = mul(m[3], s.y);
}

// ---- Matrix3x3

void Matrix3x3::setRotationX(const RasterContext& context, int32_t angle)
{
    int32_t c, s;
    context.sinCos(angle, c, s);
    *this = Matrix3x3{One, 0, 0, 0, c, neg(s), 0, s, c};
}

void Matrix3x3::setRotationY(const RasterContext& context, int32_t angle)
{
    // The minus sign falls in the bottom row here, so that z turns towards x: (0, 0, 1) goes to
    // (s, 0, c).
    int32_t c, s;
    context.sinCos(angle, c, s);
    *this = Matrix3x3{c, 0, s, 0, One, 0, neg(s), 0, c};
}

void Matrix3x3::setRotationZ(const RasterContext& context, int32_t angle)
{
    int32_t c, s;
    context.sinCos(angle, c, s);
    *this = Matrix3x3{c, neg(s), 0, s, c, 0, 0, 0, One};
}

void Matrix3x3::transform(const Vector3& p, Vector3& out) const { transformXYZ(p.x, p.y, p.z, out); }

void Matrix3x3::transformXYZ(int32_t x, int32_t y, int32_t z, Vector3& out) const
{
    const Vector3 r{dot3(m00, x, m01, y, m02, z), dot3(m10, x, m11, y, m12, z), dot3(m20, x, m21, y, m22, z)};
    out = r;
}

void Matrix3x3::transformTransposed(const Vector3& p, Vector3& out) const
{
    const Vector3 r{dot3(m00, p.x, m10, p.y, m20, p.z), dot3(m01, p.x, m11, p.y, m21, p.z),
                    dot3(m02, p.x, m12, p.y, m22, p.z)};
    out = r;
}

void Matrix3x3::multiply(const Matrix3x3& g) { *this = product3x3(*this, g); }

void Matrix3x3::scaleColumns(const int32_t s[3]) { scale(s[0], s[1], s[2]); }

void Matrix3x3::scale(int32_t sx, int32_t sy, int32_t sz)
{
    m00 = mul(m00, sx);
    m10 = mul(m10, sx);
    m20 = mul(m20, sx);
    m01 = mul(m01, sy);
    m11 = mul(m11, sy);
    m21 = mul(m21, sy);
    m02 = mul(m02, sz);
    m12 = mul(m12, sz);
    m22 = mul(m22, sz);
}

// ---- Matrix3D

void Matrix3D::setIdentity()
{
    linear = Matrix3x3{One, 0, 0, 0, One, 0, 0, 0, One};
    // The rotation setters leave unitW as it was, so a matrix needs this call, or a copy from one
    // that had it, before its unitW means anything.
    unitW = 1;
    t = Vector3{0, 0, 0};
}

void Matrix3D::setRotationX(const RasterContext& context, int32_t angle)
{
    linear.setRotationX(context, angle);
    t = Vector3{0, 0, 0};
}

void Matrix3D::setRotationY(const RasterContext& context, int32_t angle)
{
    linear.setRotationY(context, angle);
    t = Vector3{0, 0, 0};
}

void Matrix3D::setRotationZ(const RasterContext& context, int32_t angle)
{
    linear.setRotationZ(context, angle);
    t = Vector3{0, 0, 0};
}

void Matrix3D::transformPoint(const Vector3& p, Vector3& out) const { transformXYZ(p.x, p.y, p.z, out); }

void Matrix3D::transformXYZ(int32_t x, int32_t y, int32_t z, Vector3& out) const
{
    Vector3 r;
    linear.transformXYZ(x, y, z, r);
    // t is read in full before out is written, which is what lets translate pass t itself as out.
    out = Vector3{add(r.x, t.x), add(r.y, t.y), add(r.z, t.z)};
}

void Matrix3D::inverseTransformPoint(Vector3& p, Vector3& out) const
{
    p = Vector3{sub(p.x, t.x), sub(p.y, t.y), sub(p.z, t.z)};
    linear.transformTransposed(p, out);
}

void Matrix3D::inverseTransformXYZ(int32_t x, int32_t y, int32_t z, Vector3& out) const
{
    const Vector3 d{sub(x, t.x), sub(y, t.y), sub(z, t.z)};
    linear.transformTransposed(d, out);
}

void Matrix3D::translate(const Vector3& v) { transformPoint(v, t); }

void Matrix3D::concat(const Matrix3D& b)
{
    translate(b.t);
    linear.multiply(b.linear);
}

void Matrix3D::concat4x4(const int32_t g[16])
{
    // The translation is words 12 to 14, and the 3x3 comes from the first three words of each
    // group of four, taken as rows. Words 3, 7, 11 and 15 are ignored, so a projective part has no
    // effect.
    translate(Vector3{g[12], g[13], g[14]});
    linear.multiply(Matrix3x3{g[0], g[1], g[2], g[4], g[5], g[6], g[8], g[9], g[10]});
}

void Matrix3D::divideScale(const RasterContext& context, int32_t sx, int32_t sy, int32_t sz)
{
    int32_t r[3], s[3];
    context.reciprocal(sx, r[0], s[0]);
    context.reciprocal(sy, r[1], s[1]);
    context.reciprocal(sz, r[2], s[2]);
    linear.m00 = divided(linear.m00, r[0], s[0]);
    linear.m10 = divided(linear.m10, r[0], s[0]);
    linear.m20 = divided(linear.m20, r[0], s[0]);
    linear.m01 = divided(linear.m01, r[1], s[1]);
    linear.m11 = divided(linear.m11, r[1], s[1]);
    linear.m21 = divided(linear.m21, r[1], s[1]);
    linear.m02 = divided(linear.m02, r[2], s[2]);
    linear.m12 = divided(linear.m12, r[2], s[2]);
    linear.m22 = divided(linear.m22, r[2], s[2]);
    t.x = divided(t.x, r[0], s[0]);
    t.y = divided(t.y, r[1], s[1]);
    t.z = divided(t.z, r[2], s[2]);
}

void Matrix3D::preMultiplyTransposed(const Matrix3x3& g)
{
    const Matrix3x3 gt = transposed(g);
    gt.transform(t, t);
    linear = product3x3(gt, linear);
}

void Matrix3D::transpose3x3() { linear = transposed(linear); }

void Matrix3D::transformVertex(int32_t* vertex, int32_t flag) const
{
    // A fetched w is lost here. Code that needs it has to read it before the call, as the strip
    // routines do with its sign.
    vertex[3] = One;
    Vector3 r;
    transformXYZ(vertex[0], vertex[1], vertex[2], r);
    vertex[4] = r.x;
    vertex[5] = r.y;
    vertex[6] = r.z;
    // Without the flag w becomes -z, the divisor for perspective: a point at z = -5.0 gets w =
    // 5.0.
    vertex[7] = flag != 0 ? One : neg(r.z);
}

void Matrix3D::transformVertex4(int32_t* vertex, int32_t flag) const
{
    // The fetched w is kept and scales the translation: w = 0 gives a direction, which t does not
    // move, and w = 1.0 gives the same words 4 to 6 as transformVertex.
    const int32_t w = vertex[3];
    Vector3 r;
    linear.transformXYZ(vertex[0], vertex[1], vertex[2], r);
    vertex[4] = add(r.x, mul(t.x, w));
    vertex[5] = add(r.y, mul(t.y, w));
    vertex[6] = add(r.z, mul(t.z, w));
    vertex[7] = flag != 0 ? w : neg(vertex[6]);
}

// ---- stacks

void MatrixStack2D::reset()
{
    depth = 1;
    entries[0].setIdentity();
}

void MatrixStack3D::reset()
{
    depth = 1;
    entries[0].setIdentity();
}

void MatrixStack3D::push()
{
    assert(depth >= 1 && depth < MatrixStack_Capacity && "3D matrix stack overflow");
    // The new top starts as a copy, so changes made after the push leave the saved entry below it
    // untouched. With 20 entries the last permitted push happens at depth 19 and fills
    // entries[19].
    entries[depth] = entries[depth - 1];
    ++depth;
}

void MatrixStack3D::pop()
{
    assert(depth > 1 && "3D matrix stack popped below its base entry");
    --depth;
}
