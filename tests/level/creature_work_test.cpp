// The terrain-working states: the builder's bridge and shrug, clearing ahead, carving
// diagonally, clearing downwards, throwing and carving a tunnel ahead.
#include "tests/level/worker_fixture.h"

#include "draw2d/Image.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Open ground: solid from row `floor` down.
LevelArt groundArt(int32_t width, int32_t height, int32_t floor)
{
    LevelArt art = emptyArt(width, height);
    fill(art, 0, floor, width, height - floor);
    return art;
}

}  // namespace

class CreatureWorkTest : public WorkerTest {
protected:
    // The bricks laid so far, each position once (a brick frame lasts two updates).
    std::vector<std::pair<int32_t, int32_t>> bricks()
    {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (int32_t k = 0; k < myWorld->myBrickX.length(); ++k) {
            const std::pair<int32_t, int32_t> b(*myWorld->myBrickX.at(k), *myWorld->myBrickY.at(k));
            if (out.empty() || out.back() != b)
                out.push_back(b);
        }
        return out;
    }
};

TEST_F(CreatureWorkTest, BuilderLaysTwelveBricksUpwardsThenShrugsAndWalks)
{
    start(creatureLevel(groundArt(400, 140, 100)));
    const int32_t i = spawn(50, 100, CreatureState_Build);
    updatesWhile(i, CreatureState_Build);
    ASSERT_EQ(CreatureState_BuildDone, state(i));
    EXPECT_EQ(113, x(i));
    EXPECT_EQ(76, y(i));

    const int32_t left[] = {51, 57, 66, 72, 78, 84, 90, 96, 102, 108, 114, 120};
    const std::vector<std::pair<int32_t, int32_t>> laid = bricks();
    ASSERT_EQ(12u, laid.size());
    for (int32_t k = 0; k < 12; ++k) {
        EXPECT_EQ(left[k], laid[k].first) << k;
        EXPECT_EQ(100 - 2 * k, laid[k].second) << k;
    }
    // Each brick twice, one for each update of its frame.
    EXPECT_EQ(24, myWorld->myBrickX.length());
    // The first brick fills columns 51 to 62 of rows 98 and 99.
    for (int32_t px : {51, 62}) {
        EXPECT_TRUE(solid(px, 98));
        EXPECT_TRUE(solid(px, 99));
    }
    EXPECT_FALSE(solid(50, 99));
    EXPECT_FALSE(solid(63, 99));
    EXPECT_FALSE(solid(51, 97));
    // The last one: columns 120 to 131 of rows 76 and 77.
    EXPECT_TRUE(solid(131, 76));
    EXPECT_FALSE(solid(132, 77));
    EXPECT_FALSE(solid(120, 75));

    // The shrug plays to its last frame, then the creature walks.
    EXPECT_GE(updatesWhile(i, CreatureState_BuildDone), 2 * (ShrugFrames - 1) - 1);
    EXPECT_EQ(CreatureState_Walk, state(i));
    EXPECT_EQ(CreatureState_BuildDone, *myWorld->myCreatureSubState.at(i));

    // Facing left the bricks start at x - 1, x - 6 and then 13 ahead; the climb is the same.
    const int32_t j = spawn(390, 100, CreatureState_Build, CreatureDir_Left);
    const size_t before = bricks().size();
    updatesWhile(j, CreatureState_Build);
    ASSERT_EQ(CreatureState_BuildDone, state(j));
    EXPECT_EQ(327, x(j));
    EXPECT_EQ(76, y(j));
    const std::vector<std::pair<int32_t, int32_t>> leftward = bricks();
    ASSERT_EQ(before + 12, leftward.size());
    const int32_t leftColumns[] = {389, 384, 374, 368, 362, 356, 350, 344, 338, 332, 326, 320};
    for (int32_t k = 0; k < 12; ++k) {
        EXPECT_EQ(leftColumns[k], leftward[before + static_cast<size_t>(k)].first) << k;
        EXPECT_EQ(100 - 2 * k, leftward[before + static_cast<size_t>(k)].second) << k;
    }

    // Building again first moves on 12 pixels, once.
    const int32_t x0 = x(i);
    myWorld->setCreatureState(CreatureState_Build, i);
    update(i, 1);
    EXPECT_EQ(x0 + 12, x(i));
    EXPECT_EQ(-1, *myWorld->myCreatureSubState.at(i));
}

