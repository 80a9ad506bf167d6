// Creatures moving over the terrain: falls and landings, floating, walking with its surface
// probe, climbing, exits by the back foot, and leaving the level.
#include "tests/level/creature_fixture.h"

#include <gtest/gtest.h>

class CreatureMotionTest : public CreatureTest {
public:
    // Updates creature i until its state leaves `from` (at most `limit` updates); the count taken.
    int32_t updatesWhile(int32_t i, int32_t from, int32_t limit = 400)
    {
        int32_t n = 0;
        while (n < limit && state(i) == from) {
            update(i, 1);
            ++n;
        }
        return n;
    }
};

TEST_F(CreatureMotionTest, LongFallsSplatAndShortOnesWalk)
{
    struct Case {
        int32_t floor;    // the ground's top row; the creature starts with its feet on row 20
        int32_t updates;  // falling updates until it lands
        int32_t landed;   // its state after the landing
        int32_t y;        // its row then
    };
    const Case cases[] = {
        {85, 13, CreatureState_Walk, 85},   // counter 65 at the landing
        {90, 14, CreatureState_Splat, 90},  // counter 70
        {83, 13, CreatureState_Walk, 83},   // sank 2 rows into the ground and is lifted onto it
    };
    // Each case falls in a column band of its own.
    LevelArt art = emptyArt(120, 200);
    for (int32_t k = 0; k < 3; ++k)
        fill(art, 40 * k, cases[k].floor, 20, 200 - cases[k].floor);
    start(creatureLevel(art));
    for (int32_t k = 0; k < 3; ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.floor);
        const int32_t i = spawn(40 * k + 2, 20, CreatureState_Fall);
        EXPECT_EQ(c.updates, updatesWhile(i, CreatureState_Fall));
        EXPECT_EQ(c.landed, state(i));
        EXPECT_EQ(c.y, y(i));
    }
    // The splat ends in the update in which its animation reaches the last frame.
    int32_t lastFrame = -1;
    int32_t updates = 0;
    while (state(1) == CreatureState_Splat && updates < 100) {
        lastFrame = anim(1)->frame();
        update(1, 1);
        ++updates;
    }
    EXPECT_EQ(CreatureState_Gone, state(1));
    EXPECT_EQ(SeqSplatFrames - 2, lastFrame);
    EXPECT_EQ(nullptr, anim(1));
    EXPECT_EQ(1, myWorld->myCreaturesGone);
}

TEST_F(CreatureMotionTest, FloatersSinkTwoRowsAStepAndLandInWaterAsTheCounterSays)
{
    LevelArt art = emptyArt(120, 200);
    fill(art, 0, 100, 120, 100);
    start(creatureLevel(art));
    // A floater falls one step, then floats; one that lands in its falling step still floats.
    const int32_t a = spawn(2, 20, CreatureState_Fall);
    *myWorld->myCreatureFloater.at(a) = 1;
    update(a, 1);
    EXPECT_EQ(CreatureState_Float, state(a));
    EXPECT_EQ(25, y(a));
    update(a, 10);
    EXPECT_EQ(45, y(a));
    // From an odd row it sinks one row into the ground (both rows tested are solid) and steps
    // up onto it with its first walking step.
    EXPECT_EQ(28, updatesWhile(a, CreatureState_Float));
    EXPECT_EQ(CreatureState_Walk, state(a));
    EXPECT_EQ(101, y(a));
    update(a, 1);
    EXPECT_EQ(100, y(a));

    const int32_t b = spawn(30, 97, CreatureState_Fall);
    *myWorld->myCreatureFloater.at(b) = 1;
    update(b, 1);
    EXPECT_EQ(CreatureState_Float, state(b));
    EXPECT_EQ(100, y(b));
    update(b, 1);
    EXPECT_EQ(CreatureState_Walk, state(b));

    // Water over columns 60 .. 84, rows 90 .. 112: a short fall drowns, a long one splats.
    myWorld->addWaterZone(60, 80, 0);
    const int32_t c = spawn(62, 95, CreatureState_Fall);
    update(c, 1);
    EXPECT_EQ(CreatureState_Drown, state(c));
    const int32_t d = spawn(70, 95, CreatureState_Fall);
    *myWorld->myCreatureCounter.at(d) = 61;
    update(d, 1);
    EXPECT_EQ(CreatureState_Splat, state(d));
}

