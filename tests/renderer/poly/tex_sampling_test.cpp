// Textured spans and the sampler on a texture whose texels encode their own coordinates (red = x,
// green = y, blue = level), so each pixel tells exactly which texel it sampled.
#include "tests/renderer/poly/poly_fixture.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kSide = 16;

class TexTest : public PolyTest {
protected:
    void SetUp() override
    {
        PolyTest::SetUp();
        useTarget(64, 64, TeskFormat_X8R8G8B8);
        TextureStore* store = myContext->textures();
        ASSERT_NE(store, nullptr);
        mySlot = store->add(kSide, kSide, TeskFormat_A8R8G8B8, 0);
        ASSERT_GE(mySlot, 0);
        store->buildMipChain(mySlot);
        ASSERT_EQ(store->slotLayout(mySlot), TextureLayout_MipChain);
        for (int32_t level = 0; level < store->slotLevelCount(mySlot); ++level) {
            uint8_t* data = store->slotLevel(mySlot, level).as<uint8_t>();
            const int32_t side = kSide >> level;
            for (int32_t y = 0; y < side; ++y) {
                for (int32_t x = 0; x < side; ++x) {
                    const uint8_t argb[4] = {255, static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                                             static_cast<uint8_t>(level)};
                    encodeTexel(data + 4 * (x + side * y), TeskFormat_A8R8G8B8, argb);
                }
            }
        }
        myContext->bindTexture(0, mySlot);
        myContext->myTextureUnits[0].filterMode = TextureFilter_Nearest;
        myContext->myTextureUnits[0].wrapMode = TextureWrap_Repeat;
        myContext->setNativeSpan(texturedSpan);
        myContext->myRasterKind = 4;
        myContext->mySpanAttrCount = 3;
        myContext->mySpanPerspAttr = -1;
        myContext->myPerspective = 0;
    }

    // Texel (x, y, level) a sample came from, read back from its channels.
    struct Texel {
        int32_t x, y, level;
    };
    static Texel texelOf(const Color& c) { return {c.red >> 8, c.green >> 8, c.blue >> 8}; }
    Texel sample(int32_t s, int32_t t, int32_t lod)
    {
        Color c{0, 0, 0, 0};
        sampleTexture(*myContext, 0, s, t, lod, c);
        return texelOf(c);
    }
    // The texel addresses of the last bilinear sample as (x, y) on the given level.
    std::vector<std::pair<int32_t, int32_t>> quad(int32_t level)
    {
        const TextureStore* store = myContext->textures();
        const uint32_t base = store->slotLevel(mySlot, level).value();
        const int32_t side = kSide >> level;
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const Addr32& a : myContext->myTexelAddresses) {
            const int32_t i = static_cast<int32_t>((a.value() - base) / 4);
            out.emplace_back(i % side, i / side);
        }
        return out;
    }

    // A row span over a depth target: texture row 0 of four white texels, the first with alpha
    // byte 0 and the others with opaqueAlpha, nearest and clamped; s steps one texel per column,
    // t stays 0, attribute 0 (depth) is depthValue. Returns the depth plane.
    uint32_t* setUpDepthRow(int32_t width, uint32_t targetFormat, uint8_t opaqueAlpha, int32_t depthValue)
    {
        useTarget(width, 4, targetFormat, RasterTargetFlag_HasDepth);
        TextureStore* store = myContext->textures();
        const int32_t slot = store->add(4, 4, TeskFormat_A8R8G8B8, 0);
        for (int32_t x = 0; x < 4; ++x) {
            const uint8_t argb[4] = {static_cast<uint8_t>(x == 0 ? 0 : opaqueAlpha), 255, 255, 255};
            encodeTexel(store->slotLevel(slot, 0).as<uint8_t>() + 4 * x, TeskFormat_A8R8G8B8, argb);
        }
        myContext->bindTexture(0, slot);
        myContext->myTextureUnits[0].filterMode = TextureFilter_Nearest;
        myContext->myTextureUnits[0].wrapMode = TextureWrap_Clamp;
        myContext->myColorRow = myContext->myColorBase;
        myContext->myDepthRow = myContext->myDepthBase;
        for (int32_t i = 0; i < 3; ++i) {
            myContext->myAttrDx[i] = 0;
            myContext->myAttrRow[i] = 0;
        }
        myContext->myAttrRow[0] = depthValue;
        myContext->myAttrDx[1] = kOne;  // s = column
        myContext->myPerspA[1] = myContext->myPerspA[2] = -kOne;
        return static_cast<uint32_t*>(myTarget->planeAt(TargetPlane_Depth).data);
    }

    int32_t mySlot = -1;
};

