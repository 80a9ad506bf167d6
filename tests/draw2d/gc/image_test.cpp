// Image handles: placement by anchors and transforms, regions and sub-images, and the one use of
// its resource that each handle holds (counted by the resource manager over a written archive).
#include "tests/draw2d/gc/gc_fixture.h"

#include "core/resources/ResourceTypes.h"
#include "draw2d/Graphics.h"
#include "draw2d/Image.h"
#include "tests/support/WrittenArchive.h"

#include <cstdint>

namespace {

constexpr uint16_t kBackground = 0x0000;
// The low part, 0x10, is the number the surface is written under in SetUp; the sprite's 0x11 works
// the same way.
constexpr uint32_t kStrip = 0x03000010u;   // a 64 x 8 image
constexpr uint32_t kSprite = 0x03000011u;  // a 20 x 10 image
// SetUp writes no surface under this id, so a handle to it finds nothing.
constexpr uint32_t kMissing = 0x03000099u;

// Runs from 0x100 to 0x2FF without repeats over 64 x 8, and so stays clear of the background value
// 0.
uint32_t stripValue(int32_t x, int32_t y) { return static_cast<uint32_t>(0x0100 + x + 64 * y); }

class ImageTest : public GcTest {
protected:
    void SetUp() override
    {
        GcTest::SetUp();
        ArchiveWriter writer;
        WrittenArchive::addSurface(writer, 0x10, 64, 8);
        WrittenArchive::addSurface(writer, 0x11, 20, 10);
        ASSERT_TRUE(myData.open(myRoot, writer));
        myGc->beginFrame();
    }
    void TearDown() override
    {
        // The frame is ended before the archive goes, and the payload hooks are removed after it
        // is closed.
        myGc->endFrame();
        myData.close(myRoot);
        setResourcePayloadHooks(nullptr);
        GcTest::TearDown();
    }
    int32_t uses(uint32_t id) { return myData.uses(id); }
    void clear()
    {
        fillSurface(*myTarget, [](int32_t, int32_t) { return kBackground; });
    }