TEST_F(CreatureWorkTest, BuilderFacingAWallAtBrickHeightTurnsAtFrameZero)
{
    LevelArt art = groundArt(200, 140, 100);
    fill(art, 78, 40, 12, 60);
    start(creatureLevel(art));
    const int32_t i = spawn(50, 100, CreatureState_Build);
    int32_t frameAtTurn = -1;
    for (int32_t n = 0; n < 500 && state(i) == CreatureState_Build; ++n) {
        frameAtTurn = frame(i);
        update(i, 1);
    }
    // The turning update stood at frame 0: it came from the last frame or stayed at 0.
    EXPECT_TRUE(frameAtTurn == 0 || frameAtTurn == BuildFrames - 1) << frameAtTurn;
    EXPECT_EQ(CreatureState_Walk, state(i));
    EXPECT_EQ(CreatureDir_Left, dir(i));
    // The first bricks were laid; the wall stood 18 ahead of the creature at the turn.
    EXPECT_EQ(4u, bricks().size());
    EXPECT_TRUE(solid(x(i) + 18, y(i) - 1));
    const int32_t x0 = x(i);
    update(i, 2);
    EXPECT_EQ(x0 - 2, x(i));
}

TEST_F(CreatureWorkTest, BuilderWithItsHeadAtTheTopTurnsAndWalks)
{
    start(creatureLevel(groundArt(200, 140, 18)));
    const int32_t i = spawn(50, 18, CreatureState_Build);
    update(i, 1);
    EXPECT_EQ(CreatureState_Walk, state(i));
    EXPECT_EQ(CreatureDir_Left, dir(i));
    EXPECT_EQ(0, myWorld->myBrickX.length());
}

TEST_F(CreatureWorkTest, ClearAheadByWhatLiesInFront)
{
    struct Case {
        const char* name;
        int32_t dir;
        int32_t wallX, wallW;   // solid columns in rows 60 to 99
        int32_t zoneX, zoneY;   // a block zone of two columns and three rows (x -1: none)
        int32_t state, endDir;  // after the first update at the last frame
        int32_t clearedX;       // a wall column cleared in rows 83 to 99, or -1
        int32_t keptX;          // a wall column left solid in rows 83 to 99
    };
    // Each case in a band of its own, its creature at (50, 100) of the band.
    const Case cases[] = {
        // The rectangle starts at the creature's column after its step: 51 to 68.
        {"wall ahead", CreatureDir_Right, 62, 40, -1, 0, CreatureState_ClearAhead, CreatureDir_Right, 68, 69},
        // Nothing solid within 7 columns of the front.
        {"open", CreatureDir_Right, 70, 20, -1, 0, CreatureState_Walk, CreatureDir_Right, -1, 70},
        // A block zone at (x + 18, y - 8): it turns without clearing.
        {"zone ahead", CreatureDir_Right, 62, 40, 69, 91, CreatureState_Walk, CreatureDir_Left, -1, 62},
        // A zone low in the scanned columns: one turn, and nothing cut from the wall.
        {"zone in the scan", CreatureDir_Right, 62, 40, 64, 97, CreatureState_Walk, CreatureDir_Left, -1, 62},
        // Facing left the rectangle still reaches right from the creature: columns 49 to 66.
        {"wall behind", CreatureDir_Left, 20, 30, -1, 0, CreatureState_ClearAhead, CreatureDir_Left, 49, 48},
    };
    constexpr int32_t Band = 150;
    LevelArt art = groundArt(Band * 5, 140, 100);
    for (int32_t k = 0; k < 5; ++k)
        fill(art, Band * k + cases[k].wallX, 60, cases[k].wallW, 40);
    start(creatureLevel(art));
    for (int32_t k = 0; k < 5; ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        const int32_t ox = Band * k;
        if (c.zoneX >= 0)
            myWorld->addBlockZone(ox + c.zoneX, c.zoneY, 1, 2);
        const int32_t i = spawn(ox + 50, 100, CreatureState_ClearAhead, c.dir);
        for (int32_t n = 0; n < 100 && x(i) == ox + 50 && state(i) == CreatureState_ClearAhead; ++n)
            update(i, 1);
        EXPECT_EQ(c.state, state(i));
        EXPECT_EQ(c.endDir, dir(i));
        if (c.state == CreatureState_ClearAhead) {
            EXPECT_EQ(ox + 50 + (c.dir == CreatureDir_Right ? 1 : -1), x(i));
        }
        if (c.clearedX >= 0) {
            for (int32_t row : {83, 99})
                EXPECT_FALSE(solid(ox + c.clearedX, row)) << row;
            EXPECT_TRUE(solid(ox + c.clearedX, 82));
        }
        for (int32_t row : {83, 99})
            EXPECT_TRUE(solid(ox + c.keptX, row)) << row;
        if (c.zoneX >= 0)
            myWorld->myBlockZones.resize(0);
    }
}

