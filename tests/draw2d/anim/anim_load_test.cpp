// Loading animation resources: sheet rectangles in both forms, icons, separate images with
// overrides, bounds and boxes, the default sequence, sharing, and refusal of bad input.
#include "tests/draw2d/anim/anim_fixture.h"

namespace {

using Entry = AnimationWriter::Entry;
using Box = AnimationWriter::Box;

// The cases sit on either side of the size where the rectangle form changes. In the first two the
// sheet is at most 256 on a side and the writer is told largeSheet(false); the third sheet is 257
// wide and gets largeSheet(true). The flag in a row has to agree with the sheet in that row,
// because the constructor is given the sheet id and not the form.
TEST_F(AnimTest, SheetRectanglesAreBytesUpTo256AndInt16Beyond)
{
    struct Case {
        const char* name;
        int32_t sheet;
        bool large;
        int16_t x, y, w, h;
    };
    // The last two rectangles end exactly on the sheet's far corner: 250 + 6 and 200 + 56 are both
    // 256, and 200 + 57 is 257 with 1 + 7 at 8. They are the furthest a rectangle can reach and
    // still lie inside.
    const Case cases[] = {
        {"64 x 32", SheetId, false, 4, 8, 10, 6},
        {"256 x 256 still one byte", SquareSheetId, false, 250, 200, 6, 56},
        {"257 wide takes two bytes", WideSheetId, true, 200, 1, 57, 7},
    };
    std::vector<int32_t> ids;
    for (const Case& c : cases) {
        AnimationWriter w;
        // The small second rectangle shows that the reader took the right number of bytes for the
        // first one. If it misjudged the form, the 2 x 3 region and the parts after it would be
        // read from the wrong place.
        w.largeSheet(c.large).rect(c.x, c.y, c.w, c.h).rect(0, 0, 2, 3).part(0, 0).part(1, ImageTransform_Rot90);
        w.frame({Entry{0, 0, 0}, Entry{1, 1, 1}});
        ids.push_back(add(w));
    }
    // Adding has to be finished here, since open() writes the collected animations into the
    // archive.
    open();
    for (size_t i = 0; i < ids.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        Animation a(ids[i], c.sheet, 0, nullptr);
        ASSERT_EQ(2, a.partCount());
        EXPECT_EQ(c.w, a.part(0)->width());
        EXPECT_EQ(c.h, a.part(0)->height());
        EXPECT_EQ(c.x, a.part(0)->sourceX());
        EXPECT_EQ(c.y, a.part(0)->sourceY());
        // The part is turned by 90 degrees, yet its width stays the 2 of the stored 2 x 3
        // rectangle: the transform is kept beside the part and does not swap its sizes.
        EXPECT_EQ(2, a.part(1)->width());
        EXPECT_EQ(ImageTransform_Rot90, a.partTransform(1));
        EXPECT_EQ(1, a.partRegion(1));
        EXPECT_EQ(1, a.storedFrameCount());
        EXPECT_EQ(0, a.imageIds().length());
        EXPECT_EQ(2, a.overrideIds().length());
        // The sheet handle and the regions are gone; each part holds one use.
        EXPECT_EQ(2, uses(c.sheet) - (c.sheet == SheetId ? 1 : 0));
    }
    // The animations died at the end of their loop pass, so the one use left is the fixture's
    // mySheet. The wide sheet has no such holder and drops to 0.
    EXPECT_EQ(1, uses(SheetId));
    EXPECT_EQ(0, uses(WideSheetId));
}

// One animation mixes icon 0, a sheet rectangle and icon 1, with one part for each. An icon code
// that is not known must not spoil the load: it gives a part of width 0, and its neighbours keep
// their sizes.
TEST_F(AnimTest, IconsAndRectanglesMix)
{
    AnimationWriter w;
    w.icon(0x42AF9837).icon(0x1234);                 // a known icon and an unknown one
    w.iconRegion(0).rect(1, 2, 3, 4).iconRegion(1);  // rect() writes the index -1 first
    w.part(0, 0).part(1, 0).part(2, 0);
    const int32_t id = add(w);
    open();
    Animation a(id, SheetId, 0, nullptr);
    ASSERT_EQ(3, a.partCount());
    // 5 x 7 is the size of image 747, which the known code maps to; the sheet passed to the
    // constructor plays no role for this part.
    EXPECT_EQ(5, a.part(0)->width());
    EXPECT_EQ(7, a.part(0)->height());
    EXPECT_EQ(3, a.part(1)->width());
    EXPECT_EQ(1, a.part(1)->sourceX());
    EXPECT_EQ(0, a.part(2)->width());
    ASSERT_EQ(2, a.imageIds().length());
    EXPECT_EQ(0x42AF9837, *a.imageIds().at(0));
    EXPECT_EQ(1, uses(IconImageId));
    // The lookup is static and needs no loaded animation. The last two codes differ by one and
    // mark the end of a run: the first still has an image, the next gives -1.
    EXPECT_EQ(747, Animation::keyIconImageId(0x42AF9837));
    EXPECT_EQ(634, Animation::keyIconImageId(0x42AF983E));
    EXPECT_EQ(-1, Animation::keyIconImageId(0x42AF983F));
}

// In mode 0 the parts come from whole images named by id. An override of -1 keeps the resource's
// own image and another value replaces it, so part 0 stays image A, 8 wide, and part 1 becomes
// image C, 3 wide.
TEST_F(AnimTest, SeparateImagesTakeOverridesAndUnloadTheGroup)
{
    AnimationWriter w;
    w.mode(0).imageId(ImageAId).imageId(ImageBId).part(0, 0).part(1, 0);
    const int32_t id = add(w);
    open();
    // The list has one entry more than there are images. The surplus 77 is accepted and has no
    // effect on the two parts; a list that is too short is refused, as BadInputLoadsTheFallback
    // checks.
    IntArray overrides(3);
    *overrides.at(0) = -1;
    *overrides.at(1) = ImageCId;
    *overrides.at(2) = 77;
    Animation a(id, SheetId, 366, &overrides);
    ASSERT_EQ(2, a.partCount());
    EXPECT_EQ(8, a.part(0)->width());
    EXPECT_EQ(3, a.part(1)->width());  // the override replaced image B
    // The stored ids and the overrides are kept apart, so image B is still listed here although it
    // was replaced and holds no use.
    EXPECT_EQ(ImageBId, *a.imageIds().at(1));
    EXPECT_EQ(ImageCId, *a.overrideIds().at(1));
    EXPECT_EQ(std::vector<int32_t>{366}, myHost.myGroups);
    EXPECT_EQ(0, uses(ImageBId));
    EXPECT_EQ(1, uses(ImageCId));
    // The caller owns the image made here and has to delete it.
    Image* made = Animation::makePartImage(ImageAId, -1);
    EXPECT_EQ(8, made->width());
    delete made;
}

TEST_F(AnimTest, BoundsBoxesAndTheDefaultSequence)
{
    // Both frames lie left of and above the origin. The parts cover x from -10 to -2 and y from -8
    // to -1, which alone would be 8 x 7. The expected 10 x 8 comes from bounds that also take in
    // the origin, so the right and bottom edges are 0.
    AnimationWriter negative;
    negative.rect(0, 0, 4, 4).part(0, 0).frame({Entry{0, -10, -8}}).frame({Entry{0, -6, -5}});
    AnimationWriter boxes;
    // The wide form is needed for the numbers below: -300, 310 and -200 do not fit in a single
    // byte.
    boxes.wide(true).rect(0, 0, 4, 4).part(0, 0);
    boxes.frame({Entry{0, 2, 3}}, Box{0, 0, 1, 1});  // a 1 x 1 box is no box
    boxes.frame({Entry{0, 0, 0}});
    boxes.frame({Entry{0, 1, 1}}, Box{-300, 2, 310, 40});
    boxes.reference(-200, 7).reference(3, 4);
    const int32_t a = add(negative);
    const int32_t b = add(boxes);
    open();

    Animation left(a, SheetId, 0, nullptr);
    EXPECT_EQ(-10, left.boundsX());
    EXPECT_EQ(-8, left.boundsY());
    EXPECT_EQ(10, left.boundsWidth());  // the right edge stays at 0
    EXPECT_EQ(8, left.boundsHeight());
    // No sequences: every frame in order, 100 ms each.
    ASSERT_EQ(1, left.sequenceCount());
    EXPECT_EQ(2, left.frameCount());
    EXPECT_EQ(0, *left.sequenceFrames(0).at(0));
    EXPECT_EQ(1, *left.sequenceFrames(0).at(1));
    EXPECT_EQ(100, *left.sequenceDurations(0).at(1));
    EXPECT_EQ(200, left.sequenceDuration(0));
    // The default sequence exists but is not selected: sequence() stays -1 until setSequence or
    // selectSequence picks one, while frameCount() already gives the 2 frames.
    EXPECT_EQ(-1, left.sequence());

    Animation boxed(b, SheetId, 0, nullptr);
    EXPECT_EQ(0, *boxed.frameBox(0).at(2));
    EXPECT_EQ(0, *boxed.frameBox(0).at(3));
    EXPECT_EQ(0, *boxed.frameBox(1).at(0));
    EXPECT_EQ(-300, *boxed.frameBox(2).at(0));
    EXPECT_EQ(310, *boxed.frameBox(2).at(2));
    // The last frame's box widens the bounds beyond the parts, which reach no further than (6, 7).
    // It runs from x = -300 for 310, so to 10, and from y = 2 for 40, so to 42. With the top at 0
    // the height is 42.
    EXPECT_EQ(-300, boxed.boundsX());
    EXPECT_EQ(0, boxed.boundsY());
    EXPECT_EQ(310, boxed.boundsWidth());
    EXPECT_EQ(42, boxed.boundsHeight());
    // A new array is handed out at each call and the caller deletes it. An index past the two
    // references also gives an array, holding 0, and not a null pointer.
    Array<int16_t>* point = boxed.referencePoint(0);
    EXPECT_EQ(-200, *point->at(0));
    EXPECT_EQ(7, *point->at(1));
    delete point;
    point = boxed.referencePoint(5);
    EXPECT_EQ(0, *point->at(0));
    delete point;
}

TEST_F(AnimTest, SharingCopiesTheListedAnimation)
{
    AnimationWriter w;
    w.rect(0, 0, 4, 4).part(0, 0).frame({Entry{0, 0, 0}}).frame({Entry{0, 1, 0}});
    w.sequence({{1, 50}, {0, 60}}).sequence({{0, 70}});
    const int32_t id = add(w);
    const int32_t other = add(AnimationWriter().rect(0, 0, 2, 2).part(0, 0).frame({Entry{0, 0, 0}}));
    open();
    // The source is made on the heap so that the test can destroy it while its copies are still
    // alive. The offset is set before the copy is made, because the copy is expected to start with
    // it.
    Animation* listed = new Animation(id, SheetId, 0, nullptr);
    listed->setOffset(3, 4);
    // The null entry in front makes the search through the host's list step over an empty slot
    // before it finds the match.
    myHost.myList.append(nullptr);
    myHost.myList.append(listed);
    // Taken after the source has loaded, so it counts the fixture's use and that of the source's
    // one part.
    const int32_t sheetUses = uses(SheetId);

    Animation copy(id, SheetId, 0, nullptr);
    EXPECT_TRUE(copy.isShared());
    EXPECT_EQ(id, copy.resourceId());
    // A shared animation has no parts of its own and reports bounds of 0, but it does have the
    // sequences and the current frame list.
    EXPECT_EQ(0, copy.partCount());
    EXPECT_EQ(-1, copy.sequence());
    EXPECT_EQ(listed->currentFrames().length(), copy.currentFrames().length());
    EXPECT_EQ(*listed->currentFrames().at(0), *copy.currentFrames().at(0));
    EXPECT_EQ(3, copy.offsetX());
    EXPECT_EQ(2, copy.sequenceCount());
    EXPECT_EQ(0, copy.boundsWidth());
    EXPECT_EQ(sheetUses, uses(SheetId));  // nothing loaded

    // The copy plays on its own; a copy of the copy shares the same owner.
    copy.setSequence(1, 0);
    EXPECT_EQ(-1, listed->sequence());
    Animation second(copy);
    EXPECT_TRUE(second.isShared());
    {
        // The source is still listed, but the resource ids differ, so this one loads for itself.
        Animation unrelated(other, SheetId, 0, nullptr);
        EXPECT_FALSE(unrelated.isShared());
    }

    // The source leaves the list before it is deleted, so the host never holds a dangling pointer.
    // Both copies outlive it and are destroyed at the end of the test; the sheet loses just the
    // one use of the source's part.
    myHost.myList.clear();
    delete listed;
    EXPECT_EQ(sheetUses - 1, uses(SheetId));
}

// Each row breaks one index or count. The load must then fall back to a single part showing the
// whole image passed as the sheet, here image A with 8 x 4, and leave no frames or sequences from
// the tables already read.
TEST_F(AnimTest, BadInputLoadsTheFallback)
{
    struct Case {
        const char* name;
        AnimationWriter writer;
        int32_t overrideCount;  // -1: no list
    };
    // A fresh writer for each row, with one region, so that region index 1 is the first one out of
    // range.
    auto sheet = []() { return AnimationWriter().rect(0, 0, 4, 4); };
    std::vector<Case> cases = {
        {"part region past the regions", sheet().part(1, 0), -1},
        {"icon index past the icons", AnimationWriter().icon(0x42AF9837).iconRegion(1).part(0, 0), -1},
        {"icon index below -1", AnimationWriter().icon(0x42AF9837).iconRegion(-2).part(0, 0), -1},
        {"frame part past the parts", sheet().part(0, 0).frame({Entry{1, 0, 0}}), -1},
        {"bounds part past the parts", sheet().rect(0, 0, 2, 2).part(1, 0).frame({Entry{0, 0, 0}}), -1},
        {"sequence frame past the frames", sheet().part(0, 0).frame({Entry{0, 0, 0}}).sequence({{1, 10}}), -1},
        {"override list too short", AnimationWriter().mode(0).imageId(ImageAId).imageId(ImageBId).part(0, 0), 1},
        {"no override list", AnimationWriter().mode(0).imageId(ImageAId).part(0, 0), -1},
    };
    std::vector<int32_t> ids;
    for (const Case& c : cases)
        ids.push_back(add(c.writer));
    open();
    // This id has no resource behind it and is appended without a matching row. Its index equals
    // cases.size(), which is why the loop tests i before it looks into cases.
    ids.push_back(MissingId);
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i < cases.size() ? cases[i].name : "missing resource");
        const int32_t n = i < cases.size() ? cases[i].overrideCount : -1;
        IntArray overrides(n > 0 ? n : 0);
        for (int32_t k = 0; k < overrides.length(); ++k)
            *overrides.at(k) = -1;
        {
            Animation a(ids[i], ImageAId, 0, n >= 0 ? &overrides : nullptr);
            ASSERT_EQ(1, a.partCount());
            EXPECT_EQ(8, a.part(0)->width());
            EXPECT_EQ(0, a.storedFrameCount());
            EXPECT_EQ(0, a.frameCount());
            EXPECT_EQ(0, a.boundsX());
            EXPECT_EQ(8, a.boundsWidth());
            EXPECT_EQ(4, a.boundsHeight());
            EXPECT_EQ(0, a.sequenceCount());
            clear();
            // With no frames there is nothing to step through or draw. These calls must return
            // without reading the empty tables and leave the target clear.
            a.draw(myG, 5, 5);
            a.drawFrame(myG, 0, 5, 5);
            a.nextFrame();
            a.advanceTime(500);
            a.draw(myG, 5, 5);
            EXPECT_TRUE(targetIsClear());
            EXPECT_EQ(1, uses(ImageAId));
        }
        EXPECT_EQ(0, uses(ImageAId));
        EXPECT_EQ(1, uses(SheetId));
    }
}