    WrittenArchive myData;
    Graphics myG{0, 0, 64, 48, 0};
};

// The anchor moves the point by the unturned size, then the transform adds its own shift. Centre
// and bottom of 20 x 10 at (100, 50) gives (100 - 10, 50 - 10). When both bits of an axis are set,
// both shifts apply: 50 - 5 - 10 = 35. The clockwise case anchored bottom right gives x = 100 - 20
// + 10 = 90. Half of height -5 is taken as -3, rounding down, hence y = 3.
TEST(ImagePlacementTest, AnchorsAndTransformsMoveTheCorner)
{
    struct Case {
        const char* name;
        int32_t w, h, x, y, anchor, transform;
        int32_t px, py;
    } cases[] = {
        {"centre and bottom", 20, 10, 100, 50, Anchor_HCenter | Anchor_Bottom, 0, 90, 40},
        {"odd width centres by the lower half", 7, 4, 10, 0, Anchor_HCenter, 0, 7, 0},
        {"both vertical bits", 4, 10, 0, 50, Anchor_VCenter | Anchor_Bottom, 0, 0, 35},
        {"both horizontal bits", 10, 4, 50, 0, Anchor_HCenter | Anchor_Right, 0, 35, 0},
        {"left and top bits move nothing", 10, 4, 5, 6, Anchor_TopLeft, 0, 5, 6},
        {"odd height centre, negative size", 3, -5, 0, 0, Anchor_VCenter, 0, 0, 3},
        {"quarter turn clockwise", 20, 10, 0, 0, Anchor_TopLeft, ImageTransform_Rot90, 10, 0},
        {"quarter turn counter-clockwise", 20, 10, 0, 0, Anchor_TopLeft, ImageTransform_Rot270, 0, 20},
        {"mirrored and turned 270", 20, 10, 0, 0, Anchor_TopLeft, ImageTransform_MirrorRot270, 0, 20},
        {"mirrored and turned 90", 20, 10, 0, 0, Anchor_TopLeft, ImageTransform_MirrorRot90, 10, 0},
        {"turned, anchored by the unturned size", 20, 10, 100, 50, Anchor_Right | Anchor_Bottom, ImageTransform_Rot90,
         90, 40},
        {"unknown transform", 20, 10, 1, 2, Anchor_TopLeft, 9, 1, 2},
    };
    for (const Case& c : cases) {
        int32_t px = 0;
        int32_t py = 0;
        imageDrawPosition(c.x, c.y, c.w, c.h, c.anchor, c.transform, &px, &py);
        EXPECT_EQ(px, c.px) << c.name;
        EXPECT_EQ(py, c.py) << c.name;
    }
    // Indexed by transform number. Flip bit 1 mirrors left to right and bit 2 top to bottom, so 3
    // is a half turn; transforms 4 to 7 add a quarter turn in degrees.
    const int32_t flips[8] = {0, 2, 1, 3, 1, 0, 0, 1};
    const int32_t turns[8] = {0, 0, 0, 0, 270, 90, 270, 90};
    for (int32_t t = 0; t < 8; ++t) {
        // Starts at -1, a value that occurs in neither table, so an output left unwritten fails.
        int32_t flip = -1;
        int32_t rotation = -1;
        imageTransformParts(t, &flip, &rotation);
        EXPECT_EQ(flip, flips[t]) << t;
        EXPECT_EQ(rotation, turns[t]) << t;
    }
}

TEST_F(ImageTest, DrawsRegionsAnchoredAndMirrored)
{
    Image strip(kStrip);
    ASSERT_NE(strip.surface(), nullptr);
    ASSERT_EQ(strip.width(), 64);
    fillSurface(*strip.surface(), stripValue);
    struct Case {
        const char* name;
        int32_t transform;
        int32_t anchor;
        int32_t x, y;
        // The top left corner where the strip must land. For the half turn, the bottom right
        // anchor at (64, 48) puts it at (64 - 64, 48 - 8) = (0, 40).
        int32_t atX, atY;
        bool flipX, flipY;
    } cases[] = {
        {"as stored", ImageTransform_None, Anchor_TopLeft, 0, 0, 0, 0, false, false},
        {"mirrored left to right", ImageTransform_Mirror, Anchor_TopLeft, 0, 3, 0, 3, true, false},
        {"mirrored top to bottom", ImageTransform_MirrorRot180, Anchor_TopLeft, 0, 3, 0, 3, false, true},
        {"half turn, anchored bottom right", ImageTransform_Rot180, Anchor_Right | Anchor_Bottom, 64, 48, 0, 40, true,
         true},
    };
    for (const Case& c : cases) {
        clear();
        strip.drawRegionTransformed(&myG, 0, 0, 64, 8, c.x, c.y, c.anchor, c.transform);
        for (int32_t y = 0; y < 48; ++y) {
            for (int32_t x = 0; x < 64; ++x) {
                const int32_t i = x - c.atX;
                const int32_t j = y - c.atY;
                const bool inside = i >= 0 && i < 64 && j >= 0 && j < 8;
                // Mirrored left to right, column 0 shows source column 63; upside down, row 0
                // shows source row 7.
                const uint32_t expected = inside ? stripValue(c.flipX ? 63 - i : i, c.flipY ? 7 - j : j) : kBackground;
                ASSERT_EQ(target(x, y), expected) << c.name << " at " << x << "," << y;
            }
        }
    }
}

// Positions past what 16.16 holds (soft-key offsets from a configuration file, say) lie far off
// the screen: nothing is drawn, where a wrapped product would have put the strip back on it.
TEST_F(ImageTest, PositionsPastTheFixedPointRangeDrawNothing)
{
    Image strip(kStrip);
    fillSurface(*strip.surface(), stripValue);
    // 32768 is the first whole position that 16.16 cannot hold, as 32768 * 65536 is 2^31. The
    // INT32_MIN rows would overflow already when the anchor subtracts the strip's size.
    const struct {
        int32_t x, y, anchor;
    } cases[] = {
        {65536 + 10, 0, Anchor_TopLeft},  // 65546 * 65536 wraps to 10 pixels
        {0, 65536 + 4, Anchor_TopLeft},  {-100000, 0, Anchor_TopLeft},      {32768, 0, Anchor_TopLeft},
        {INT32_MIN, 0, Anchor_Right},    {0, INT32_MIN + 3, Anchor_Bottom}, {INT32_MAX, INT32_MAX, Anchor_TopLeft},
    };
    for (const auto& c : cases) {
        clear();
        strip.drawRegionTransformed(&myG, 0, 0, 64, 8, c.x, c.y, c.anchor, ImageTransform_None);
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x)
                ASSERT_EQ(target(x, y), kBackground) << c.x << "," << c.y << " drew at " << x << "," << y;
    }
    int32_t px = 0;
    int32_t py = 0;
    // Both axes are pushed past their ends: the right anchor takes 64 from INT32_MIN, and the
    // counter-clockwise turn adds 64 to INT32_MAX. The results must stay at the limits instead of
    // wrapping to the other side.
    imageDrawPosition(INT32_MIN, INT32_MAX, 64, 8, Anchor_Right, ImageTransform_Rot270, &px, &py);
    EXPECT_EQ(px, INT32_MIN);
    EXPECT_EQ(py, INT32_MAX);
}

