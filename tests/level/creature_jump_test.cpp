// The jumps (long, high, up to a ceiling) and the zone crawl around block zones.
#include "tests/level/worker_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

LevelArt groundArt(int32_t width, int32_t height, int32_t floor)
{
    LevelArt art = emptyArt(width, height);
    fill(art, 0, floor, width, height - floor);
    return art;
}

std::vector<int32_t> repeated(std::vector<int32_t> out, int32_t value, int32_t n)
{
    out.insert(out.end(), static_cast<size_t>(n), value);
    return out;
}

}  // namespace

class CreatureJumpTest : public WorkerTest {
protected:
    // The change of y in each update while the creature stays in `in` (at most limit updates),
    // and the x moves with them.
    std::vector<int32_t> risesWhile(int32_t i, int32_t in, std::vector<int32_t>* dxs = nullptr, int32_t limit = 200)
    {
        std::vector<int32_t> dys;
        for (int32_t n = 0; n < limit && state(i) == in; ++n) {
            const int32_t x0 = x(i);
            const int32_t y0 = y(i);
            update(i, 1);
            dys.push_back(y(i) - y0);
            if (dxs)
                dxs->push_back(x(i) - x0);
        }
        return dys;
    }
};

TEST_F(CreatureJumpTest, LongJumpOnFlatGroundRisesThreeTwoOneHoversAndComesDownAlike)
{
    start(creatureLevel(groundArt(400, 140, 100)));
    const int32_t i = spawn(50, 100, CreatureState_LongJump);
    std::vector<int32_t> dxs;
    const std::vector<int32_t> dys = risesWhile(i, CreatureState_LongJump, &dxs);
    std::vector<int32_t> expected;
    for (const int32_t dy : {-3, -2, -1})
        expected = repeated(expected, dy, 5);
    expected = repeated(expected, 0, 6);
    for (const int32_t dy : {1, 2, 3})
        expected = repeated(expected, dy, 5);
    // The landing step comes down 3 onto row 100 and the lift puts the feet one row up.
    expected.back() = 2;
    EXPECT_EQ(expected, dys);
    EXPECT_EQ(std::vector<int32_t>(expected.size(), 6), dxs);
    EXPECT_EQ(CreatureState_Walk, state(i));
    EXPECT_EQ(99, y(i));
}

TEST_F(CreatureJumpTest, LongJumpThatHitsACeilingFalls)
{
    LevelArt art = groundArt(400, 140, 100);
    fill(art, 0, 0, 400, 71);
    start(creatureLevel(art));
    const int32_t i = spawn(50, 100, CreatureState_LongJump);
    // Rising 3 a step, the head reaches row 70 at y 85.
    EXPECT_EQ(std::vector<int32_t>(5, -3), risesWhile(i, CreatureState_LongJump));
    EXPECT_EQ(CreatureState_Fall, state(i));
    EXPECT_EQ(85, y(i));
    EXPECT_EQ(0, counter(i));
}

TEST_F(CreatureJumpTest, HighJumpRisesSevenAndMovesTwo)
{
    start(creatureLevel(groundArt(200, 140, 100)));
    const int32_t i = spawn(50, 100, CreatureState_HighJump);
    std::vector<int32_t> dxs;
    std::vector<int32_t> dys;
    for (int32_t n = 0; n < 4; ++n) {
        const int32_t x0 = x(i);
        const int32_t y0 = y(i);
        update(i, 1);
        dxs.push_back(x(i) - x0);
        dys.push_back(y(i) - y0);
    }
    EXPECT_EQ((std::vector<int32_t>{-7, -7, -7, -6}), dys);
    EXPECT_EQ((std::vector<int32_t>{2, 2, 2, 2}), dxs);
    EXPECT_EQ(CreatureState_HighJump, state(i));
}

TEST_F(CreatureJumpTest, LiftsInAColumnSolidToTheTopStopAtTheTopEdge)
{
    // A one-pixel pillar through the whole level; each jumper lands with the tested point in it
    // and its head point beside it free.
    LevelArt art = groundArt(300, 140, 100);
    fill(art, 80, 0, 1, 140);
    fill(art, 200, 0, 1, 140);
    start(creatureLevel(art));

    // The long jump lifts while its foot (x, y) is solid: up to row -1, out of the level.
    const int32_t longJumper = spawn(74, 100, CreatureState_LongJump);
    update(longJumper, 1);
    EXPECT_EQ(80, x(longJumper));
    EXPECT_EQ(-1, y(longJumper));
    EXPECT_EQ(CreatureState_Gone, state(longJumper));

    // The high jump lifts while its head point (x, y - 17) is solid: until that is row -1.
    const int32_t highJumper = spawn(198, 100, CreatureState_HighJump);
    update(highJumper, 1);
    EXPECT_EQ(200, x(highJumper));
    EXPECT_EQ(16, y(highJumper));
    EXPECT_EQ(CreatureState_Walk, state(highJumper));
}