// A sheet that does not load, or a rectangle reaching past the sheet, keeps the animation's
// tables; only the parts that have no pixels draw nothing.
TEST_F(AnimTest, UndrawableRegionsKeepTheFramesSequencesAndReferences)
{
    AnimationWriter w;
    // The first rectangle ends at 60 + 5 = 65 on a sheet 64 wide; the second one is valid.
    w.rect(60, 0, 5, 4).rect(0, 0, 4, 4).part(0, 0).part(1, 0);
    w.frame({Entry{0, 0, 0}, Entry{1, 8, 0}}).reference(3, 4).sequence({{0, 40}});
    const int32_t id = add(w);
    open();
    struct Case {
        const char* name;
        int32_t sheet;
        bool secondDrawn;
    };
    const Case cases[] = {{"rectangle past the sheet", SheetId, true}, {"sheet missing", MissingId, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Animation a(id, c.sheet, 0, nullptr);
        ASSERT_EQ(2, a.partCount());
        EXPECT_EQ(5, a.part(0)->width());
        EXPECT_EQ(1, a.storedFrameCount());
        EXPECT_EQ(1, a.sequenceCount());
        EXPECT_EQ(1, a.referenceCount());
        // The second entry ends at 8 + 4 = 12. The bounds come from the stored sizes, so they are
        // the same when the sheet is missing.
        EXPECT_EQ(12, a.boundsWidth());
        clear();
        a.drawFrame(myG, 0, 10, 10);
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                // The second entry is drawn at 10 + 8 = 18 and is 4 x 4. Sheet values start at
                // 0x0100, so a drawn pixel cannot be mistaken for the cleared 0.
                const bool second = c.secondDrawn && x >= 18 && x < 22 && y >= 10 && y < 14;
                ASSERT_EQ(second ? sheetValue(x - 18, y - 10) : 0u, target(x, y)) << x << "," << y;
            }
    }
}