TEST_F(ImageTest, SubImagesAddTheirOffsetsAndCopiesDropTheTransform)
{
    Image strip(kStrip);
    fillSurface(*strip.surface(), stripValue);
    Image piece;
    piece.subImage(&strip, 8, 0, 16, 8);
    Image inner;
    // The offsets add up through the chain: 8 from the piece and 4 from the inner image make
    // source column 12, the one expected at x = 1.
    inner.subImage(&piece, 4, 0, 4, 8);
    EXPECT_EQ(inner.width(), 4);
    inner.draw(&myG, 1, 2);
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const bool inside = x >= 1 && x < 5 && y >= 2 && y < 10;
            ASSERT_EQ(target(x, y), inside ? stripValue(12 + x - 1, y - 2) : kBackground) << x << "," << y;
        }

    clear();
    Image mirrored(kStrip, ImageTransform_Mirror);
    Image copied;
    // copy takes the resource but not the mirror, so the first two columns appear in stored order.
    // copyWithTransform uses the transform it is given, not the source's.
    copied.copy(&mirrored);
    EXPECT_EQ(copied.defaultTransform(), ImageTransform_None);
    copied.drawRegion(&myG, 0, 0, 2, 1, 0, 0);
    EXPECT_EQ(target(0, 0), stripValue(0, 0));
    EXPECT_EQ(target(1, 0), stripValue(1, 0));
    Image turned;
    turned.copyWithTransform(&mirrored, ImageTransform_Rot180);
    EXPECT_EQ(turned.defaultTransform(), ImageTransform_Rot180);
}

TEST_F(ImageTest, EachHandleHoldsExactlyOneUse)
{
    {
        Image a(kSprite);
        EXPECT_EQ(a.width(), 20);
        EXPECT_EQ(a.height(), 10);
        EXPECT_EQ(uses(kSprite), 1);
        {
            Image b(kSprite);
            Image c;
            c.copy(&a);
            Image d;
            d.subImage(&a, 1, 1, 2, 2);
            // One use for each of the four handles; copying and cutting out a sub-image take a use
            // just as opening by id does.
            EXPECT_EQ(uses(kSprite), 4);
            c.copy(&b);  // a second copy into a bound handle gives the first use back
            // Source and target are the same handle, so giving up the old use and taking the new
            // one must still balance to one.
            d.subImage(&d, 0, 0, 1, 1);
            EXPECT_EQ(uses(kSprite), 4);
        }
        EXPECT_EQ(uses(kSprite), 1);
        // Rebinding gives back the sprite's use and takes one on the strip, together with the new
        // size and transform.
        a.rebind(kStrip, ImageTransform_Mirror);
        EXPECT_EQ(uses(kSprite), 0);
        EXPECT_EQ(uses(kStrip), 1);
        EXPECT_EQ(a.width(), 64);
        EXPECT_EQ(a.defaultTransform(), ImageTransform_Mirror);
        // Rebinding to the resource already held must neither leak a use nor drop the last one.
        a.rebind(kStrip, 0);
        EXPECT_EQ(uses(kStrip), 1);
    }
    EXPECT_EQ(uses(kStrip), 0);
    // With the last use gone the sprite must not stay loaded; a manager that has no entry for it
    // at all is accepted as well.
    EXPECT_EQ(myData.myManager->mapped(kSprite) != nullptr && myData.myManager->mapped(kSprite)->isLoaded(), false);
}

// Three ways to have no surface: an id the archive does not hold, a handle never bound, and a
// sub-image of null, which ends up with id 0 and width 0 despite the size asked for.
TEST_F(ImageTest, HandlesWithoutASurfaceDrawNothing)
{
    Image missing(kMissing);
    EXPECT_EQ(missing.surface(), nullptr);
    EXPECT_EQ(missing.width(), 0);
    missing.draw(&myG, 0, 0);
    Image none;
    none.draw(&myG, 0, 0);
    Image fromNull;
    fromNull.subImage(nullptr, 1, 2, 3, 4);
    EXPECT_EQ(fromNull.resourceId(), 0u);
    EXPECT_EQ(fromNull.width(), 0);
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
            ASSERT_EQ(target(x, y), kBackground);
}

}  // namespace
