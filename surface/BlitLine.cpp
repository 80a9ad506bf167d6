// Lines: Bresenham's integer walk from the start pixel toward (dx, dy), the end pixel excluded.
#include "surface/Blitters.h"

#include "surface/PixelAccess.h"
#include "surface/PixelChannels.h"

namespace {

// The fields hold byte values, 0 to 255, in 32 bits, which leaves room for the blend's sums: s * a
// + d * (255 - a) is at most 65,025.
struct LineColor {
    uint32_t r, g, b, a;
};

// The colour handed over, converted once into an A8R8G8B8 word that starts as 0.
LineColor lineColor(TeskFormat format, const void* color)
{
    // If the conversion below writes nothing, alpha stays 0, so the alpha-test and blend routines
    // draw nothing.
    uint32_t argb = 0;
    if (format == TeskFormat_A8R8G8B8) {
        argb = loadU32(color);  // what the conversion gives, without its calls
    } else {
        convertPixelToFormat(format, color, TeskFormat_A8R8G8B8, &argb);
    }
    // The A8R8G8B8 extractors' bytes, inline.
    return {redOf8888(argb), greenOf8888(argb), blueOf8888(argb), alphaOf8888(argb)};
}

// plot(pixel address) for each of the max(|dx|, |dy|) pixels of the walk (one when both are 0).
template <int Bytes, class Plot>
void walkLine(const LineParams& p, Plot plot)
{
    // Copies, because lineSetup overwrites both extents with their absolute values and the record
    // is const.
    int32_t dx = p.dx;
    int32_t dy = p.dy;
    int32_t endX, stepX, endY, stepY, twoDx, twoDy;
    lineSetup(dx, dy, &endX, &stepX, &endY, &stepY, &twoDx, &twoDy);
    uint8_t* const origin = static_cast<uint8_t*>(p.dst);
    const intptr_t pitch = p.dstPitch;
    // x and y are signed offsets from the start pixel, not surface coordinates, so they go
    // negative when the line runs left or up.
    int32_t x = 0;
    int32_t y = 0;
    // The longer axis advances on every step and err decides when the other one follows. For (5,
    // 2) err starts at 4 - 5 = -1 and the pixels are (0,0), (1,0), (2,1), (3,1), (4,2). Equal
    // extents come here and step both axes every time.
    if (dx >= dy) {
        int32_t err = twoDy - dx;
        for (;;) {
            // Plotting before the end test is what gives a line of zero extent its one pixel.
            plot(origin + static_cast<intptr_t>(x) * Bytes + y * pitch);
            if (x == endX) {
                break;
            }
            if (err >= 0) {
                err -= twoDx;
                y += stepY;
            }
            x += stepX;
            err += twoDy;
        }
    } else {
        // The same walk with the axes exchanged. For (-1, 3) err starts at 2 - 3 = -1 and the
        // pixels are (0,0), (0,1), (-1,2).
        int32_t err = twoDx - dy;
        for (;;) {
            plot(origin + static_cast<intptr_t>(x) * Bytes + y * pitch);
            if (y == endY) {
                break;
            }
            if (err >= 0) {
                err -= twoDy;
                x += stepX;
            }
            y += stepY;
            err += twoDx;
        }
    }
}

inline const LineParams& record(void* params) { return *static_cast<const LineParams*>(params); }

// The pixel size, packing and alpha test are template arguments, so every format gets a function
// of its own and the loops make no choice at run time.
template <int Bytes, uint32_t (*Pack)(uint32_t, uint32_t, uint32_t), bool AlphaTest>
void drawSolid(void* params)
{
    const LineParams& p = record(params);
    const LineColor c = lineColor(p.colorFormat, p.color);
    // The line has one colour, so a single test settles it for all its pixels.
    if (AlphaTest && c.a == 0) {
        return;
    }
    const uint32_t packed = Pack(c.r, c.g, c.b);
    // An extent of (0, 0) must go to the walk: the run below would write no pixel, the walk writes
    // one.
    if (p.dy == 0 && p.dx != 0) {
        // A row: the walk's |dx| pixels (from the start toward dx, the end excluded) in one run
        // from its leftmost pixel, a loop the compiler vectorises.
        const int32_t n = p.dx > 0 ? p.dx : -p.dx;
        // For dx = -4 the pixels lie at 0, -1, -2 and -3, so the run starts at dx + 1 = -3, which
        // is 12 bytes back with 4-byte pixels.
        uint8_t* d = static_cast<uint8_t*>(p.dst) + (p.dx > 0 ? 0 : static_cast<intptr_t>(p.dx + 1) * Bytes);
        for (int32_t i = 0; i < n; ++i) {
            if (Bytes == 2) {
                storeU16(d + 2 * i, static_cast<uint16_t>(packed));
            } else {
                storeU32(d + 4 * i, packed);
            }
        }
        return;
    }
    walkLine<Bytes>(p, [packed](uint8_t* d) {
        if (Bytes == 2) {
            storeU16(d, static_cast<uint16_t>(packed));
        } else {
            storeU32(d, packed);
        }
    });
}

// drawSolid's Pack argument needs exactly this signature, with a 32-bit result.
inline uint32_t pack565Word(uint32_t r, uint32_t g, uint32_t b) { return pack565(r, g, b); }

}  // namespace

