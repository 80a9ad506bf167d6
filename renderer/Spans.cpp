/*
 * Draws one row of pixels between two 16.16 edges, in a flat colour or from a texture. flatSpan
 * and texturedSpan both start with spanStart, which clips the columns and sets the attributes,
 * then ask spanTarget for the pixel formats and walk the row, testing depth, storing and stepping.
 * For a texture, sampleTexture picks filter and mip level, texelAddress or texelQuad finds the
 * texels and fetchTexel decodes them. Attribute 0 is depth, 1 and 2 are the texture coordinates.
 * The context holds the running values, so one context can't serve two spans at once.
 */
#include "renderer/Spans.h"

#include "core/math/Fixed.h"
#include "renderer/DisplayTarget.h"
#include "surface/PixelChannels.h"

#include <cstring>

namespace {

// 1.0 in 16.16 fixed point.
constexpr int32_t One = 0x10000;

// add, sub and mul compute in unsigned so that overflow wraps; in signed arithmetic it would be
// undefined behaviour.
int32_t add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

int32_t sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

int32_t mul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }

// What the spans need of the render target: colour format, depth bytes (0 without a plane).
struct SpanTarget {
    // The low five bits of a format give the bytes per pixel. Format 0, left when there is no
    // target or colour plane, matches no store below, so nothing is drawn.
    uint32_t colorFormat = 0;
    int32_t depthBytes = 0;
};

SpanTarget spanTarget(const RasterContext& context)
{
    SpanTarget out;
    DisplayTarget* display = findDisplayTarget();
    RasterTarget* target = display != nullptr ? display->rasterTarget() : nullptr;
    if (target == nullptr) {
        return out;
    }
    TargetPlane plane{};
    if (target->plane(TargetPlane_Color, plane)) {
        out.colorFormat = plane.format;
    }
    // Depth needs three things: the target's flag, a depth row in the context and a depth plane.
    // If one is missing, depthBytes stays 0 and the spans neither test nor write depth.
    if ((target->surfaceFlags() & RasterTargetFlag_HasDepth) != 0 && !context.myDepthRow.isNull() &&
        target->plane(TargetPlane_Depth, plane)) {
        out.depthBytes = static_cast<int32_t>(plane.format & 0x1F);
    }
    return out;
}