TEST_F(TexTest, WrapModes)
{
    struct Case {
        int32_t wrap, x, expected;
    };
    const Case cases[] = {{TextureWrap_Repeat, 9, 1}, {TextureWrap_Repeat, -1, 7}, {0, 9, 1},
                          {TextureWrap_Mirror, 9, 6}, {TextureWrap_Mirror, 8, 7},  {TextureWrap_Mirror, 3, 3},
                          {TextureWrap_Clamp, 9, 7},  {TextureWrap_Clamp, -1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(wrapTexel(c.x, 8, c.wrap), c.expected) << c.wrap << " " << c.x;
    }
}

TEST_F(TexTest, NearestFiltersPickTheirLevel)
{
    TextureUnit& u = myContext->myTextureUnits[0];
    u.filterMode = TextureFilter_Nearest;
    Texel t = sample(5 * kOne + 0x8000, 3 * kOne, 2 * kOne);
    EXPECT_EQ(t.x, 5);
    EXPECT_EQ(t.y, 3);
    EXPECT_EQ(t.level, 0);
    u.filterMode = TextureFilter_NearestMip;
    t = sample(5 * kOne, 3 * kOne, 2 * kOne + 0x4000);
    EXPECT_EQ(t.x, 1);
    EXPECT_EQ(t.y, 0);
    EXPECT_EQ(t.level, 2);
    // Wrapping applies on the level: s = 18 texels of level 0 is column 0 of level 3 (2 wide).
    t = sample(18 * kOne, 0, 3 * kOne);
    EXPECT_EQ(t.x, 0);
    EXPECT_EQ(t.level, 3);
}

TEST_F(TexTest, AutoFilterSwitchesAboveOneLevel)
{
    myContext->myTextureUnits[0].filterMode = TextureFilter_Auto;
    sample(6 * kOne, 6 * kOne, kOne);  // bilinear on level 0: a quad of level-0 texels
    const auto q = quad(0);
    EXPECT_EQ(q[0], std::make_pair(5, 5));
    EXPECT_EQ(q[2], std::make_pair(6, 6));
    const Texel t = sample(6 * kOne, 6 * kOne, kOne + 1);
    EXPECT_EQ(t.level, 1);
    EXPECT_EQ(t.x, 3);
}

TEST_F(TexTest, NearestMipBlendOnTheLastLevelBlendsItWithItself)
{
    myContext->myTextureUnits[0].filterMode = TextureFilter_NearestMipBlend;
    const int32_t last = myContext->textures()->slotLevelCount(mySlot) - 1;
    Color c{0, 0, 0, 0};
    sampleTexture(*myContext, 0, 0, 0, last * kOne + 0x8000, c);
    // Weights G + F = 255 of the same texel: blue = level * 257 * 255 / 256, twice truncated.
    const int32_t channel = last * 257;
    EXPECT_EQ(c.blue, ((127 * channel) >> 8) + ((128 * channel) >> 8));
}

TEST_F(TexTest, BilinearQuadsByWrapMode)
{
    TextureUnit& u = myContext->myTextureUnits[0];
    u.filterMode = TextureFilter_Bilinear;
    struct Case {
        int32_t wrap;
        int32_t s, t;  // 16.16 texels
        std::pair<int32_t, int32_t> first, third;
    };
    const Case cases[] = {
        {TextureWrap_Repeat, 3 * kOne, 4 * kOne, {2, 3}, {3, 4}},
        {TextureWrap_Repeat, 16 * kOne, 16 * kOne, {15, 15}, {0, 0}},   // wraps to column 0
        {TextureWrap_Clamp, 16 * kOne, 16 * kOne, {15, 15}, {15, 15}},  // stays on the edge
        {TextureWrap_Clamp, 0, 0, {0, 0}, {0, 0}},                      // s' negative
        {TextureWrap_Mirror, 17 * kOne, 1 * kOne, {15, 0}, {14, 1}},    // mirrored: steps left
        {TextureWrap_Mirror, 3 * kOne, 3 * kOne, {2, 2}, {3, 3}},
    };
    for (const Case& c : cases) {
        u.wrapMode = c.wrap;
        sample(c.s, c.t, 0);
        const auto q = quad(0);
        EXPECT_EQ(q[0], c.first) << c.wrap << " " << c.s;
        EXPECT_EQ(q[2], c.third) << c.wrap << " " << c.s;
        EXPECT_EQ(q[1], std::make_pair(c.third.first, c.first.second));
        EXPECT_EQ(q[3], std::make_pair(c.first.first, c.third.second));
    }
}

TEST_F(TexTest, BilinearWeightsAtTheCentreOfFourTexels)
{
    TextureUnit& u = myContext->myTextureUnits[0];
    for (int32_t filter :
         {TextureFilter_Bilinear, TextureFilter_BilinearMip, TextureFilter_Trilinear, TextureFilter_BilinearMipBlend}) {
        u.filterMode = filter;
        // Halfway between columns 4 and 5 of level 0, on row 2's centre.
        Color c{0, 0, 0, 0};
        sampleTexture(*myContext, 0, 5 * kOne, 2 * kOne + 0x8000, 0, c);
        // Level 0, fx = 128, fy = 0: 4 and 5 weighted 127 : 128 (of 256).
        const int32_t expected4 = (4 * 257 * (((255 - 128) * 255) >> 8)) >> 8;
        const int32_t expected5 = (5 * 257 * ((128 * 255) >> 8)) >> 8;
        if (filter == TextureFilter_Bilinear || filter == TextureFilter_BilinearMip) {
            EXPECT_EQ(c.red, expected4 + expected5) << filter;
        } else {
            EXPECT_NEAR(c.red, expected4 + expected5, 40) << filter;
        }
    }
}

TEST_F(TexTest, QuarterTurnsArePurePermutations)
{
    for (int32_t turn = 0; turn < 4; ++turn) {
        std::memset(myTarget->colorRow(0), 0, 64 * 64 * 4);
        Affine2D& m = myContext->myMatrices2D.top();
        const int32_t cs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};  // cos, sin
        const int32_t cosine = cs[turn][0], sine = cs[turn][1];
        m.m00 = cosine * kOne;
        m.m01 = -sine * kOne;
        m.m10 = sine * kOne;
        m.m11 = cosine * kOne;
        m.tx = 30 * kOne;
        m.ty = 27 * kOne;
        const int32_t s[4] = {0, 0, kSide * kOne, kSide * kOne};
        const int32_t t[4] = {0, kSide * kOne, kSide * kOne, 0};
        myContext->myVertexCount = 0;
        drawImageQuad(*myContext, kSide * kOne, kSide * kOne, s, t, 0);
        int32_t drawn = 0;
        for (int32_t y = 0; y < 64; ++y) {
            for (int32_t x = 0; x < 64; ++x) {
                // Inverse rotation of the pixel centre into texture space.
                const double px = x + 0.5 - 30, py = y + 0.5 - 27;
                const double qx = cosine * px + sine * py, qy = -sine * px + cosine * py;
                const bool inside = qx > 0 && qx < kSide && qy > 0 && qy < kSide;
                const uint32_t p = pixel32(x, y);
                if (!inside) {
                    EXPECT_EQ(p, 0u) << turn << " " << x << "," << y;
                    continue;
                }
                ++drawn;
                EXPECT_EQ(p,
                          (static_cast<uint32_t>(std::floor(qx)) << 16) | (static_cast<uint32_t>(std::floor(qy)) << 8))
                    << turn << " " << x << "," << y;
            }
        }
        EXPECT_EQ(drawn, kSide * kSide);
    }
}