TEST_F(CreatureWorkTest, ClearAheadGrowsTheDirtyRectangleOverWhatItClears)
{
    LevelArt art = groundArt(200, 140, 100);
    fill(art, 62, 60, 40, 40);
    start(creatureLevel(art));
    const int32_t i = spawn(50, 100, CreatureState_ClearAhead);
    for (int32_t n = 0; n < 100 && x(i) == 50; ++n)
        update(i, 1);
    // (51, 82) and 18 x 17 from there.
    EXPECT_EQ(51, myWorld->myDirtyRect[0]);
    EXPECT_EQ(82, myWorld->myDirtyRect[1]);
    EXPECT_EQ(69, myWorld->myDirtyRect[2]);
    EXPECT_EQ(99, myWorld->myDirtyRect[3]);
}

TEST_F(CreatureWorkTest, CarveDiagonalMovesTwoAndTwoAtFrameFourAndCarvesEachTime)
{
    // From walking: a change to this state from a fall keeps the fall's animation.
    const auto carver = [this](int32_t x0) {
        const int32_t i = spawn(x0, 100);
        myWorld->setCreatureState(CreatureState_CarveDiagonal, i);
        return i;
    };
    constexpr int32_t Band = 150;
    // The skill's slot has the loader make the carve image.
    start(creatureLevel(groundArt(Band * 3, 140, 100)).skill(SkillId_CarveDiagonal, 5));
    ASSERT_NE(nullptr, myWorld->myCarveImageB);
    const int32_t open = carver(50);
    // Two animation cycles: frame 4 lasts two updates in each.
    update(open, 4 * CarveDiagonalFrames);
    EXPECT_EQ(CreatureState_CarveDiagonal, state(open));
    EXPECT_EQ(58, x(open));
    EXPECT_EQ(108, y(open));
    // The 5 x 5 stencil at (x, y - 5) after each move: (52, 97) first, (58, 103) last.
    EXPECT_FALSE(solid(52, 100));
    EXPECT_FALSE(solid(62, 107));
    EXPECT_TRUE(solid(51, 100));
    EXPECT_TRUE(solid(63, 107));
    EXPECT_TRUE(solid(58, 108));

    // A block zone at (x + 14, y + 2) stops it in place.
    myWorld->addBlockZone(Band + 64, 102, 1, 1);
    const int32_t zoned = carver(Band + 50);
    updatesWhile(zoned, CreatureState_CarveDiagonal, 40);
    EXPECT_EQ(CreatureState_Walk, state(zoned));
    EXPECT_EQ(Band + 50, x(zoned));
    EXPECT_EQ(100, y(zoned));

    // Without its carve image it has nothing to carve with and walks, where it stands.
    delete myWorld->myCarveImageB;
    myWorld->myCarveImageB = nullptr;
    const int32_t bare = carver(2 * Band + 50);
    updatesWhile(bare, CreatureState_CarveDiagonal, 40);
    EXPECT_EQ(CreatureState_Walk, state(bare));
    EXPECT_EQ(2 * Band + 50, x(bare));
    EXPECT_EQ(100, y(bare));
    EXPECT_TRUE(solid(2 * Band + 50, 100));
}

