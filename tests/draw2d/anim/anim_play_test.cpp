// Playback by frame and by time, the loop rule, and drawing with pixels read back from the
// target: draw order, offsets, transforms, visibility, shared copies and out-of-table frames.
#include "tests/draw2d/anim/anim_fixture.h"
#include "tests/draw2d/gc/gc_span_sets.h"

#include <string>

namespace {

using Entry = AnimationWriter::Entry;

// Three parts of distinct sheet squares; frame 0 stacks all three, frames 1 and 2 show one
// each. Sequence 0 plays 0, 1, 2 for 100, 300, 100 ms; sequence 1 plays 2 for 0 ms.
AnimationWriter playWriter()
{
    AnimationWriter w;
    w.rect(0, 0, 4, 4).rect(8, 0, 4, 4).rect(16, 0, 4, 2);
    w.part(0, 0).part(1, 0).part(2, ImageTransform_Rot180);
    w.frame({Entry{0, 0, 0}, Entry{1, 2, 0}, Entry{2, 1, 1}}).frame({Entry{1, 0, 0}}).frame({Entry{2, 0, 0}});
    w.sequence({{0, 100}, {1, 300}, {2, 100}}).sequence({{2, 0}}).sequence({{0, -5}, {1, 10}});
    return w;
}

std::string positions(Animation& a, int32_t steps)
{
    std::string out;
    for (int32_t i = 0; i < steps; ++i) {
        a.nextFrame();
        out += std::to_string(a.frame());
    }
    return out;
}

TEST_F(AnimTest, TheLoopRule)
{
    const int32_t id = add(playWriter());
    open();
    struct Case {
        int32_t loops;
        int32_t steps;
        std::string positions;
        bool finished;
    };
    const Case cases[] = {
        {2, 6, "120122", true}, {1, 4, "1222", true},      {0, 7, "1201201", false},
        {-3, 4, "1201", false}, {3, 9, "120120122", true},
    };
    Animation a(id, SheetId, 0, nullptr);
    for (const Case& c : cases) {
        a.setSequence(0, c.loops);
        EXPECT_EQ(c.positions, positions(a, c.steps)) << c.loops;
        EXPECT_EQ(c.finished, a.isFinished()) << c.loops;
    }
}

TEST_F(AnimTest, SteppingByTime)
{
    const int32_t id = add(playWriter());
    open();
    Animation a(id, SheetId, 0, nullptr);
    struct Case {
        int32_t sequence;
        int32_t loops;
        std::vector<int32_t> calls;
        int32_t position;
        int32_t time;
    };
    const Case cases[] = {
        {0, 0, {50}, 0, 50},
        {0, 0, {100}, 1, 0},
        // Frames passed in one call are timed with the duration current at its start.
        {0, 0, {250}, 2, 50},
        {0, 0, {150, 200}, 1, 250},  // the second call is timed with frame 1's 300 ms
        // Finished on the last frame, time keeps being consumed there.
        {0, 1, {1000}, 2, 0},
        // A duration of 0 or less advances one step at most and never loops.
        {1, 0, {5000}, 0, 0},
        {2, 0, {7}, 1, 0},
    };
    for (const Case& c : cases) {
        a.setSequence(c.sequence, c.loops);
        for (int32_t ms : c.calls)
            a.advanceTime(ms);
        EXPECT_EQ(c.position, a.frame()) << c.sequence << " " << c.calls[0];
        EXPECT_EQ(c.time, a.time()) << c.sequence << " " << c.calls[0];
    }
    EXPECT_EQ(500, a.sequenceDuration(0));
    EXPECT_EQ(0, a.sequenceDuration(9));
}

TEST_F(AnimTest, SelectingSequencesAndFrames)
{
    const int32_t id = add(playWriter());
    open();
    Animation a(id, SheetId, 0, nullptr);
    a.setSequence(0, 0);
    a.nextFrame();
    a.advanceTime(40);
    ByteArray mine(2);
    *mine.at(0) = 2;
    *mine.at(1) = 2;
    a.setFrameList(mine);
    a.setFrame(1);
    // The same sequence again keeps the frame list but resets position, time and finished.
    a.setSequence(0, 5);
    EXPECT_EQ(2, a.frameCount());
    EXPECT_EQ(0, a.frame());
    EXPECT_EQ(0, a.time());
    EXPECT_EQ(5, a.loops());
    // selectSequence out of range changes nothing; in range it takes the list, keeps the rest.
    a.selectSequence(3);
    EXPECT_EQ(0, a.sequence());
    EXPECT_EQ(2, a.frameCount());
    a.advanceTime(30);
    a.selectSequence(1);
    EXPECT_EQ(1, a.sequence());
    EXPECT_EQ(1, a.frameCount());
    EXPECT_EQ(30, a.time());
    EXPECT_EQ(5, a.loops());
    // setFrame past the count changes nothing; -1 becomes 255, past the end for nextFrame.
    a.setSequence(0, 1);
    EXPECT_EQ(3, a.setFrame(3));
    EXPECT_EQ(0, a.frame());
    a.setFrame(-1);
    EXPECT_EQ(255, a.frame());
    a.nextFrame();
    EXPECT_EQ(2, a.frame());
    EXPECT_TRUE(a.isFinished());
}

TEST_F(AnimTest, DrawsEntriesLastFirstWithTransformsAndOffsets)
{
    const int32_t id = add(playWriter());
    open();
    Animation a(id, SheetId, 0, nullptr);
    a.setOffset(1, 2);
    clear();
    a.drawFrame(myG, 0, 10, 10);
    // The first part (sheet 0..3) at (11, 12) over the second (sheet 8..11) at (13, 12), both over
    // the third (sheet 16..19 x 0..1 turned half round) at (12, 13).
    auto expected = [](int32_t x, int32_t y) -> uint32_t {
        const int32_t i = x - 11;
        const int32_t j = y - 12;
        if (i >= 0 && i < 4 && j >= 0 && j < 4)
            return sheetValue(i, j);
        if (i >= 2 && i < 6 && j >= 0 && j < 4)
            return sheetValue(8 + i - 2, j);
        if (i >= 1 && i < 5 && j >= 1 && j < 3)
            return sheetValue(16 + 3 - (i - 1), 1 - (j - 1));
        return 0;
    };
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
            ASSERT_EQ(expected(x, y), target(x, y)) << x << "," << y;

    // draw takes the current position's frame; a shared copy draws its own frame choice with
    // the source's parts, visible flag and offsets.
    myHost.myList.append(&a);
    Animation copy(id, SheetId, 0, nullptr);
    myHost.myList.clear();
    ASSERT_TRUE(copy.isShared());
    copy.setSequence(0, 0);
    copy.nextFrame();
    clear();
    copy.draw(myG, 10, 10);
    EXPECT_EQ(sheetValue(8, 0), target(11, 12));
    EXPECT_EQ(sheetValue(11, 3), target(14, 15));
    EXPECT_EQ(0u, target(15, 12));

    // Invisible, or a frame outside the tables: nothing.
    struct Case {
        const char* name;
        int32_t frameListValue;
        bool visible;
    };
    const Case cases[] = {{"invisible", 0, false}, {"frame past the frames", 7, true}};
    for (const Case& c : cases) {
        a.setVisible(c.visible ? 1 : 0);
        ByteArray frames(1);
        *frames.at(0) = static_cast<uint8_t>(c.frameListValue);
        a.setFrameList(frames);
        clear();
        a.draw(myG, 10, 10);
        a.drawFrame(myG, c.frameListValue, 10, 10);
        if (!c.visible)
            copy.draw(myG, 10, 10);  // the source's visible flag applies
        EXPECT_TRUE(targetIsClear()) << c.name;
    }
    a.setVisible(1);
    clear();
    a.drawFrame(myG, -1, 10, 10);
    a.drawFrame(myG, 3, 10, 10);
    EXPECT_TRUE(targetIsClear());
}

// The box drawBox gives holds every pixel the draw draws, for upright, mirrored and turned parts
// at offsets (turned parts go through the span path, which the context is given); false where
// the draw draws nothing.
TEST_F(AnimTest, TheDrawBoxHoldsEveryPixelTheDrawDraws)
{
    SpanRoutineSet* spans = makeSpanSet({"image_copy_r5g6b5", "image_copy_p256"});
    ASSERT_NE(nullptr, spans);
    myGc->setSpanRoutineSet(spans);
    AnimationWriter w;
    w.rect(0, 0, 4, 2).rect(8, 0, 3, 5);
    w.part(0, 0).part(0, ImageTransform_Rot90).part(1, ImageTransform_Rot270).part(1, ImageTransform_Mirror);
    w.part(0, ImageTransform_MirrorRot90);
    w.frame({Entry{0, 0, 0}})
        .frame({Entry{1, -3, 2}})
        .frame({Entry{2, 5, -4}, Entry{3, -6, 1}})
        .frame({Entry{4, 2, 2}, Entry{0, -9, -7}});
    w.sequence({{0, 100}, {1, 100}, {2, 100}, {3, 100}});
    const int32_t id = add(w);
    open();
    Animation a(id, SheetId, 0, nullptr);
    a.setOffset(-2, 3);
    for (int32_t frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        clear();
        // Upright parts through the direct path, then every part through the spans.
        myGc->useSpanRoutineSet(0);
        a.drawFrame(myG, frame, 30, 20);
        myGc->useSpanRoutineSet(1);
        a.drawFrame(myG, frame, 30, 20);
        myGc->useSpanRoutineSet(0);
        int64_t box[4];
        ASSERT_TRUE(a.frameDrawBox(frame, box));
        int32_t drawn = 0;
        for (int32_t y = 0; y < 48; ++y) {
            for (int32_t x = 0; x < 64; ++x) {
                if (target(x, y) == 0)
                    continue;
                ++drawn;
                EXPECT_TRUE(x >= 30 + box[0] && x < 30 + box[2] && y >= 20 + box[1] && y < 20 + box[3])
                    << x << "," << y;
            }
        }
        EXPECT_GT(drawn, 0);
    }
    // An upright part's box is its rectangle.
    int64_t box[4];
    ASSERT_TRUE(a.frameDrawBox(0, box));
    EXPECT_EQ((std::vector<int64_t>{-2, 3, 2, 5}), std::vector<int64_t>(box, box + 4));
    // drawBox follows the current frame; nothing drawn, no box.
    a.setSequence(0, 0);
    a.nextFrame();
    int64_t current[4];
    ASSERT_TRUE(a.drawBox(current));
    ASSERT_TRUE(a.frameDrawBox(a.currentFrames().length() > 0 ? *a.currentFrames().at(a.frame()) : 0, box));
    EXPECT_EQ(std::vector<int64_t>(box, box + 4), std::vector<int64_t>(current, current + 4));
    EXPECT_FALSE(a.frameDrawBox(4, box));
    EXPECT_FALSE(a.frameDrawBox(-1, box));
    a.setVisible(0);
    EXPECT_FALSE(a.drawBox(box));
    myGc->setSpanRoutineSet(nullptr);
    deleteSpanSet(spans);
}

}  // namespace