TEST_F(TexTest, TexturedSpanSkipsTransparentTexelsAndWritesDepthOnlyWhenDrawn)
{
    uint32_t* depth = setUpDepthRow(32, TeskFormat_R5G6B5, 1, 6);
    depth[2] = 5;
    depth[3] = 6;
    texturedSpan(myContext, 0, 4 * kOne);
    EXPECT_EQ(pixel16(0, 0), 0);  // alpha byte 0: not drawn, depth untouched
    EXPECT_EQ(depth[0], 0u);
    EXPECT_EQ(pixel16(1, 0), 0xFFFF);  // alpha byte 1 (257) is drawn
    EXPECT_EQ(depth[1], 6u);
    EXPECT_EQ(pixel16(2, 0), 0xFFFF);  // stored 5 < 6 passes
    EXPECT_EQ(pixel16(3, 0), 0);       // stored 6 does not
    EXPECT_EQ(depth[3], 6u);
}

// The nearest affine row without a depth test still stores depth when writes are on.
TEST_F(TexTest, TexturedSpanWritesDepthWithTheTestOff)
{
    uint32_t* depth = setUpDepthRow(8, TeskFormat_X8R8G8B8, 255, 9);
    myContext->myDepthTest = 0;
    myContext->myDepthWrite = 1;
    for (int32_t i = 0; i < 4; ++i) {
        depth[i] = 100;
    }
    texturedSpan(myContext, 0, 4 * kOne);
    EXPECT_EQ(depth[0], 100u);  // transparent texel: neither colour nor depth
    for (int32_t i = 1; i < 4; ++i) {
        EXPECT_EQ(depth[i], 9u) << i;
        EXPECT_EQ(pixel32(i, 0) & 0xFFFFFFu, 0xFFFFFFu) << i;
    }
}

