#include "surface/Clipping.h"

#include "core/math/Fixed.h"

namespace {

// Cuts the near side of one axis when the position lies before the clip edge.
bool clipNear(int32_t& pos, int16_t clip, int16_t& source, int16_t& size, bool flip, uint32_t side, uint32_t& result)
{
    if (pos < clip) {
        const int16_t d = static_cast<int16_t>(clip - pos);
        size = static_cast<int16_t>(size - d);
        result |= side;
        if (size <= 0) {
            return false;
        }
        if (!flip) {
            source = static_cast<int16_t>(source + d);
        }
        pos = clip;
    }
    return true;
}

// Cuts the far side of one axis when the span runs past the clip edge.
bool clipFar(int32_t pos, int16_t clip, int16_t clipSize, int16_t& source, int16_t& size, bool flip, uint32_t side,
             uint32_t& result)
{
    const int32_t edge = static_cast<int32_t>(clip) + clipSize;
    if (pos + size > edge) {
        const int16_t d = static_cast<int16_t>(pos + size - edge);
        size = static_cast<int16_t>(size - d);
        result |= side;
        if (size <= 0) {
            return false;
        }
        if (flip) {
            source = static_cast<int16_t>(source + d);
        }
    }
    return true;
}

constexpr int FracBits = 13;

inline int32_t toFixed13(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) << FracBits); }

// Classifies one axis against its near and far edges (step of the line clipper).
uint32_t classify(int32_t p, int32_t d, int32_t nearEdge, int32_t farEdge, uint32_t nearSide, uint32_t farSide)
{
    uint32_t f = 0;
    if (p < nearEdge && p + d >= nearEdge) {
        f |= nearSide | (nearSide << ClipStart_Shift);
    } else if (p >= nearEdge && p + d < nearEdge) {
        f |= nearSide;
    }
    if (p < farEdge && p + d >= farEdge) {
        f |= farSide;
    } else if (p >= farEdge && p + d < farEdge) {
        f |= farSide | (farSide << ClipStart_Shift);
    }
    return f;
}

// Shortens the line at one edge: t is the fraction of the line at which it meets the edge; when
// the start lies outside, the start moves to the crossing and the rest of the line is kept.
void clipAtEdge(int32_t edge, int32_t& p, int32_t& q, int32_t& dp, int32_t& dq, int32_t factor, bool startOutside)
{
    const int32_t denominator = fixedMul(dp, factor);
    if (denominator == 0) {
        return;
    }
    int32_t t = fixedDiv(fixedMul(edge - p, factor), denominator);
    if (t < 0 || t > 0x10000) {
        return;
    }
    if (startOutside) {
        p += fixedMul(t, dp);
        q += fixedMul(t, dq);
        t = 0x10000 - t;
    }
    dp = fixedMul(t, dp);
    dq = fixedMul(t, dq);
}

void clipAxisPair(uint32_t f, uint32_t nearSide, uint32_t farSide, int32_t nearEdge, int32_t farEdge, int32_t& p,
                  int32_t& q, int32_t& dp, int32_t& dq, int32_t factor)
{
    if (f & nearSide) {
        clipAtEdge(nearEdge, p, q, dp, dq, factor, (f & (nearSide << ClipStart_Shift)) != 0);
    }
    if (f & farSide) {
        clipAtEdge(farEdge, p, q, dp, dq, factor, (f & (farSide << ClipStart_Shift)) != 0);
    }
}

// How far the Bresenham walk of the line routines has moved along its minor axis (extent minor,
// at most major) at its last drawn pixel, the one at major - 1 steps.
int32_t lastMinorStep(int32_t major, int32_t minor)
{
    if (major <= 1) {
        return 0;
    }
    return static_cast<int32_t>((2 * static_cast<int64_t>(major - 1) * minor + major) / (2 * major));
}

// Keeps the start inside [c, c + size - 1] and the end inside [c, c + size].
void clampAxis(int32_t& p, int32_t& d, int32_t c, int32_t size)
{
    if (p < c) {
        p = c;
    }
    if (p > c + size - 1) {
        p = c + size - 1;
    }
    if (p + d > c + size) {
        d = c + size - p;
    }
    if (p + d < c) {
        d = c - p;
    }
}

}  // namespace