uint32_t loadDepth(const uint8_t* p, int32_t bytes)
{
    // Any size other than 2 is read as four bytes. memcpy keeps the access valid for unaligned
    // addresses, and a 16-bit depth is zero-extended.
    if (bytes == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void storeDepth(uint8_t* p, int32_t bytes, uint32_t value)
{
    if (bytes == 2) {
        const uint16_t v = static_cast<uint16_t>(value);
        std::memcpy(p, &v, 2);
    } else {
        std::memcpy(p, &value, 4);
    }
}

void store16(uint8_t* p, uint32_t v)
{
    const uint16_t h = static_cast<uint16_t>(v);
    std::memcpy(p, &h, 2);
}

void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Span columns and attribute values at the first one; false when the span is empty.
bool spanStart(RasterContext& c, int32_t xLeft, int32_t xRight, int32_t& c0, int32_t& c1)
{
    // A pixel is covered when its centre lies between the edges, both included; c1 is one past the
    // last. Edges 0.5 and 2.5 (0x8000 and 0x28000) give c0 = 0xFFFF >> 16 = 0 and c1 = 0x30000 >>
    // 16 = 3, so columns 0, 1 and 2 are drawn.
    c0 = add(xLeft, 0x7FFF) >> 16;
    c1 = add(xRight, 0x8000) >> 16;
    if (c0 < c.myClipX0)
        c0 = c.myClipX0;
    if (c1 > c.myClipX1)
        c1 = c.myClipX1;
    if (c0 >= c1) {
        return false;
    }
    // The count is limited to the 20 values that a row may step.
    const int32_t n = c.mySpanAttrCount < 0 ? 0 : minInt(c.mySpanAttrCount, 20);
    for (int32_t i = 0; i < n; ++i) {
        // myAttrRow is the value at column 0, so the value at the first drawn column is row + c0 *
        // dx. Using c0 after clipping keeps the attributes right when the left part is cut off.
        c.myAttrSpan[i] = add(mul(c0, c.myAttrDx[i]), c.myAttrRow[i]);
    }
    return true;
}

void stepAttributes(RasterContext& c, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        c.myAttrSpan[i] = add(c.myAttrSpan[i], c.myAttrDx[i]);
    }
}

int32_t highestLevel(const TextureUnit& unit)
{
    // Only a mip chain has levels above 0; for other layouts the level count is ignored.
    const TextureSlot& s = unit.slot;
    return s.myLayout == TextureLayout_MipChain && s.myLevelCount > 0 ? s.myLevelCount - 1 : 0;
}

int32_t levelSize(int32_t size, int32_t m)
{
    // Each level halves the size, but never below one texel: width 4 gives 4, 2, 1, 1.
    const int32_t v = size >> m;
    return v > 0 ? v : 1;
}

// The texel coordinate on level m: s >> min(m + 16, 31), arithmetic.
int32_t texelCoordinate(int32_t s, int32_t m) { return s >> minInt(m + 16, 31); }

// Second column of a quad, next to x0 by the wrap mode.
int32_t neighbour(int32_t x, int32_t x0, int32_t w, int32_t wrap, int32_t sPrime)
{
    // Clamp repeats the edge column at the last texel and also when sPrime is negative, where x0
    // has been clamped to 0. Mirror runs backwards in a reflected tile, so there the neighbour is
    // x0 - 1. With w = 4, x = 5 maps to column 2 and its neighbour to 1, the column that x = 6
    // maps to. The default wraps from the last column to 0.
    switch (wrap) {
    case TextureWrap_Clamp: return (x0 != w - 1 && sPrime >= 0) ? x0 + 1 : x0;
    case TextureWrap_Mirror:
        if ((x & w) != 0) {
            return x0 == 0 ? x0 : x0 - 1;
        }
        return x0 == w - 1 ? x0 : x0 + 1;
    default: return x0 == w - 1 ? 0 : x0 + 1;
    }
}

// Reciprocal of z with the shift n + 10 (capped at 30 by shifting r), as the textured span uses.
void perspectiveReciprocal(const RasterContext& c, int32_t z, int64_t& r, int32_t& shift)
{
    const bool negative = z < 0;
    // 64 bits hold the negated lowest 32-bit value and let the limit double past 2^31.
    // myRecipLimit must be positive, or the doubling would never end.
    int64_t v = negative ? -static_cast<int64_t>(z) : z;
    int32_t n = 0;
    for (int64_t limit = c.myRecipLimit; limit < v; limit *= 2) {
        ++n;
    }
    // Scales v down by 2^n, rounding to nearest. If the limit were 4096, z = 10000 would need n =
    // 2 and give ((10000 >> 1) + 1) >> 1 = 2500, with shift 12.
    if (n > 0) {
        v = ((v >> (n - 1)) + 1) >> 1;
    }
    // Rounding can carry v just past the table, so the index is held at 4095.
    r = c.myRecip.as<const int32_t>()[v < 4096 ? v : 4095];
    shift = n + 10;
    if (shift > 30) {
        r >>= shift - 30;
        shift = 30;
    }
    if (negative) {
        r = -r;
    }
}

// Negating in unsigned avoids undefined behaviour for the lowest value, which comes back unchanged
// and still negative.
int32_t absValue(int32_t v) { return v < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v; }

void bilinear(const TextureUnit& u, int32_t sP, int32_t tP, int32_t m, const int32_t weights[4], Addr32 quad[4],
              Color& out, const uint32_t* palette)
{
    // Adds to out without clearing it, so the caller zeroes out first and can sum two levels. The
    // weights must follow texelQuad's order: around the square, not row by row.
    texelQuad(u.slot.myLevels, u.bytesPerTexel, u.wrapMode, u.slot.myWidth, u.slot.myHeight, sP, tP, m, quad);
    for (int32_t i = 0; i < 4; ++i) {
        accumulateTexel(quad[i].as<const uint8_t>(), weights[i], u.slot.myFormat, out, palette);
    }
}

void subTexel(int32_t sP, int32_t tP, int32_t m, int32_t& fx, int32_t& fy)
{
    // Takes the eight bits just below the whole texel of level m. For sP = 0x18000, level 0 gives
    // 128 (half of texel 1) and level 1 gives 192, since 1.5 texels become 0.75 there. The cap at
    // 31 keeps the shift defined.
    const int32_t shift = minInt(m + 8, 31);
    fx = (sP >> shift) & 0xFF;
    fy = (tP >> shift) & 0xFF;
}

void trilinearWeights(int32_t level, int32_t fx, int32_t fy, int32_t out[4])
{
    // The four bilinear weights scaled by the level's share, in 256ths and in texelQuad's order.
    // Each product is at most 255 * 255 * 255, which fits 32 bits. Truncation keeps the sum
    // slightly low: level 255 with fx = fy = 0 gives 253.
    out[0] = (level * (255 - fx)) * (255 - fy) >> 16;
    out[1] = (level * fx) * (255 - fy) >> 16;
    out[2] = fy * (level * fx) >> 16;
    out[3] = fy * (level * (255 - fx)) >> 16;
}

// One colour store of a sample by the target format.
inline void storeSample(uint8_t* color, uint32_t format, const Color& sample)
{
    // Channels are 16 bits wide and each store keeps their top bits, so red 0xFFFF becomes 31 in
    // R5G6B5. The masks stop an out-of-range channel from spilling into its neighbours. Other
    // formats store nothing.
    const uint32_t R = static_cast<uint32_t>(sample.red) & 0xFFFF;
    const uint32_t G = static_cast<uint32_t>(sample.green) & 0xFFFF;
    const uint32_t B = static_cast<uint32_t>(sample.blue) & 0xFFFF;
    if (format == TeskFormat_R5G6B5) {
        store16(color, (R >> 11) << 11 | (G >> 10) << 5 | B >> 11);
    } else if (format == TeskFormat_X8R8G8B8) {
        store32(color, (R >> 8) << 16 | (G >> 8) << 8 | B >> 8);
    } else if (format == TeskFormat_X14R6G6B6) {
        store32(color, (R >> 10) << 12 | (G >> 10) << 6 | B >> 10);
    }
}

// The textured span's common case: affine, nearest texel of level 0, no depth test. The same
// sample and store as the general loop, with the texel addressed and (for R5G6B5) decoded inline.
// depth is null when no depth is written; otherwise a drawn pixel stores attribute 0 there.
void nearestAffineRow(RasterContext& c, const TextureUnit& unit, uint32_t colorFormat, uint8_t* color,
                      int32_t colorBytes, uint8_t* depth, int32_t depthBytes, int32_t count, int32_t attributes)
{
    const TextureSlot& slot = unit.slot;
    // texturedSpan has already checked that level 0 isn't null, that the format has no palette and
    // that at least three attributes are stepped, which the coordinates in attributes 1 and 2
    // need.
    const uint8_t* level = slot.myLevels[0].as<const uint8_t>();
    const int32_t w = slot.myWidth > 0 ? slot.myWidth : 1, h = slot.myHeight > 0 ? slot.myHeight : 1;
    const int32_t bpp = unit.bytesPerTexel, wrap = unit.wrapMode;
    const uint32_t format = slot.myFormat;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t col = wrapTexel(c.myAttrSpan[1] >> 16, w, wrap);
        const int32_t row = wrapTexel(c.myAttrSpan[2] >> 16, h, wrap);
        // Rows are packed without padding, so the pitch is w texels. The 64-bit index keeps large
        // textures from overflowing.
        const uint8_t* texel = level + static_cast<int64_t>(bpp) * (col + static_cast<int64_t>(w) * row);
        Color sample{0, 0, 0, 0};
        if (format == TeskFormat_R5G6B5) {
            uint16_t v;
            std::memcpy(&v, texel, 2);
            // Multiplying by 257 widens a byte to 16 bits exactly: 255 becomes 65535 and 0 stays
            // 0.
            sample.alpha = 255 * 257;
            sample.red = static_cast<int32_t>(redOf565(v) * 257);
            sample.green = static_cast<int32_t>(greenOf565(v) * 257);
            sample.blue = static_cast<int32_t>(blueOf565(v) * 257);
        } else {
            fetchTexel(texel, format, sample, nullptr);
        }
        // The threshold is on the 16-bit scale; a nearly transparent texel leaves both colour and
        // depth alone.
        if (sample.alpha >= 15) {
            if (depth != nullptr) {
                storeDepth(depth, depthBytes, static_cast<uint32_t>(c.myAttrSpan[0]));
            }
            storeSample(color, colorFormat, sample);
        }
        // The pointers and attributes advance for skipped pixels too, so they stay on the same
        // column.
        color += colorBytes;
        if (depth != nullptr) {
            depth += depthBytes;
        }
        stepAttributes(c, attributes);
    }
}

}  // namespace