TEST_F(CreatureJumpTest, CeilingJumpWithoutACeilingRisesThirtySevenInTenSteps)
{
    start(creatureLevel(groundArt(200, 140, 100)));
    const int32_t i = spawn(50, 100, CreatureState_CeilingJump);
    const std::vector<int32_t> dys = risesWhile(i, CreatureState_CeilingJump);
    EXPECT_EQ((std::vector<int32_t>{-7, -6, -6, -5, -4, -3, -3, -2, -1, 0, 0}), dys);
    EXPECT_EQ(63, y(i));
    EXPECT_EQ(CreatureState_Fall, state(i));
}

TEST_F(CreatureJumpTest, CeilingJumpHangsUnderACeilingAndMovesAlongItToItsEnd)
{
    // A ceiling over columns 0 to 79 with its lowest row at 70.
    LevelArt art = groundArt(200, 140, 100);
    fill(art, 0, 0, 80, 71);
    start(creatureLevel(art));
    const int32_t i = spawn(50, 100, CreatureState_CeilingJump);
    // 7 and 6 up; the next rise would reach the ceiling: it hangs with its head on row 70.
    update(i, 3);
    EXPECT_EQ(87, y(i));
    EXPECT_EQ(-1, counter(i));
    EXPECT_EQ(50, x(i));
    // One pixel a step, at the same height, while the ceiling lies over either head corner.
    std::vector<int32_t> dxs;
    const std::vector<int32_t> dys = risesWhile(i, CreatureState_CeilingJump, &dxs);
    EXPECT_EQ(std::vector<int32_t>(30, 0), dys);
    EXPECT_EQ(std::vector<int32_t>(30, 1), dxs);
    EXPECT_EQ(80, x(i));
    EXPECT_EQ(CreatureState_Fall, state(i));
}

using ZoneCrawlTest = CreatureJumpTest;

TEST_F(ZoneCrawlTest, CrawlerGoesRoundAFreeStandingZone)
{
    // A solid block that is also a block zone, standing free.
    LevelArt art = emptyArt(300, 250);
    fill(art, 100, 100, 64, 32);
    start(creatureLevel(art));
    myWorld->addBlockZone(100, 100, 64, 32);
    const int32_t i = spawn(120, 100, CreatureState_ZoneCrawl);
    // Each change of direction with the position it was made at and the animation's sequence.
    struct Turn {
        int32_t dir, x, y, sequence;
        bool operator==(const Turn& o) const { return dir == o.dir && x == o.x && y == o.y && sequence == o.sequence; }
    };
    std::vector<Turn> turns;
    int32_t last = dir(i);
    for (int32_t n = 0; n < 1000 && state(i) == CreatureState_ZoneCrawl && turns.size() < 4; ++n) {
        update(i, 1);
        if (dir(i) != last)
            turns.push_back({dir(i), x(i), y(i), anim(i) ? anim(i)->sequence() : -1});
        last = dir(i);
    }
    EXPECT_EQ(CreatureState_ZoneCrawl, state(i));
    // Down the right side once the top ends (the block's last column is 163), along the
    // underside with the head under its last row (131), up the left side against column 99, and
    // back on top one row up at the corner.
    const std::vector<Turn> expected = {{CreatureDir_DownWallLeft, 163, 101, 3},
                                        {CreatureDir_UnderLeft, 151, 148, 5},
                                        {CreatureDir_UpWallRight, 87, 131, 7},
                                        {CreatureDir_Right, 88, 99, 0}};
    ASSERT_EQ(expected.size(), turns.size());
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_TRUE(expected[k] == turns[k]) << k << ": " << turns[k].dir << " at " << turns[k].x << ", " << turns[k].y
                                             << " sequence " << turns[k].sequence;
    }
    update(i, 1);
    EXPECT_EQ(100, y(i));
    EXPECT_EQ(CreatureDir_Right, dir(i));
}

TEST_F(ZoneCrawlTest, CrawlerWalkingOffTheZoneOntoTerrainBecomesAWalker)
{
    start(creatureLevel(groundArt(300, 140, 100)));
    myWorld->addBlockZone(100, 100, 64, 32);
    const int32_t i = spawn(140, 100, CreatureState_ZoneCrawl);
    updatesWhile(i, CreatureState_ZoneCrawl, 100);
    EXPECT_EQ(CreatureState_Walk, state(i));
    EXPECT_EQ(165, x(i));
    EXPECT_EQ(100, y(i));
}

TEST_F(ZoneCrawlTest, CrawlerOnASideFallsWhereTheZoneEnds)
{
    // A wall whose lower 33 rows are a block zone; a crawler going up its left side.
    LevelArt art = emptyArt(300, 250);
    fill(art, 100, 60, 64, 72);
    start(creatureLevel(art));
    myWorld->addBlockZone(100, 100, 64, 32);
    const int32_t i = spawn(88, 131, CreatureState_ZoneCrawl, CreatureDir_UpWallRight);
    const int32_t updates = updatesWhile(i, CreatureState_ZoneCrawl, 200);
    // Up one row a step until neither point beside it lies in the zone any more.
    EXPECT_EQ(32, updates);
    EXPECT_EQ(CreatureState_Fall, state(i));
    EXPECT_EQ(CreatureDir_Left, dir(i));
    EXPECT_EQ(88, x(i));
    EXPECT_EQ(99, y(i));
}