uint32_t clipBlitRect(int32_t& x, int32_t& y, int16_t clipX, int16_t clipY, int16_t clipWidth, int16_t clipHeight,
                      int16_t& sourceX, int16_t& sourceY, int16_t& width, int16_t& height, uint8_t flipX, uint8_t flipY)
{
    uint32_t result = 0;
    if (!clipNear(x, clipX, sourceX, width, flipX != 0, ClipSide_Left, result) ||
        !clipFar(x, clipX, clipWidth, sourceX, width, flipX != 0, ClipSide_Right, result) ||
        !clipNear(y, clipY, sourceY, height, flipY != 0, ClipSide_Top, result) ||
        !clipFar(y, clipY, clipHeight, sourceY, height, flipY != 0, ClipSide_Bottom, result)) {
        return result | ClipResult_Empty;
    }
    return result | ClipResult_Visible;
}

uint32_t clipLine(int32_t& x, int32_t& y, int16_t clipX, int16_t clipY, int16_t clipWidth, int16_t clipHeight,
                  int16_t& dx, int16_t& dy)
{
    const int32_t cx = clipX, cy = clipY, cw = clipWidth, ch = clipHeight;
    // No pixel lies inside an empty clip rectangle; the clamps below need one.
    if (cw <= 0 || ch <= 0) {
        return ClipResult_Empty | ClipResult_Outside;
    }
    const int32_t x0 = x, y0 = y, x1 = x + dx, y1 = y + dy;
    if ((x0 < cx && x1 < cx) || (x0 >= cx + cw && x1 >= cx + cw) || (y0 < cy && y1 < cy) ||
        (y0 >= cy + ch && y1 >= cy + ch)) {
        return ClipResult_Empty | ClipResult_Outside;
    }

    int32_t X = toFixed13(x), Y = toFixed13(y), DX = toFixed13(dx), DY = toFixed13(dy);
    const int32_t CX = toFixed13(cx), CY = toFixed13(cy), CW = toFixed13(cw), CH = toFixed13(ch);

    uint32_t f = classify(X, DX, CX, CX + CW, ClipSide_Left, ClipSide_Right);
    clipAxisPair(f, ClipSide_Left, ClipSide_Right, CX, CX + CW, X, Y, DX, DY, CH);

    if ((Y < CY && Y + DY < CY) || (Y >= CY + CH && Y + DY >= CY + CH)) {
        return ClipResult_Empty;
    }
    const uint32_t fy = classify(Y, DY, CY, CY + CH, ClipSide_Top, ClipSide_Bottom);
    clipAxisPair(fy, ClipSide_Top, ClipSide_Bottom, CY, CY + CH, Y, X, DY, DX, CW);
    f |= fy;

    int32_t nx = static_cast<int16_t>(X >> FracBits);
    int32_t ny = static_cast<int16_t>(Y >> FracBits);
    int32_t ndx = static_cast<int16_t>(DX >> FracBits);
    int32_t ndy = static_cast<int16_t>(DY >> FracBits);
    clampAxis(nx, ndx, cx, cw);
    clampAxis(ny, ndy, cy, ch);
    // The line routines can reach the end coordinate along the axis they do not walk; only when
    // their last pixel would land on the exclusive far edge is that end pulled inside.
    const int32_t ax = ndx < 0 ? -ndx : ndx, ay = ndy < 0 ? -ndy : ndy;
    if (ax >= ay) {
        if (ndy > 0 && ny + lastMinorStep(ax, ay) > cy + ch - 1) {
            ndy = cy + ch - 1 - ny;
        }
    } else if (ndx > 0 && nx + lastMinorStep(ay, ax) > cx + cw - 1) {
        ndx = cx + cw - 1 - nx;
    }
    x = nx;
    y = ny;
    dx = static_cast<int16_t>(ndx);
    dy = static_cast<int16_t>(ndy);
    return f | ClipResult_Visible;
}