TEST_F(CreatureWorkTest, ClearDownDigsTheGroundLeavesAtTheBottomAndStopsOverAZone)
{
    constexpr int32_t Band = 150;
    start(creatureLevel(groundArt(Band * 3, 140, 100)));
    const int32_t digger = spawn(50, 100, CreatureState_ClearDown);
    for (int32_t n = 0; n < 40 && y(digger) == 100; ++n)
        update(digger, 1);
    // Columns 50 to 66 of rows 84 to 103 cleared; it steps down onto row 104.
    EXPECT_EQ(CreatureState_ClearDown, state(digger));
    EXPECT_EQ(104, y(digger));
    EXPECT_FALSE(solid(50, 103));
    EXPECT_FALSE(solid(66, 100));
    EXPECT_TRUE(solid(67, 103));
    EXPECT_TRUE(solid(50, 104));
    EXPECT_EQ(50, myWorld->myDirtyRect[0]);
    EXPECT_EQ(83, myWorld->myDirtyRect[1]);
    EXPECT_EQ(67, myWorld->myDirtyRect[2]);
    EXPECT_EQ(103, myWorld->myDirtyRect[3]);

    // Three rows above the bottom it leaves play.
    const int32_t bottom = spawn(Band + 50, 137, CreatureState_ClearDown);
    updatesWhile(bottom, CreatureState_ClearDown, 40);
    EXPECT_EQ(CreatureState_Gone, state(bottom));
    EXPECT_EQ(nullptr, anim(bottom));

    // A block zone in the rows under its feet: it walks on, nothing cleared.
    myWorld->addBlockZone(2 * Band + 55, 102, 3, 3);
    const int32_t zoned = spawn(2 * Band + 50, 100, CreatureState_ClearDown);
    updatesWhile(zoned, CreatureState_ClearDown, 40);
    EXPECT_EQ(CreatureState_Walk, state(zoned));
    EXPECT_TRUE(solid(2 * Band + 50, 100));
    EXPECT_TRUE(solid(2 * Band + 60, 99 + 1));
}

TEST_F(CreatureWorkTest, ThrowLaunchesOneProjectileAFromTheSideItFaces)
{
    LevelBuilder level = creatureLevel(groundArt(300, 140, 100));
    level.skill(SkillId_Throw, 5);
    start(level);
    struct Case {
        int32_t dir;
        int32_t x;  // the projectile's start column for a creature at (x0, 100)
        int32_t kind;
    };
    const Case cases[] = {{CreatureDir_Right, 66, ProjectileKind_Right}, {CreatureDir_Left, 150, ProjectileKind_Left}};
    const int32_t x0[] = {50, 150};
    for (int32_t k = 0; k < 2; ++k) {
        const Case& c = cases[k];
        const int32_t i = spawn(x0[k], 100, CreatureState_Throw, c.dir);
        EXPECT_LE(updatesWhile(i, CreatureState_Throw, 100), 2 * ThrowFrames);
        EXPECT_EQ(CreatureState_Walk, state(i));
        ASSERT_EQ(k + 1, myWorld->myProjectileCount);
        EXPECT_EQ(c.x << 16, *myWorld->myProjectileX.at(k));
        EXPECT_EQ(83 << 16, *myWorld->myProjectileY.at(k));
        EXPECT_EQ(c.kind, *myWorld->myProjectileKind.at(k));
    }
}

TEST_F(CreatureWorkTest, CarveAheadCutsTwoStencilsWhileTerrainIsInReach)
{
    constexpr int32_t Band = 150;
    LevelArt art = groundArt(Band * 4, 140, 100);
    for (int32_t k : {0, 2, 3})
        fill(art, Band * k + 62, 60, 60, 40);
    start(creatureLevel(art));
    // The wall is in reach at row y - 8: both 5 x 5 stencils are cut at row y - 6, at x + 1 and
    // x + 12.
    const int32_t carver = spawn(50, 100, CreatureState_CarveAhead);
    update(carver, 1);
    EXPECT_EQ(CreatureState_CarveAhead, state(carver));
    EXPECT_FALSE(solid(62, 94));
    EXPECT_FALSE(solid(66, 98));
    EXPECT_TRUE(solid(67, 96));
    EXPECT_TRUE(solid(62, 99));
    EXPECT_TRUE(solid(62, 93));

    // Nothing within reach: it walks.
    const int32_t open = spawn(Band + 50, 100, CreatureState_CarveAhead);
    update(open, 1);
    EXPECT_EQ(CreatureState_Walk, state(open));

    // A block zone in reach at row y - 8: it turns and walks, nothing carved.
    myWorld->addBlockZone(2 * Band + 60, 91, 2, 2);
    const int32_t zoned = spawn(2 * Band + 50, 100, CreatureState_CarveAhead);
    update(zoned, 1);
    EXPECT_EQ(CreatureState_Walk, state(zoned));
    EXPECT_EQ(CreatureDir_Left, dir(zoned));
    EXPECT_TRUE(solid(2 * Band + 62, 94));

    // Without its carve image there is nothing to carve with: it walks, the wall untouched.
    const int32_t bare = spawn(3 * Band + 50, 100, CreatureState_CarveAhead);
    delete myWorld->myCarveImageB;
    myWorld->myCarveImageB = nullptr;
    update(bare, 1);
    EXPECT_EQ(CreatureState_Walk, state(bare));
    EXPECT_TRUE(solid(3 * Band + 62, 94));
}

