// Textured quads turned and scaled against pixman's nearest-filter transform of the same R5G6B5
// image. Each texel holds a distinct value, so a pixel names the texel it took. Pixels whose centre
// maps within a small distance of a texel boundary or of the quad's outline are left out: there
// the renderer's 16.16 plane values and pixman's transform may round to different sides.
#include "tests/renderer/poly/poly_fixture.h"

#include <pixman.h>

#include <cmath>
#include <cstring>

namespace {

// Fills a texture slot with per-texel values, draws it turned and scaled about the target centre
// through a forward matrix, and checks the pixels that land. The first test builds a pixman
// reference from the inverse matrix and also maps each pixel centre back in doubles, so three
// independent results must agree. The second compares two filter modes of the renderer with each
// other. Both rely on SetUp having bound the texture and on each draw clearing the target first.
constexpr int32_t kW = 40, kH = 56, kTarget = 128;

// A distinct R5G6B5 value per texel with green below 32, a range the 6-bit widening and the
// span's 16-bit store carry through unchanged.
uint16_t texelValue(int32_t x, int32_t y)
{
    // Blue and the low green bit hold x, the other green bits and red hold y. Texel (37, 21) gives
    // blue 5, green 1 | 10 = 11, red 1, hence 2405.
    const int32_t blue = x & 31, green = (x >> 5) | (y & 15) << 1, red = y >> 4;
    return static_cast<uint16_t>(red << 11 | green << 5 | blue);
}

class TexPixmanTest : public PolyTest {
protected:
    void SetUp() override
    {
        PolyTest::SetUp();
        useTarget(kTarget, kTarget, TeskFormat_R5G6B5);
        TextureStore* store = myContext->textures();
        mySlot = store->add(kW, kH, TeskFormat_R5G6B5, 0);
        // A fatal failure here leaves SetUp and skips the test body, so a negative slot is never
        // used for the texel pointer below.
        ASSERT_GE(mySlot, 0);
        auto* texels = store->slotLevel(mySlot, 0).as<uint16_t>();
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                texels[y * kW + x] = texelValue(x, y);
        myContext->bindTexture(0, mySlot);
        myContext->myTextureUnits[0].wrapMode = TextureWrap_Clamp;
        myContext->setNativeSpan(texturedSpan);
        myContext->myRasterKind = 4;
        myContext->mySpanAttrCount = 3;
    }

    // Draws the image turned by angle (radians) and scaled about its centre into the target centre.
    void drawTurned(double angle, double scale, int32_t filter)
    {
        std::memset(myTarget->colorRow(0), 0, kTarget * kTarget * 2);
        myContext->myTextureUnits[0].filterMode = filter;
        const double c = std::cos(angle) * scale, s = std::sin(angle) * scale;
        Affine2D& m = myContext->myMatrices2D.top();
        m.m00 = static_cast<int32_t>(std::lround(c * kOne));
        m.m01 = static_cast<int32_t>(std::lround(-s * kOne));
        m.m10 = static_cast<int32_t>(std::lround(s * kOne));
        m.m11 = static_cast<int32_t>(std::lround(c * kOne));
        const double C = kTarget / 2.0;
        // The translation puts the quad's centre on (64, 64). At 30 degrees and scale 1, tx is 64
        // - (17.32 - 14) = 60.68 before conversion to fixed point.
        m.tx = static_cast<int32_t>(std::lround((C - (c * kW / 2 - s * kH / 2)) * kOne));
        m.ty = static_cast<int32_t>(std::lround((C - (s * kW / 2 + c * kH / 2)) * kOne));
        const int32_t st[4] = {0, 0, kW * kOne, kW * kOne}, tt[4] = {0, kH * kOne, kH * kOne, 0};
        myContext->myVertexCount = 0;
        drawImageQuad(*myContext, kW * kOne, kH * kOne, st, tt, 0);
    }

