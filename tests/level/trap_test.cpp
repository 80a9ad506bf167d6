// Traps: their set-up by theme and type, kills at frame 4, the carrier pairs, and the trap pass
// ending when a trap reaches its last frame. The trap animations are written with chosen
// sequence lengths, so a test knows the frame of every step.
#include "core/base/ValueLatch.h"
#include "tests/level/level_fixture.h"
#include "tools/writer/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sequence lengths of the trap animations.
constexpr int32_t GrabberFrames = 12;       // 0x300030A sequence 0 (main) ...
constexpr int32_t GrabberSecondFrames = 6;  // ... and sequence 1 (the second animation)
constexpr int32_t CarrierIdleFrames = 4;    // 0x3000342 sequence 0 ...
constexpr int32_t CarrierRunFrames = 14;    // ... and sequence 1 (sending and receiving)

constexpr int32_t Walk = 14;
constexpr int32_t TrapDeath = 21;
constexpr int32_t Carried = 22;
constexpr int32_t Gone = 23;

Bytes sequences(const std::vector<int32_t>& lengths)
{
    AnimationWriter a;
    a.rect(0, 0, 4, 4).part(0, 0).frame({AnimationWriter::Entry{0, 0, 0}});
    for (int32_t n : lengths)
        a.sequence(std::vector<std::pair<uint8_t, int16_t>>(static_cast<size_t>(n), {0, 100}));
    return a.build();
}

LevelArt emptyArt(int32_t width, int32_t height)
{
    return LevelArt(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '.'));
}

class TrapTest : public LevelTest {
protected:
    TrapTest()
    {
        for (uint16_t sheet : {850, 477, 560, 587, 709, 554, 655, 409})
            myWriter.addSurface(
                sheet,
                {{SurfaceAttr_ColorFormat, TeskFormat_R5G6B5}, {SurfaceAttr_Width, 8u}, {SurfaceAttr_Height, 8u}});
        myWriter.addBlob(0x30A, sequences({GrabberFrames, GrabberSecondFrames}));
        myWriter.addBlob(0x1DA, sequences({8}));
        myWriter.addBlob(0x18C, sequences({10, 5}));
        myWriter.addBlob(0x342, sequences({CarrierIdleFrames, CarrierRunFrames}));
        myWriter.addBlob(0x320, sequences({8}));
        myWriter.addBlob(0x23B, sequences({8}));
        for (int32_t theme = 0; theme < 3; ++theme)
            myHost.mySounds[2 * theme + 3] = true;
    }

    // A 200 x 160 empty level of the theme with these object records (kind, x, y); levels are
    // all added before the first play.
    int32_t level(int8_t theme, const std::vector<std::vector<int16_t>>& objects)
    {
        LevelBuilder b;
        b.theme(theme).creatures(4).terrain(emptyArt(200, 160)).entrance(0, 0);
        for (const std::vector<int16_t>& o : objects)
            b.object(static_cast<int8_t>(o[0]), o[1], o[2]);
        return addLevel(b);
    }

    // Loads a level, after a reset of the one before.
    void play(int32_t index)
    {
        if (!myWorld)
            open();
        else
            myWorld->reset();
        ASSERT_EQ(LevelLoad_Done, load(index));
    }

    void start(int8_t theme, const std::vector<std::vector<int16_t>>& objects) { play(level(theme, objects)); }

    // Creatures released so far, each standing at its (x, y) and walking.
    void place(const std::vector<std::pair<int32_t, int32_t>>& at)
    {
        LevelWorld& w = *myWorld;
        w.myCreaturesReleased = static_cast<uint8_t>(at.size());
        for (size_t c = 0; c < at.size(); ++c) {
            *w.myCreatureX.at(static_cast<int32_t>(c)) = at[c].first;
            *w.myCreatureY.at(static_cast<int32_t>(c)) = at[c].second;
            *w.myCreatureState.at(static_cast<int32_t>(c)) = Walk;
        }
    }

    // What the creature contact test does: the trap goes, a carrier sends with sequence 1.
    void setGoing(int32_t t)
    {
        *myWorld->myTrapStates.at(t) = 1;
        if (*myWorld->myTrapType.at(t) == 6)
            a(t)->setSequence(1, -1);
    }

    void steps(int32_t n)
    {
        for (int32_t k = 0; k < n; ++k)
            myWorld->updateTraps();
    }