TEST_F(CreatureWorkTest, TimedActionsHappenAtTheLastFrameOfAShortListOrWithoutAnAnimation)
{
    start(creatureLevel(groundArt(400, 140, 100)).skill(SkillId_Throw, 5).skill(SkillId_CarveDiagonal, 5));
    LevelWorld& w = *myWorld;
    // A thrower whose list ends before the throwing frame throws once, at its last frame.
    const int32_t shortThrow = spawn(50, 100, CreatureState_Throw);
    anim(shortThrow)->setFrameList(ByteArray(3));
    updatesWhile(shortThrow, CreatureState_Throw, 40);
    EXPECT_EQ(CreatureState_Walk, state(shortThrow));
    EXPECT_EQ(1, w.myProjectileCount);

    // Without an animation: thrown at once, and the creature walks.
    const int32_t bare = spawn(150, 100, CreatureState_Throw);
    delete anim(bare);
    *w.myCreatureAnims.at(bare) = nullptr;
    update(bare, 1);
    EXPECT_EQ(CreatureState_Walk, state(bare));
    EXPECT_EQ(2, w.myProjectileCount);

    // A diagonal carver with two frames carves at its second.
    const int32_t carver = spawn(250, 100);
    w.setCreatureState(CreatureState_CarveDiagonal, carver);
    anim(carver)->setFrameList(ByteArray(2));
    update(carver, 8);
    EXPECT_EQ(CreatureState_CarveDiagonal, state(carver));
    EXPECT_EQ(258, x(carver));
    EXPECT_EQ(108, y(carver));
}

TEST_F(CreatureWorkTest, ABuilderGivenItsSkillInPlayBuildsItsBridgeThroughTheLevelStep)
{
    LevelArt art = emptyArt(600, 100);
    fill(art, 0, 80, 600, 20);
    LevelBuilder level;
    level.creatures(1).time(300).terrain(art).entrance(10, 0).exit(-1000, -1000).skill(SkillId_Build, 2);
    start(level);
    LevelWorld& w = *myWorld;
    int32_t steps = 0;
    while (steps < 200 && !(w.myCreaturesReleased == 1 && *w.myCreatureState.at(0) == CreatureState_Walk)) {
        w.step();
        ++steps;
    }
    ASSERT_EQ(CreatureState_Walk, state(0));
    ASSERT_TRUE(w.assignSkill(0));
    EXPECT_EQ(1, *w.mySkillCounts.at(0));
    const int32_t x0 = x(0);
    for (int32_t n = 0; n < 1000 && state(0) == CreatureState_Build; ++n)
        ASSERT_EQ(PlayState_Running, w.step());
    ASSERT_EQ(CreatureState_BuildDone, state(0));
    const std::vector<std::pair<int32_t, int32_t>> laid = bricks();
    ASSERT_EQ(12u, laid.size());
    EXPECT_EQ(x0 + 1, laid[0].first);
    for (size_t k = 1; k < laid.size(); ++k) {
        EXPECT_EQ(k == 2 ? 9 : 6, laid[k].first - laid[k - 1].first) << k;
        EXPECT_EQ(-2, laid[k].second - laid[k - 1].second) << k;
    }
    EXPECT_EQ(x0 + 63, x(0));
    EXPECT_EQ(80 - 24, y(0));
}