int32_t wrapTexel(int32_t x, int32_t w, int32_t wrap)
{
    // Mirror and the default use masks, so w must be a power of two there; clamp takes any size.
    // With w = 4, mirror sends x = 5 to 3 - 1 = 2, and the default sends -1 to 3.
    switch (wrap) {
    case TextureWrap_Clamp: return x < 0 ? 0 : (x > w - 1 ? w - 1 : x);
    case TextureWrap_Mirror: {
        const int32_t r = x & (w - 1);
        return (x & w) != 0 ? (w - 1) - r : r;
    }
    default: return x & (w - 1);
    }
}

const uint8_t* texelAddress(const Addr32* levels, int32_t bytesPerTexel, int32_t wrap, int32_t width, int32_t height,
                            int32_t s, int32_t t, int32_t level)
{
    // Negative levels become 0, but there is no upper check: the caller must pass a level whose
    // address exists, as sampleTexture does by limiting it to the highest level.
    const int32_t m = level < 0 ? 0 : level;
    const int32_t w = levelSize(width, m), h = levelSize(height, m);
    const int32_t col = wrapTexel(texelCoordinate(s, m), w, wrap);
    const int32_t row = wrapTexel(texelCoordinate(t, m), h, wrap);
    return levels[m].as<const uint8_t>() + static_cast<int64_t>(bytesPerTexel) * (col + static_cast<int64_t>(w) * row);
}