    Animation* a(int32_t t) { return *myWorld->myTrapAnimations.at(t); }
    Animation* b(int32_t t) { return *myWorld->myTrapAnimations2.at(t); }
    int32_t state(int32_t c) { return *myWorld->myCreatureState.at(c); }
    int32_t going(int32_t t) { return *myWorld->myTrapStates.at(t); }
    ValueLatch& carrier(int32_t k) { return **myWorld->myCarriers.at(k); }
};

}  // namespace

TEST_F(TrapTest, SetUpByThemeAndType)
{
    struct Case {
        int8_t theme;
        int16_t kind;
        int32_t storedY;  // of a record at y 10
        bool main;
        bool second;
        int32_t mainSequence;
    } cases[] = {
        {0, 3, 10, true, true, -1},  // the main one plays sequence 0 as loaded
        {0, 5, 10, true, false, -1}, {1, 2, 42, true, true, -1},  {1, 6, 42, true, false, 0},
        {2, 3, 10, true, false, -1}, {2, 5, 10, true, false, -1}, {2, 11, 30, true, false, -1},
    };
    std::vector<int32_t> levels;
    for (const Case& c : cases)
        levels.push_back(level(c.theme, {{c.kind, 40, 10}, {c.kind, 100, 10}}));
    for (size_t n = 0; n < levels.size(); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(std::to_string(c.theme) + "/" + std::to_string(c.kind));
        play(levels[n]);
        LevelWorld& w = *myWorld;
        ASSERT_EQ(2, w.myTrapX.length());
        EXPECT_EQ(c.storedY, *w.myTrapY.at(1));
        for (int32_t t = 0; t < 2; ++t) {
            ASSERT_EQ(c.main, a(t) != nullptr);
            EXPECT_EQ(c.mainSequence, a(t)->sequence());
            EXPECT_EQ(c.mainSequence == 0 ? -1 : 1, a(t)->loops());
            ASSERT_EQ(c.second, b(t) != nullptr);
            if (c.second) {
                EXPECT_EQ(1, b(t)->sequence());
                EXPECT_EQ(-1, b(t)->loops());
            }
        }
        EXPECT_EQ(c.kind == 3, w.myTrapImage != nullptr);
        EXPECT_EQ(c.theme == 0 && c.kind == 5, w.myTrapImage2 != nullptr);
        EXPECT_EQ(c.theme == 0 && c.kind == 5 ? 2 : 0, w.myTrapMarkX.length());
        // One carrier per carrier trap, named by the trap's index.
        ASSERT_EQ(c.kind == 6 ? 2 : 0, w.myCarriers.length());
        if (c.kind == 6) {
            EXPECT_EQ(0, carrier(0).id());
            EXPECT_EQ(1, carrier(1).id());
            EXPECT_EQ(1, w.findCarrier(1));
            EXPECT_EQ(-1, w.findCarrier(2));
            EXPECT_EQ(0, carrier(0).value());
            EXPECT_EQ(-1, carrier(0).pending());
        }
    }
}

TEST_F(TrapTest, CarrierPartnersPairEvenWithOdd)
{
    EXPECT_EQ(1, LevelWorld::carrierPartner(0));
    EXPECT_EQ(0, LevelWorld::carrierPartner(1));
    EXPECT_EQ(3, LevelWorld::carrierPartner(2));
    EXPECT_EQ(2, LevelWorld::carrierPartner(3));
}

TEST_F(TrapTest, ResetDeletesTheCarriersSoTheNextLevelPairsFromCarrierZero)
{
    const int32_t first = level(1, {{2, 20, 10}, {6, 40, 10}, {6, 100, 10}});
    const int32_t second = level(1, {{6, 40, 10}, {6, 100, 10}, {6, 140, 10}});
    play(first);
    ASSERT_EQ(2, myWorld->myCarriers.length());
    EXPECT_EQ(1, carrier(0).id());
    myWorld->reset();
    EXPECT_EQ(0, myWorld->myCarriers.length());
    EXPECT_EQ(0, myWorld->myTrapX.length());
    EXPECT_EQ(0, myWorld->myTrapAnimations.length());
    play(second);
    ASSERT_EQ(3, myWorld->myCarriers.length());
    EXPECT_EQ(0, carrier(0).id());
    EXPECT_EQ(2, carrier(2).id());
}

TEST_F(TrapTest, TrapsTheModelDoesNotCoverDoNothing)
{
    start(0, {});
    LevelWorld& w = *myWorld;
    // A pair of theme and type without animations, and a carrier type outside theme 1.
    w.placeObject(40, 40, 7);
    w.placeObject(80, 40, 6);
    ASSERT_EQ(2, w.myTrapX.length());
    EXPECT_EQ(nullptr, a(0));
    EXPECT_EQ(nullptr, a(1));
    EXPECT_EQ(0, w.myCarriers.length());
    place({{40, 50}, {80, 50}});
    setGoing(0);
    *w.myTrapStates.at(1) = 1;
    steps(20);
    EXPECT_EQ(Walk, state(0));
    EXPECT_EQ(Walk, state(1));
}