// Every store operation that releases a slot's buffer leaves no unit holding its address: the
// native span then draws nothing instead of reading released memory.
TEST_F(TexTest, ReleasingABoundSlotsBufferUnbindsItsUnits)
{
    struct Case {
        const char* name;
        void (*release)(TextureStore& store, int32_t slot);
    };
    const Case cases[] = {
        {"free", [](TextureStore& store, int32_t slot) { store.freeSlot(slot); }},
        {"resize", [](TextureStore& store, int32_t slot) { store.resize(slot, 4, 4); }},
        {"new chain", [](TextureStore& store, int32_t slot) { store.buildMipChain(slot); }},
        {"double pitch", [](TextureStore& store, int32_t slot) { store.markDoublePitch(slot); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setUpDepthRow(8, TeskFormat_X8R8G8B8, 255, 9);
        myContext->myDepthTest = 0;
        TextureStore& store = *myContext->textures();
        const int32_t slot = myContext->myTextureUnits[0].boundSlot;
        myContext->bindTexture(1, mySlot);  // another slot's unit stays as it is
        texturedSpan(myContext, 0, 4 * kOne);
        ASSERT_EQ(pixel32(1, 0) & 0xFFFFFFu, 0xFFFFFFu);

        std::memset(myTarget->colorRow(0), 0, 4 * 4);
        c.release(store, slot);
        EXPECT_EQ(myContext->findTextureUnit(slot), -1);
        EXPECT_TRUE(myContext->myTextureUnits[0].slot.myLevels[0].isNull());
        EXPECT_EQ(myContext->myTextureUnits[1].boundSlot, mySlot);
        texturedSpan(myContext, 0, 4 * kOne);
        for (int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(pixel32(x, 0), 0u) << x;
        }
        store.freeSlot(slot);
    }
}

}  // namespace