void texelQuad(const Addr32* levels, int32_t bytesPerTexel, int32_t wrap, int32_t width, int32_t height, int32_t s,
               int32_t t, int32_t level, Addr32 out[4])
{
    // sampleTexture passes coordinates already moved back by half a texel, so x0 and y0 are the
    // upper left of the four texels around the sample point. The addresses are 32-bit values,
    // ready to be kept in the context.
    const int32_t m = level < 0 ? 0 : level;
    const int32_t w = levelSize(width, m), h = levelSize(height, m);
    const int32_t x = texelCoordinate(s, m), y = texelCoordinate(t, m);
    const int32_t x0 = wrapTexel(x, w, wrap), y0 = wrapTexel(y, h, wrap);
    const int32_t x1 = neighbour(x, x0, w, wrap, s), y1 = neighbour(y, y0, h, wrap, t);
    const uint32_t base = levels[m].value();
    auto at = [&](int32_t cx, int32_t cy) {
        return Addr32::fromValue(base + static_cast<uint32_t>(bytesPerTexel * (cx + w * cy)));
    };
    out[0] = at(x0, y0);
    out[1] = at(x1, y0);
    out[2] = at(x1, y1);
    out[3] = at(x0, y1);
}

void fetchTexel(const uint8_t* address, uint32_t format, Color& out, const uint32_t* palette)
{
    // A palettised texel is one byte that indexes 32-bit entries. Without a palette, out is left
    // unchanged, so callers set it beforehand. Formats without alpha come out fully opaque.
    if (teskIsPalettised(format)) {
        if (palette == nullptr) {
            return;
        }
        const uint32_t entry = palette[*address];
        const bool withAlpha = format == TeskFormat_P16A8R8G8B8 || format == TeskFormat_P256A8R8G8B8;
        out.setBytes(withAlpha ? static_cast<int32_t>(entry >> 24) : 255, static_cast<int32_t>(entry >> 16),
                     static_cast<int32_t>(entry >> 8), static_cast<int32_t>(entry));
        return;
    }
    out.fromPixel(format, address);
}

void accumulateTexel(const uint8_t* address, int32_t weight, uint32_t format, Color& inOut, const uint32_t* palette)
{
    // Starts from zero so that a missing palette adds nothing. Weights are in 256ths, so the
    // weights of one sample should total no more than 256.
    Color texel{0, 0, 0, 0};
    fetchTexel(address, format, texel, palette);
    inOut.alpha += (weight * texel.alpha) >> 8;
    inOut.red += (weight * texel.red) >> 8;
    inOut.green += (weight * texel.green) >> 8;
    inOut.blue += (weight * texel.blue) >> 8;
}

void addTexel(const uint8_t* address, uint32_t format, Color& inOut, const uint32_t* palette)
{
    Color texel{0, 0, 0, 0};
    fetchTexel(address, format, texel, palette);
    inOut.alpha += texel.alpha;
    inOut.red += texel.red;
    inOut.green += texel.green;
    inOut.blue += texel.blue;
}