TEST_F(TrapTest, GrabberKillsEveryCreatureAtFrameFourAndRestartsItsSecondAnimation)
{
    // Trap at (40, 10): the kill point is (53, 71), tested against (x, y - 17, 12, 32), edges in.
    start(0, {{3, 40, 10}});
    place({{45, 80},    // well inside
           {41, 88},    // the point on the right and the top edge
           {40, 88},    // one short on the right
           {45, 80}});  // already gone: not hit again
    *myWorld->myCreatureState.at(3) = Gone;
    myWorld->myCreaturesGone = 1;
    setGoing(0);
    steps(4);
    EXPECT_EQ(4, a(0)->frame());
    EXPECT_EQ(Walk, state(0));
    EXPECT_EQ(1, b(0)->frame());  // advanced once, after the main one reached frame 4
    steps(1);
    EXPECT_EQ(Gone, state(0));
    EXPECT_EQ(Gone, state(1));
    EXPECT_EQ(Walk, state(2));
    EXPECT_EQ(3, myWorld->myCreaturesGone);
    EXPECT_EQ(nullptr, *myWorld->myCreatureAnims.at(0));
    // Set past its end at the kill, the second animation starts over with this step's advance.
    EXPECT_EQ(0, b(0)->frame());
    EXPECT_EQ(5, a(0)->frame());
    // On to the last frame, where the trap stops and rests at frame 0.
    steps(GrabberFrames - 1 - 5);
    EXPECT_EQ(GrabberFrames - 1, a(0)->frame());
    EXPECT_EQ(1, going(0));
    steps(1);
    EXPECT_EQ(0, going(0));
    EXPECT_EQ(0, a(0)->frame());
    steps(3);
    EXPECT_EQ(0, a(0)->frame());
}

TEST_F(TrapTest, KillsByTrapKind)
{
    struct Case {
        int8_t theme;
        int16_t kind;
        int16_t recordY;
        int32_t x, y;
        int32_t expected;
    } cases[] = {
        // Theme 0 type 5 at (100, 50): the box overlaps (104, 50, 3, 3), edges in.
        {0, 5, 50, 92, 50, TrapDeath},
        {0, 5, 50, 91, 50, Walk},
        {0, 5, 50, 107, 70, TrapDeath},
        {0, 5, 50, 107, 71, Walk},
        // Theme 2 type 5 acts only through the contact test.
        {2, 5, 50, 100, 60, Walk},
        // Theme 2 type 11, stored 20 below its record at y 30: the box overlaps (90, 130, 30, 5).
        {2, 11, 30, 78, 130, Gone},
        {2, 11, 30, 77, 130, Walk},
        {2, 11, 30, 120, 152, Gone},
        {2, 11, 30, 120, 153, Walk},
        // Theme 2 type 3 at (100, 50), point (113, 111): it has no second animation to restart.
        {2, 3, 50, 105, 128, Gone},
        {2, 3, 50, 105, 129, Walk},
    };
    std::vector<int32_t> levels;
    for (const Case& c : cases)
        levels.push_back(level(c.theme, {{c.kind, 100, c.recordY}}));
    for (size_t n = 0; n < levels.size(); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(std::to_string(c.theme) + "/" + std::to_string(c.kind) + " at " + std::to_string(c.x) + ", " +
                     std::to_string(c.y));
        play(levels[n]);
        place({{c.x, c.y}});
        setGoing(0);
        steps(4);
        EXPECT_EQ(Walk, state(0));
        steps(1);
        EXPECT_EQ(c.expected, state(0));
    }
}

TEST_F(TrapTest, ATrapAtItsLastFrameEndsThePass)
{
    start(0, {{3, 40, 10}, {3, 120, 10}, {5, 160, 40}});
    setGoing(0);
    setGoing(1);
    setGoing(2);
    a(0)->setFrame(GrabberFrames - 1);
    a(1)->setFrame(2);
    steps(1);
    EXPECT_EQ(0, going(0));
    EXPECT_EQ(0, a(0)->frame());
    // The traps after it did not move in that step.
    EXPECT_EQ(2, a(1)->frame());
    EXPECT_EQ(0, a(2)->frame());
    steps(1);
    EXPECT_EQ(3, a(1)->frame());
    EXPECT_EQ(1, a(2)->frame());
    // A trap at rest does not move.
    EXPECT_EQ(0, a(0)->frame());
}