void lineSetup(int32_t& dx, int32_t& dy, int32_t* endX, int32_t* stepX, int32_t* endY, int32_t* stepY,
               int32_t* doubleDx, int32_t* doubleDy)
{
    auto axis = [](int32_t& e, int32_t* end, int32_t* step) {
        if (e > 0) {
            *end = e - 1;
            *step = 1;
        } else if (e < 0) {
            *end = e + 1;
            *step = -1;
            // The sign is dropped last, since the end and the step are derived from it. An extent
            // of -4 gives end -3, step -1 and extent 4.
            e = -e;
        } else {
            *end = 0;
            *step = 0;
        }
    };
    axis(dx, endX, stepX);
    axis(dy, endY, stepY);
    *doubleDx = 2 * dx;
    *doubleDy = 2 * dy;
}

void drawLineR5G6B5(void* params) { drawSolid<2, pack565Word, false>(params); }
void drawLineR5G6B5AlphaTest(void* params) { drawSolid<2, pack565Word, true>(params); }
void drawLineX14R6G6B6(void* params) { drawSolid<4, packX14, false>(params); }
void drawLineX14R6G6B6AlphaTest(void* params) { drawSolid<4, packX14, true>(params); }
void drawLineX8R8G8B8(void* params) { drawSolid<4, packX8, false>(params); }
void drawLineX8R8G8B8AlphaTest(void* params) { drawSolid<4, packX8, true>(params); }

void drawLineR5G6B5Blend(void* params)
{
    const LineParams& p = record(params);
    const LineColor c = lineColor(p.colorFormat, p.color);
    // This return is more than a shortcut: blending at alpha 0 would still darken the pixel, as
    // 200 * 255 >> 8 is 199.
    if (c.a == 0) {
        return;
    }
    // Each pixel is read, widened, blended and packed again. With colour 200, alpha 128 and a
    // stored 100, a channel becomes (25600 + 12700) >> 8 = 149.
    walkLine<2>(p, [c](uint8_t* d) {
        const uint32_t v = loadU16(d);
        storeU16(d, pack565(blendChannel(c.r, redOf565(v), c.a), blendChannel(c.g, greenOf565(v), c.a),
                            blendChannel(c.b, blueOf565(v), c.a)));
    });
}

void drawLineX14R6G6B6Blend(void* params)
{
    const LineParams& p = record(params);
    const LineColor c = lineColor(p.colorFormat, p.color);
    if (c.a == 0) {
        return;
    }
    walkLine<4>(p, [c](uint8_t* d) {
        const uint32_t v = loadU32(d);
        storeU32(d, packX14(blendChannel(c.r, redOfX14(v), c.a), blendChannel(c.g, greenOfX14(v), c.a),
                            blendChannel(c.b, blueOfX14(v), c.a)));
    });
}

void drawLineX8R8G8B8Blend(void* params)
{
    const LineParams& p = record(params);
    const LineColor c = lineColor(p.colorFormat, p.color);
    // As in the other blends, alpha 0 has to leave before the walk to keep the pixels unchanged.
    if (c.a == 0) {
        return;
    }
    walkLine<4>(p, [c](uint8_t* d) {
        const uint32_t v = loadU32(d);
        storeU32(d, packX8(blendChannel(c.r, redOf8888(v), c.a), blendChannel(c.g, greenOf8888(v), c.a),
                           blendChannel(c.b, blueOf8888(v), c.a)));
    });
}