TEST_F(AnimTest, ReloadReplacesThePartsAndKeepsTheFrames)
{
    AnimationWriter first;
    first.rect(0, 0, 4, 4).part(0, 0).frame({Entry{0, 0, 0}}).frame({Entry{0, 1, 1}}).sequence({{1, 40}});
    const int32_t a = add(first);
    // The parts are listed in reverse, so part 0 shows image B, which is 6 wide.
    const int32_t b = add(AnimationWriter().mode(0).imageId(ImageAId).imageId(ImageBId).part(1, 0).part(0, 0));
    open();
    IntArray overrides(2);
    *overrides.at(0) = -1;
    *overrides.at(1) = -1;
    Animation anim(a, SheetId, 0, nullptr);
    anim.setSequence(0, 0);
    // Reloading swaps the parts and image ids only. Frames, sequences and the selected sequence
    // stay those of the first resource, which is why the stored frame count is still 2 and
    // sequence 0 still lasts 40 ms.
    anim.reload(b, SheetId, 9, &overrides);
    ASSERT_EQ(2, anim.partCount());
    EXPECT_EQ(6, anim.part(0)->width());
    EXPECT_EQ(2, anim.imageIds().length());
    EXPECT_EQ(2, anim.storedFrameCount());
    EXPECT_EQ(0, anim.sequence());
    EXPECT_EQ(40, anim.sequenceDuration(0));
    // The 1 taken off is the fixture's hold on the sheet. What remains is one use for each new
    // part, so the old sheet part was released.
    EXPECT_EQ(2, uses(SheetId) + uses(ImageAId) + uses(ImageBId) - 1);
    // A resource that fails its checks leaves the fallback part and the frames.
    anim.reload(MissingId, ImageAId, 0, nullptr);
    EXPECT_EQ(1, anim.partCount());
    EXPECT_EQ(2, anim.storedFrameCount());
    clear();
    // Frame 1 came from the first resource and names part 0, which is now the fallback part.
    anim.drawFrame(myG, 1, 0, 0);
    EXPECT_EQ(0, uses(ImageBId));
}

// Indexes 0 to 7 give one bit each and 8 gives 1 again. 257 gives the same 2 as index 1. A
// negative index gives 1, not the 128 that keeping its low three bits would produce.
TEST(AnimBits, BitForIndex)
{
    const int32_t expected[] = {1, 2, 4, 8, 16, 32, 64, 128, 1};
    for (int32_t n = 0; n <= 8; ++n)
        EXPECT_EQ(expected[n], bitForIndex(n)) << n;
    EXPECT_EQ(2, bitForIndex(257));
    EXPECT_EQ(1, bitForIndex(-1));
}

}  // namespace