    // A pixman transform maps destination to source, so this is the inverse of drawTurned's
    // matrix: divided by the scale, with the sign of s swapped.
    std::vector<uint16_t> pixmanTurned(double angle, double scale)
    {
        std::vector<uint16_t> source(kW * kH), destination(kTarget * kTarget, 0);
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                source[y * kW + x] = texelValue(x, y);
        // Pixman needs strides that are multiples of four bytes; 40 texels give 80. The image
        // borrows the vector's memory, which must outlive it.
        pixman_image_t* src =
            pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH, reinterpret_cast<uint32_t*>(source.data()), kW * 2);
        pixman_image_t* dst = pixman_image_create_bits(PIXMAN_r5g6b5, kTarget, kTarget,
                                                       reinterpret_cast<uint32_t*>(destination.data()), kTarget * 2);
        const double c = std::cos(angle) / scale, s = std::sin(angle) / scale, C = kTarget / 2.0;
        pixman_transform_t t;
        pixman_transform_init_identity(&t);
        t.matrix[0][0] = pixman_double_to_fixed(c);
        t.matrix[0][1] = pixman_double_to_fixed(s);
        // Chosen so that destination (64, 64) maps to source (20, 28), the image's centre.
        t.matrix[0][2] = pixman_double_to_fixed(kW / 2.0 - (c * C + s * C));
        t.matrix[1][0] = pixman_double_to_fixed(-s);
        t.matrix[1][1] = pixman_double_to_fixed(c);
        t.matrix[1][2] = pixman_double_to_fixed(kH / 2.0 - (-s * C + c * C));
        pixman_image_set_transform(src, &t);
        pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kTarget, kTarget);
        pixman_image_unref(src);
        pixman_image_unref(dst);
        return destination;
    }

    int32_t mySlot = -1;
};

struct Turn {
    double degrees, scale;
};

TEST_F(TexPixmanTest, TurnedAndScaledQuadsTakeTheTexelsPixmanTakes)
{
    // The image's diagonal is about 68.8, so even at scale 1.7 it spans 117 pixels and stays
    // inside the target at any angle.
    const Turn turns[] = {{30, 1.0}, {45, 1.0}, {200, 1.0}, {30, 1.7}, {-70, 0.6}, {12, 1.3}};
    for (const Turn& turn : turns) {
        const double angle = turn.degrees * 3.14159265358979323846 / 180.0;
        drawTurned(angle, turn.scale, TextureFilter_Nearest);
        const std::vector<uint16_t> reference = pixmanTurned(angle, turn.scale);
        const double c = std::cos(angle) / turn.scale, s = std::sin(angle) / turn.scale;
        // In texels, and wider when shrinking, where one pixel step crosses more texels: 0.03 at
        // scale 1 and above, about 0.043 at 0.6.
        const double margin = 0.02 / std::min(turn.scale, 1.0) + 0.01;
        int32_t compared = 0;
        for (int32_t y = 0; y < kTarget; ++y) {
            for (int32_t x = 0; x < kTarget; ++x) {
                const double px = x + 0.5 - kTarget / 2.0, py = y + 0.5 - kTarget / 2.0;
                // At 30 degrees and scale 1, pixel (64, 64) maps to (20.68, 28.18): texel (20,
                // 28), clear of the margins.
                const double qx = c * px + s * py + kW / 2.0, qy = -s * px + c * py + kH / 2.0;
                const double fx = qx - std::floor(qx), fy = qy - std::floor(qy);
                // One and a half target pixels expressed in texels, 2.5 at scale 0.6.
                const double edge = 1.5 / turn.scale;
                if (fx < margin || fx > 1 - margin || fy < margin || fy > 1 - margin)
                    continue;
                if (qx < edge || qx > kW - edge || qy < edge || qy > kH - edge) {
                    continue;
                }
                ++compared;
                // The casts truncate, which equals floor here because the edge test has left only
                // positive coordinates.
                const uint16_t expected = texelValue(static_cast<int32_t>(qx), static_cast<int32_t>(qy));
                // Pixman is checked first, so a failure here points at the mapping or the
                // reference rather than the renderer.
                ASSERT_EQ(reference[y * kTarget + x], expected) << turn.degrees << " " << x << "," << y;
                ASSERT_EQ(pixel16(x, y), expected) << turn.degrees << " " << x << "," << y;
            }
        }
        // Keeps the exclusions from emptying the test. The smallest case, scale 0.6, leaves
        // roughly 35 * 51 * 0.36 * 0.83, about 536 pixels.
        EXPECT_GT(compared, 500) << turn.degrees;
    }
}

// Compares every byte with no margin, since both draws share the same geometry and should round
// alike.
TEST_F(TexPixmanTest, InlineNearestPathMatchesTheSampler)
{
    // Filter 1 on a plain slot samples level 0 through the sampler; filter 0 takes the inline path.
    for (double degrees : {30.0, 123.0}) {
        const double angle = degrees * 3.14159265358979323846 / 180.0;
        drawTurned(angle, 1.4, TextureFilter_Nearest);
        // Copied because the next draw clears and overwrites the same target.
        const std::vector<uint8_t> inlinePath(myTarget->colorBlock(),
                                              myTarget->colorBlock() + myTarget->colorBlockBytes());
        drawTurned(angle, 1.4, TextureFilter_NearestMip);
        const std::vector<uint8_t> sampler(myTarget->colorBlock(),
                                           myTarget->colorBlock() + myTarget->colorBlockBytes());
        EXPECT_TRUE(inlinePath == sampler) << degrees;
    }
}

}  // namespace