void sampleTexture(RasterContext& context, int32_t unitIndex, int32_t s, int32_t t, int32_t lod, Color& out)
{
    // An invalid unit leaves out unchanged, as does an unknown filter further down. texturedSpan
    // passes in a zero sample, so in both cases the pixel is skipped.
    if (unitIndex < 0 || unitIndex >= RasterContext_TextureUnits) {
        return;
    }
    const TextureUnit& u = context.myTextureUnits[unitIndex];
    const uint32_t* palette = u.slot.myPalette.as<const uint32_t>();
    int32_t filter = u.filterMode;
    // Auto filters smoothly from level 0 up to a level of detail of 1.0 and takes the nearest
    // texel of a smaller level beyond that.
    if (filter == TextureFilter_Auto) {
        filter = lod <= One ? TextureFilter_Bilinear : TextureFilter_NearestMip;
    }
    const int32_t top = highestLevel(u);
    // lod is 16.16: the whole part selects the level and the next eight bits blend towards the
    // following one. 0x28000 gives level 2, fraction 128 and rest 127. At the highest level next
    // equals level, so a blend reads the same level twice instead of going past the end.
    int32_t level = lod < 0 ? 0 : static_cast<int16_t>(lod >> 16);
    if (level < 0)
        level = 0;
    if (level > top)
        level = top;
    const int32_t next = level < top ? level + 1 : level;
    const int32_t fraction = (lod >> 8) & 0xFF;
    const int32_t rest = 255 - fraction;
    const Addr32* levels = u.slot.myLevels;
    const int32_t w = u.slot.myWidth, h = u.slot.myHeight, bpp = u.bytesPerTexel;
    const uint32_t format = u.slot.myFormat;
    Addr32* quad = context.myTexelAddresses;

    switch (filter) {
    case TextureFilter_Nearest:
        fetchTexel(texelAddress(levels, bpp, u.wrapMode, w, h, s, t, 0), format, out, palette);
        return;
    case TextureFilter_NearestMip:
        fetchTexel(texelAddress(levels, bpp, u.wrapMode, w, h, s, t, level), format, out, palette);
        return;
    case TextureFilter_NearestMipBlend:
        out = Color{0, 0, 0, 0};
        accumulateTexel(texelAddress(levels, bpp, u.wrapMode, w, h, s, t, level), rest, format, out, palette);
        accumulateTexel(texelAddress(levels, bpp, u.wrapMode, w, h, s, t, next), fraction, format, out, palette);
        return;
    case TextureFilter_Bilinear:
    case TextureFilter_BilinearMip:
    case TextureFilter_Trilinear:
    case TextureFilter_BilinearMipBlend: break;
    default: return;
    }

    // Moves the origin to a texel centre, by half a level 0 texel. At s = 1.5, sP is 0x10000, so
    // column 1 is read with fx = 0 and gets nearly all the weight.
    const int32_t sP = s - 0x8000, tP = t - 0x8000;
    out = Color{0, 0, 0, 0};
    int32_t fx = 0, fy = 0, weights[4];
    if (filter == TextureFilter_Bilinear || filter == TextureFilter_BilinearMip) {
        const int32_t m = filter == TextureFilter_Bilinear ? 0 : level;
        subTexel(sP, tP, m, fx, fy);
        weights[0] = ((255 - fx) * (255 - fy)) >> 8;
        weights[1] = (fx * (255 - fy)) >> 8;
        weights[2] = (fx * fy) >> 8;
        weights[3] = ((255 - fx) * fy) >> 8;
        bilinear(u, sP, tP, m, weights, quad, out, palette);
        return;
    }
    subTexel(sP, tP, level, fx, fy);
    trilinearWeights(rest, fx, fy, weights);
    // Reads just one level: the share of the next level is spread evenly over the same four
    // texels. With fraction 128 and fx = fy = 0, the weights 126, 0, 0, 0 become 158, 32, 32, 32.
    if (filter == TextureFilter_BilinearMipBlend) {
        for (int32_t& weight : weights) {
            weight += fraction >> 2;
        }
        bilinear(u, sP, tP, level, weights, quad, out, palette);
        return;
    }
    bilinear(u, sP, tP, level, weights, quad, out, palette);
    // The fractions are worked out again because the same coordinate falls elsewhere within the
    // larger texels of the next level. The result is added to the first level's sum in out.
    subTexel(sP, tP, next, fx, fy);
    trilinearWeights(fraction, fx, fy, weights);
    bilinear(u, sP, tP, next, weights, quad, out, palette);
}