TEST_F(TrapTest, CarrierPairCarriesOneCreatureAtATimeToThePartner)
{
    // Carriers at (20, 92) and (120, 92): the sending point of the first is (35, 55), the
    // partner sets down at (130, 60).
    start(1, {{6, 20, 60}, {6, 120, 60}});
    place({{30, 60}, {24, 72}});  // both boxes hold the sending point (the second on its edges)
    setGoing(0);
    steps(8);
    EXPECT_EQ(Walk, state(0));
    steps(1);  // frame 8: the first in index order goes to the partner
    EXPECT_EQ(Carried, state(0));
    EXPECT_EQ(0, carrier(1).pending());
    // In the same pass the partner sees its pending creature and starts receiving.
    EXPECT_EQ(1, going(1));
    EXPECT_EQ(1, a(1)->sequence());
    EXPECT_EQ(1, carrier(1).value());
    steps(2);  // frames 9 and 10: the partner still holds the first, so the second stays
    EXPECT_EQ(Walk, state(1));
    EXPECT_EQ(0, carrier(1).pending());
    // The partner takes the creature at its frame 6 and sets it down walking.
    int32_t n = 0;
    while (state(0) == Carried && n < 40) {
        steps(1);
        ++n;
    }
    EXPECT_EQ(Walk, state(0));
    EXPECT_EQ(130, *myWorld->myCreatureX.at(0));
    EXPECT_EQ(60, *myWorld->myCreatureY.at(0));
    EXPECT_EQ(-1, carrier(1).pending());
    EXPECT_EQ(Walk, state(1));
    // Both traps run to their last frame and go back to idling; the receiver's value clears.
    for (n = 0; (going(0) || going(1)) && n < 40; ++n)
        steps(1);
    EXPECT_EQ(0, going(0));
    EXPECT_EQ(0, going(1));
    EXPECT_EQ(0, carrier(1).value());
    EXPECT_EQ(0, a(1)->sequence());
    // Now the second creature can be carried.
    setGoing(0);
    steps(9);
    EXPECT_EQ(Carried, state(1));
    EXPECT_EQ(1, carrier(1).pending());
}

TEST_F(TrapTest, TheLastOfAnOddNumberOfCarriersHasNoPartnerAndCarriesNothing)
{
    start(1, {{6, 20, 60}, {6, 120, 60}, {6, 60, 100}});
    ASSERT_EQ(3, myWorld->myCarriers.length());
    // The third trap stands at (60, 132): its sending point is (75, 95).
    place({{70, 100}});
    setGoing(2);
    for (int32_t n = 0; n < CarrierRunFrames + 2; ++n) {
        steps(1);
        EXPECT_EQ(Walk, state(0));
    }
    EXPECT_EQ(0, going(2));
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_EQ(-1, carrier(k).pending());
}

TEST_F(TrapTest, IdleCarriersCycleTheirIdleSequence)
{
    start(1, {{6, 20, 60}, {6, 120, 60}});
    steps(CarrierIdleFrames - 1);
    EXPECT_EQ(CarrierIdleFrames - 1, a(0)->frame());
    steps(1);
    EXPECT_EQ(0, a(0)->frame());
    EXPECT_EQ(0, a(1)->frame());
    EXPECT_EQ(0, going(0));
}

TEST_F(TrapTest, ACarrierTakesOnlyCreaturesThatWalkFallOrWork)
{
    // Creature 0 in the state of the case and creature 1 walking both hold the sending point.
    // Only a creature that moves or works is carried (and set down walking later); one that is
    // dying, exploding, leaving, gone, blocking or carried already is passed over, so a splat
    // never comes back to life and a blocker never leaves its solid box behind.
    struct Case {
        int32_t state;
        bool carried;
    } cases[] = {
        {CreatureState_Climb, true},         {CreatureState_Float, true},     {CreatureState_FuseOut, false},
        {CreatureState_Block, false},        {CreatureState_Build, true},     {CreatureState_ClearAhead, true},
        {CreatureState_CarveDiagonal, true}, {CreatureState_ClearDown, true}, {CreatureState_ZoneCrawl, true},
        {CreatureState_Throw, true},         {CreatureState_LongJump, true},  {CreatureState_CarveAhead, true},
        {CreatureState_CeilingJump, true},   {CreatureState_HighJump, true},  {CreatureState_Walk, true},
        {CreatureState_Fall, true},          {CreatureState_Splat, false},    {CreatureState_Exit, false},
        {CreatureState_BuildDone, true},     {CreatureState_Drown, false},    {CreatureState_Explode, false},
        {CreatureState_TrapDeath, false},    {CreatureState_Carried, false},  {CreatureState_Gone, false},
    };
    std::vector<int32_t> levels;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        levels.push_back(level(1, {{6, 20, 60}, {6, 120, 60}}));
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.state);
        play(levels[i]);
        place({{30, 60}, {30, 60}});
        *myWorld->myCreatureState.at(0) = c.state;
        setGoing(0);
        steps(9);
        EXPECT_EQ(c.carried ? Carried : c.state, state(0));
        EXPECT_EQ(c.carried ? Walk : Carried, state(1));
        EXPECT_EQ(c.carried ? 0 : 1, carrier(1).pending());
    }
}