TEST_F(CreatureMotionTest, TheProbeAheadAndWhatTheWalkerMakesOfIt)
{
    // Each case has a 60-column band; its walker stands at x = 10 of the band on row 100, with
    // the floor's top row there and a column of terrain at its front foot.
    struct Case {
        const char* name;
        int32_t dir;
        int32_t floorTop;   // 0: no floor
        int32_t top, rows;  // solid rows at the front foot's column (none when rows is 0)
        int32_t probe;
    };
    const Case cases[] = {
        {"flat", CreatureDir_Right, 100, 0, 0, 0},
        {"step of three", CreatureDir_Right, 100, 97, 3, 3},
        {"wall", CreatureDir_Right, 100, 90, 10, 7},
        {"six is still a step", CreatureDir_Right, 100, 94, 6, 6},
        {"no ground", CreatureDir_Right, 0, 0, 0, -7},
        {"drop of four", CreatureDir_Right, 104, 0, 0, -4},
        {"left walker's front foot is x", CreatureDir_Left, 100, 98, 2, 2},
    };
    const int32_t n = sizeof(cases) / sizeof(cases[0]);
    LevelArt art = emptyArt(60 * n, 200);
    for (int32_t k = 0; k < n; ++k) {
        const Case& c = cases[k];
        if (c.floorTop)
            fill(art, 60 * k, c.floorTop, 60, 20);
        if (c.rows > 0)
            fill(art, 60 * k + (c.dir == CreatureDir_Right ? 22 : 10), c.top, 1, c.rows);
    }
    start(creatureLevel(art));
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i = spawn(60 * k + 10, 100, CreatureState_Walk, cases[k].dir);
        EXPECT_EQ(cases[k].probe, myWorld->probeSurface(i)) << cases[k].name;
    }
    // The step up is climbed in one update; the wall turns the walker, which moves one pixel
    // the other way in the same update; with no ground it starts to fall; the drop is stepped
    // down.
    update(1, 1);
    EXPECT_EQ(97, y(1));
    EXPECT_EQ(71, x(1));
    update(2, 1);
    EXPECT_EQ(CreatureDir_Left, dir(2));
    EXPECT_EQ(129, x(2));
    EXPECT_EQ(1, anim(2)->sequence());
    update(4, 1);
    EXPECT_EQ(CreatureState_Fall, state(4));
    EXPECT_EQ(250, x(4));
    update(5, 1);
    EXPECT_EQ(104, y(5));
    EXPECT_EQ(311, x(5));
}

TEST_F(CreatureMotionTest, ClimbersClimbToTheTopOrFallAwayFromTheirWall)
{
    // Floor on row 100, a wall in columns 50 .. 59 from row 60, and over the second climber a
    // ceiling that its head meets.
    LevelArt art = emptyArt(200, 200);
    fill(art, 0, 100, 200, 20);
    fill(art, 50, 60, 10, 40);
    fill(art, 150, 60, 10, 40);
    fill(art, 130, 70, 19, 6);
    start(creatureLevel(art));

    const int32_t a = spawn(38, 100);
    *myWorld->myCreatureClimber.at(a) = 1;
    update(a, 1);
    ASSERT_EQ(CreatureState_Climb, state(a));
    EXPECT_EQ(38, x(a));  // meeting the wall ends the update
    EXPECT_EQ(9, anim(a)->sequence());
    update(a, 10);
    EXPECT_EQ(90, y(a));
    EXPECT_EQ(31, updatesWhile(a, CreatureState_Climb));
    EXPECT_EQ(CreatureState_Walk, state(a));
    EXPECT_EQ(59, y(a));
    EXPECT_EQ(45, x(a));
    update(a, 1);
    EXPECT_EQ(60, y(a));  // stepped down onto the wall's top

    // The head meets the ceiling when it reaches row 75: the climber falls, facing away.
    const int32_t b = spawn(138, 100);
    *myWorld->myCreatureClimber.at(b) = 1;
    update(b, 1);
    ASSERT_EQ(CreatureState_Climb, state(b));
    EXPECT_EQ(8, updatesWhile(b, CreatureState_Climb));
    EXPECT_EQ(CreatureState_Fall, state(b));
    EXPECT_EQ(CreatureDir_Left, dir(b));
    EXPECT_EQ(92, y(b));
}

TEST_F(CreatureMotionTest, AClimberBesideABlockerTurnsInsteadOfClimbing)
{
    LevelArt art = emptyArt(100, 150);
    fill(art, 0, 100, 100, 20);
    fill(art, 50, 60, 10, 40);
    start(creatureLevel(art));
    const int32_t blocker = spawn(30, 100, CreatureState_Block);
    const int32_t climber = spawn(38, 100);
    *myWorld->myCreatureClimber.at(climber) = 1;
    update(climber, 1);
    EXPECT_EQ(CreatureState_Walk, state(climber));
    EXPECT_EQ(CreatureDir_Left, dir(climber));
    EXPECT_EQ(38, x(climber));  // the turn ends the update: no step
    EXPECT_EQ(CreatureState_Block, state(blocker));
}