void flatSpan(RasterContext* context, int32_t xLeft, int32_t xRight)
{
    RasterContext& c = *context;
    int32_t c0 = 0, c1 = 0;
    if (!spanStart(c, xLeft, xRight, c0, c1)) {
        return;
    }
    const SpanTarget target = spanTarget(c);
    const int32_t colorBytes = static_cast<int32_t>(target.colorFormat & 0x1F);
    uint8_t* color = c.myColorRow.offset(c0 * colorBytes).as<uint8_t>();
    uint8_t* depth = target.depthBytes != 0 ? c.myDepthRow.offset(c0 * target.depthBytes).as<uint8_t>() : nullptr;
    const uint32_t r = static_cast<uint32_t>(c.myColorR) & 0xFF;
    const uint32_t g = static_cast<uint32_t>(c.myColorG) & 0xFF;
    const uint32_t b = static_cast<uint32_t>(c.myColorB) & 0xFF;
    const int32_t count = c1 - c0;
    const int32_t attributes = c.mySpanAttrCount < 0 ? 0 : minInt(c.mySpanAttrCount, 20);

    // Without depth the colour is constant and no attribute is needed, so the pixel is packed once
    // and myAttrSpan stays at the first column. In R5G6B5, red 255, green 128 and blue 0 pack to
    // 0xFC00.
    if (depth == nullptr) {
        // The common 2D case: nothing but stores.
        if (target.colorFormat == TeskFormat_R5G6B5) {
            const uint16_t pixel = static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
            for (int32_t i = 0; i < count; ++i) {
                std::memcpy(color + 2 * i, &pixel, 2);
            }
        } else if (target.colorFormat == TeskFormat_X8R8G8B8) {
            const uint32_t pixel = 0xFF000000u | r << 16 | g << 8 | b;
            for (int32_t i = 0; i < count; ++i) {
                std::memcpy(color + 4 * i, &pixel, 4);
            }
        }
        return;
    }

    const bool test = depth != nullptr && c.myDepthTest != 0;
    const bool write = depth != nullptr && c.myDepthWrite != 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t z = static_cast<uint32_t>(c.myAttrSpan[0]);
        // Larger values are nearer: a pixel passes only if its z is strictly greater than the
        // stored one, compared as unsigned, so equal depth keeps the earlier pixel.
        if (!test || loadDepth(depth, target.depthBytes) < z) {
            if (write) {
                storeDepth(depth, target.depthBytes, z);
            }
            if (target.colorFormat == TeskFormat_R5G6B5) {
                store16(color, (r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
            } else if (target.colorFormat == TeskFormat_X8R8G8B8) {
                store32(color, 0xFF000000u | r << 16 | g << 8 | b);
            }
        }
        color += colorBytes;
        if (depth != nullptr) {
            depth += target.depthBytes;
        }
        stepAttributes(c, attributes);
    }
}

void texturedSpan(RasterContext* context, int32_t xLeft, int32_t xRight)
{
    RasterContext& c = *context;
    if (c.myTextureUnits[0].slot.myLevels[0].isNull()) {
        return;  // no texture (never bound, or its slot was freed): nothing to sample
    }
    int32_t c0 = 0, c1 = 0;
    if (!spanStart(c, xLeft, xRight, c0, c1)) {
        return;
    }
    const SpanTarget target = spanTarget(c);
    const int32_t colorBytes = static_cast<int32_t>(target.colorFormat & 0x1F);
    uint8_t* color = c.myColorRow.offset(c0 * colorBytes).as<uint8_t>();
    uint8_t* depth = target.depthBytes != 0 ? c.myDepthRow.offset(c0 * target.depthBytes).as<uint8_t>() : nullptr;
    const int32_t attributes = c.mySpanAttrCount < 0 ? 0 : minInt(c.mySpanAttrCount, 20);
    const int32_t d = c.mySpanPerspAttr;
    const bool perspective = c.myPerspective != 0;
    if (perspective) {
        for (int32_t i = 0; i < attributes; ++i) {
            if (i != d) {
                // Brings each term to the first drawn column; the loop then subtracts myPerspA
                // once per pixel. The perspective attribute's own entry is left out in both
                // places.
                c.myPerspD[i] = sub(c.myPerspC[i], mul(c0, c.myPerspA[i]));
            }
        }
    }
    const TextureUnit& unit = c.myTextureUnits[0];
    // The highest level as 16.16: four levels give 3.0. With one level the limit is 0, and a
    // negative limit also ends up at level 0 in sampleTexture.
    const int32_t lodLimit = mul(unit.slot.myLevelCount - 1, One);
    const int32_t affineLod = c.myPerspA[1] > c.myPerspA[2] ? c.myPerspA[1] : c.myPerspA[2];
    const bool test = depth != nullptr && c.myDepthTest != 0;
    const bool write = depth != nullptr && c.myDepthWrite != 0;

    // The nearest filter always reads level 0, so the shortcut needs no level of detail. A depth
    // test, perspective, a palette or fewer than three attributes sends the span to the general
    // loop.
    if (!perspective && !test && unit.filterMode == TextureFilter_Nearest && !teskIsPalettised(unit.slot.myFormat) &&
        attributes >= 3) {
        nearestAffineRow(c, unit, target.colorFormat, color, colorBytes, write ? depth : nullptr, target.depthBytes,
                         c1 - c0, attributes);
        return;
    }

    for (int32_t i = c0; i < c1; ++i) {
        // The depth test and store use attribute 0 as it is; the offset subtracted below affects
        // only the perspective division.
        const uint32_t z0 = static_cast<uint32_t>(c.myAttrSpan[0]);
        if (!test || loadDepth(depth, target.depthBytes) < z0) {
            int32_t s = c.myAttrSpan[1], t = c.myAttrSpan[2], lod = affineLod;
            if (perspective) {
                int32_t z = sub(c.myAttrSpan[0], c.myMapZOffset);
                // Depth at or below zero has no usable reciprocal, so the division uses 1 instead.
                if (c.myAttrSpan[0] <= 0) {
                    z = 1;
                }
                int64_t r = 0;
                int32_t shift = 0;
                perspectiveReciprocal(c, z, r, shift);
                // The products are formed in 64 bits because r and the attribute together can
                // exceed 32.
                s = static_cast<int32_t>((r * c.myAttrSpan[1]) >> shift);
                t = static_cast<int32_t>((r * c.myAttrSpan[2]) >> shift);
                // The square has twice the scale of r, and one shift brings it back. The ten extra
                // bits are then added to shift, with any excess over 30 taken from r2 instead: 24
                // becomes 34, so r2 loses 4 bits and shift is 30.
                int64_t r2 = (r * r) >> shift;
                shift += 10;
                if (shift > 30) {
                    r2 >>= shift - 30;
                    shift = 30;
                }
                // The largest magnitude of the four terms decides the level, so the direction in
                // which the texture shrinks most wins. The myPerspB terms stay fixed along the
                // span while the myPerspD terms change with each pixel.
                int32_t m = absValue(c.myPerspB[1]);
                const int32_t others[3] = {absValue(c.myPerspB[2]), absValue(c.myPerspD[1]), absValue(c.myPerspD[2])};
                for (int32_t o : others) {
                    m = o > m ? o : m;
                }
                lod = RasterContext::levelOfDetail(static_cast<int32_t>((m * r2) >> shift));
            }
            if (lod > lodLimit) {
                lod = lodLimit;
            }
            Color sample{0, 0, 0, 0};
            sampleTexture(c, 0, s, t, lod, sample);
            // Depth is written only together with colour, so a transparent texel doesn't hide what
            // is drawn behind it later.
            if (sample.alpha >= 15) {
                if (write) {
                    storeDepth(depth, target.depthBytes, z0);
                }
                storeSample(color, target.colorFormat, sample);
            }
        }
        color += colorBytes;
        if (depth != nullptr) {
            depth += target.depthBytes;
        }
        // Stepping is done even for pixels that failed the depth test or were transparent;
        // otherwise the following columns would be sampled at the wrong place.
        stepAttributes(c, attributes);
        if (perspective) {
            for (int32_t k = 0; k < attributes; ++k) {
                if (k != d) {
                    c.myPerspD[k] = sub(c.myPerspD[k], c.myPerspA[k]);
                }
            }
        }
    }
}