TEST_F(TrapTest, ContactTrapsRunTheirSecondAnimationBetweenFramesThreeAndSix)
{
    // Theme 1 type 2 at (40, 42): it kills only through the creature contact test.
    start(1, {{2, 40, 10}});
    place({{40, 42}});
    setGoing(0);
    std::string frames;
    for (int32_t n = 0; n < 9; ++n) {
        steps(1);
        frames += std::to_string(b(0)->frame());
    }
    EXPECT_EQ("001234000", frames);
    EXPECT_EQ(9, a(0)->frame());
    steps(1);
    EXPECT_EQ(0, going(0));
    EXPECT_EQ(Walk, state(0));
}

TEST_F(TrapTest, AGrabberDoesNotHitACreatureThatHasLeftPlay)
{
    // A body left at the kill point is not taken out of play again, and the trap's second
    // animation does not start over for it.
    start(0, {{3, 40, 10}});
    place({{45, 80}});
    *myWorld->myCreatureState.at(0) = Gone;
    myWorld->myCreaturesGone = 1;
    setGoing(0);
    steps(5);
    EXPECT_EQ(2, b(0)->frame());
    EXPECT_EQ(1, myWorld->myCreaturesGone);
}

TEST_F(TrapTest, ACreatureTouchingAnIdleCarrierSetsItSending)
{
    // The carrier at (20, 92) picks up at (28, 55) for a creature facing right, (43, 55) facing
    // left; the boxes of creatures at (16, 60) and (40, 60) hold one each, on their edges.
    start(1, {{6, 20, 60}, {6, 120, 60}});
    place({{16, 60}, {40, 60}});
    struct Case {
        const char* name;
        int32_t creature;
        int32_t dir;
        int32_t pending;  // on the carrier of the touched trap
        int32_t value;
        bool starts;
    } cases[] = {
        {"right foot point", 0, 3, -1, 0, true}, {"facing the other way", 0, 2, -1, 0, false},
        {"left foot point", 1, 2, -1, 0, true},  {"a creature on its way here", 0, 3, 1, 0, false},
        {"receiving", 0, 3, -1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *myWorld->myTrapStates.at(0) = 0;
        a(0)->setSequence(0, -1);
        carrier(0).take();
        if (c.pending != -1)
            carrier(0).offer(c.pending);
        carrier(0).setValue(c.value);
        *myWorld->myCreatureDir.at(c.creature) = c.dir;
        myWorld->checkTrapContact(c.creature);
        EXPECT_EQ(c.starts ? 1 : 0, going(0));
        EXPECT_EQ(c.starts ? 1 : 0, a(0)->sequence());
        EXPECT_EQ(0, going(1));
    }
    // A trap already going is not started over.
    carrier(0).take();
    carrier(0).setValue(0);
    *myWorld->myCreatureDir.at(0) = 3;
    setGoing(0);
    steps(3);
    myWorld->checkTrapContact(0);
    EXPECT_EQ(3, a(0)->frame());
}

TEST_F(TrapTest, ACarrierTypeOutsideItsThemeIsPassedOverByTheContactTest)
{
    start(0, {});
    myWorld->placeObject(20, 92, 6);
    place({{16, 60}});
    *myWorld->myCreatureDir.at(0) = 3;
    myWorld->checkTrapContact(0);
    EXPECT_EQ(0, going(0));
}

TEST_F(TrapTest, ATrapWhoseAnimationHasNoFramesDoesNotHoldUpTheOthers)
{
    start(0, {{3, 40, 10}, {3, 120, 10}});
    a(0)->setFrameList(ByteArray());
    setGoing(0);
    setGoing(1);
    steps(3);
    EXPECT_EQ(3, a(1)->frame());
}