TEST_F(CreatureMotionTest, ExitsCountTheBackFootAndTheExitAnimationLeadsHome)
{
    // Theme 0's exit box is (23, 35, 12, 21) from the exit: columns 123 .. 135, rows 35 .. 56.
    LevelArt art = emptyArt(250, 100);
    fill(art, 0, 50, 250, 20);
    LevelBuilder level = creatureLevel(art);
    level.exit(100, 0);
    start(level);
    const int32_t right = spawn(100, 50, CreatureState_Walk, CreatureDir_Right);
    int32_t updates = updatesWhile(right, CreatureState_Walk);
    EXPECT_EQ(24, updates);  // the front foot was in the box from x = 111; the back foot at 123
    EXPECT_EQ(CreatureState_Exit, state(right));
    EXPECT_EQ(123, x(right));
    EXPECT_EQ(1, myWorld->myCreaturesSaved);
    EXPECT_EQ(0, myWorld->myCreaturesHome);

    const int32_t left = spawn(160, 50, CreatureState_Walk, CreatureDir_Left);
    EXPECT_EQ(38, updatesWhile(left, CreatureState_Walk));
    EXPECT_EQ(123, x(left));  // its back foot at 135

    // The exit animation plays to its last frame; then the creature is home.
    int32_t k = 0;
    while (state(right) == CreatureState_Exit && k < 100) {
        update(right, 1);
        ++k;
    }
    EXPECT_EQ(2 * (SeqExitFrames - 1), k);
    EXPECT_EQ(CreatureState_Gone, state(right));
    EXPECT_EQ(1, myWorld->myCreaturesHome);
    EXPECT_EQ(1, myWorld->myCreaturesGone);
    EXPECT_EQ(2, myWorld->myCreaturesSaved);
}

TEST_F(CreatureMotionTest, ABoxEntirelyOutsideTheLevelLeavesPlay)
{
    start(creatureLevel(emptyArt(100, 80)));
    struct Case {
        int32_t x, y;
        bool out;
    };
    const Case cases[] = {
        {0, 0, true},                                                        // the foot row at the top edge
        {0, 1, false},   {100, 40, false},                                   // x equal to the width still counts as in
        {101, 40, true}, {-12, 40, false}, {-13, 40, true}, {0, 96, false},  // y - 17 = 79, the last row
        {0, 97, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.out, myWorld->creatureOutOfLevel(c.x, c.y, 12, 17)) << c.x << ", " << c.y;

    // A walker stepping off the right edge falls and is removed when it is below the level.
    const int32_t i = spawn(95, 60, CreatureState_Fall);
    int32_t updates = 0;
    while (state(i) != CreatureState_Gone && updates < 100) {
        update(i, 1);
        ++updates;
    }
    EXPECT_EQ(8, updates);  // y 100 > 96 after eight falling steps
    EXPECT_EQ(1, myWorld->myCreaturesGone);
    EXPECT_EQ(nullptr, anim(i));
}

TEST_F(CreatureMotionTest, TimedStatesFinishWithoutAnAnimationOrWithTooFewFrames)
{
    // A creature whose animation could not be made, or whose sequence has no frames, counts as
    // at the end of it; a fuse-out of fewer than five frames explodes at once.
    LevelArt art = emptyArt(200, 150);
    fill(art, 0, 100, 200, 50);
    start(creatureLevel(art));
    LevelWorld& w = *myWorld;
    const int32_t a = spawn(20, 100, CreatureState_Splat);
    delete anim(a);
    *w.myCreatureAnims.at(a) = nullptr;
    update(a, 1);
    EXPECT_EQ(CreatureState_Gone, state(a));

    const int32_t b = spawn(60, 100, CreatureState_Drown);
    anim(b)->setFrameList(ByteArray());
    update(b, 1);
    EXPECT_EQ(CreatureState_Gone, state(b));

    const int32_t c = spawn(100, 100, CreatureState_FuseOut);
    ByteArray three(3);
    anim(c)->setFrameList(three);
    update(c, 1);
    EXPECT_EQ(CreatureState_Explode, state(c));
    update(c, 1);
    EXPECT_EQ(CreatureState_Gone, state(c));
    EXPECT_EQ(3, w.myCreaturesGone);
}
