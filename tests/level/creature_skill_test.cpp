// Skills and state changes: the refusal table, the state-change rules, blockers with their
// solid boxes and zones, and the bomb from its fuse to its crater.
#include "tests/level/creature_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The zones are one flat run of four values each: x, y, width, height. Copying the run into a
// vector lets a test compare contents and order in a single check.
std::vector<int32_t> zones(const LevelWorld& w)
{
    return std::vector<int32_t>(w.myBlockZones.data(), w.myBlockZones.data() + w.myBlockZones.length());
}

}  // namespace

// Tests call startFlat first, because spawn and the other helpers reach through the loaded world.
// They then fill the one skill slot with selectSkill and apply it with assignSkill, or go straight
// to setCreatureState when the refusal rules are not the subject.
class CreatureSkillTest : public CreatureTest {
protected:
    // A flat floor on row 100 of a 400 x 150 level, one skill slot.
    void startFlat()
    {
        LevelArt art = emptyArt(400, 150);
        // Rows 100 to 149 are solid. A standing creature has its y on the ground's top row, not
        // above it, which is why the tests spawn at y 100.
        fill(art, 0, 100, 400, 50);
        // The refusal table releases a fresh creature for each of its cases, far more than the
        // default of 10, and spawn needs one left to release.
        LevelBuilder level = creatureLevel(art, 100);
        // This entry makes slot 0 exist. Its skill and count hardly matter, since selectSkill
        // overwrites both.
        level.skill(SkillId_Climb, 9);
        start(level);
    }

    // Writes slot 0 in place, so one loaded level can try skills in turn. Uses are refilled on
    // every call, which keeps an earlier assignment from running the slot dry.
    void selectSkill(int32_t skill, int32_t uses = 5)
    {
        *myWorld->mySkillIds.at(0) = skill;
        *myWorld->mySkillCounts.at(0) = uses;
    }

    int32_t uses() { return *myWorld->mySkillCounts.at(0); }
};

// Covers who may take which skill. A refusal has to leave both the creature's state and the slot's
// count as they were, and an acceptance costs exactly one use.
TEST_F(CreatureSkillTest, SkillsAreRefusedByStateAndFlag)
{
    startFlat();
    // Climber, Floater and Bomb stand for a skill the creature already has. The last two put block
    // zones by its feet, which the zone crawl asks for.
    enum Flag { None, Climber, Floater, Bomb, OneFootOnZone, BothFeetOnZones };
    struct Case {
        int32_t skill;
        int32_t state;
        Flag flag;
        bool taken;
    };
    const Case cases[] = {
        {SkillId_Climb, 14, None, true},
        {SkillId_Climb, 15, None, true},
        {SkillId_Climb, 16, None, false},
        {SkillId_Climb, 14, Climber, false},
        {SkillId_Climb, 17, None, false},
        {SkillId_Climb, 23, None, false},
        {SkillId_Float, 21, None, false},
        {SkillId_Float, 14, Floater, false},
        {SkillId_Float, 0, None, true},
        {SkillId_Bomb, 19, None, true},
        {SkillId_Bomb, 16, None, true},
        {SkillId_Bomb, 14, Bomb, false},
        {SkillId_Bomb, 17, None, false},
        {SkillId_Block, 14, None, true},
        {SkillId_Block, 4, None, true},
        {SkillId_Block, 0, None, false},
        {SkillId_Block, 15, None, false},
        {SkillId_Build, 4, None, false},
        {SkillId_Build, 0, None, true},
        {SkillId_Build, 18, None, true},
        {SkillId_ClearAhead, 11, None, false},
        {SkillId_ClearAhead, 4, None, true},
        {SkillId_CarveDiagonal, 6, None, false},
        {SkillId_CarveDiagonal, 0, None, false},
        {SkillId_CarveDiagonal, 14, None, true},
        {SkillId_ClearDown, 0, None, false},
        {SkillId_ClearDown, 4, None, true},
        {SkillId_ZoneCrawl, 14, None, false},
        {SkillId_ZoneCrawl, 14, OneFootOnZone, false},
        {SkillId_ZoneCrawl, 14, BothFeetOnZones, true},
        {SkillId_ZoneCrawl, 3, BothFeetOnZones, false},
        {SkillId_Throw, 15, None, false},
        {SkillId_Throw, 14, None, true},
        {SkillId_LongJump, 10, None, false},
        {SkillId_LongJump, 15, None, true},
        {SkillId_CarveAhead, 1, None, false},
        {SkillId_CarveAhead, 15, None, true},
        {SkillId_CeilingJump, 15, None, false},
        {SkillId_CeilingJump, 19, None, false},
        {SkillId_CeilingJump, 14, None, true},
        {SkillId_HighJump, 13, None, false},
        {SkillId_HighJump, 19, None, true},
        {SkillId_Drown, 19, None, false},
        {SkillId_Drown, 16, None, true},
        {14, 14, None, false},
        {18, 14, None, false},
        {20, 14, None, false},
        {-1, 14, None, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "skill " << c.skill << " in state " << c.state << " flag " << c.flag);
        // Each case has a fresh creature standing on the floor.
        myWorld->myBlockZones.resize(0);
        // The state is written directly after the spawn, so the rules and set-ups of
        // setCreatureState play no part and assignSkill alone is judged. The zones were emptied
        // first, or those of one case would still be underfoot in the next.
        const int32_t i = spawn(100, 100, CreatureState_Walk);
        *myWorld->myCreatureState.at(i) = c.state;
        *myWorld->myCreatureClimber.at(i) = c.flag == Climber;
        *myWorld->myCreatureFloater.at(i) = c.flag == Floater;
        *myWorld->myCreatureBomb.at(i) = c.flag == Bomb;
        // The body covers columns 100 to 111 with its feet on row 100. This zone ends at column 99
        // and the next starts at column 112, both from row 101 down, so they adjoin the body
        // without overlapping it. One of them alone is not enough for the crawl.
        if (c.flag == OneFootOnZone || c.flag == BothFeetOnZones)
            myWorld->addBlockZone(90, 101, 10, 5);
        if (c.flag == BothFeetOnZones)
            myWorld->addBlockZone(112, 101, 5, 5);
        selectSkill(c.skill);
        EXPECT_EQ(c.taken, myWorld->assignSkill(i));
        // selectSkill gave 5 uses: 4 are left after an acceptance, 5 after a refusal.
        EXPECT_EQ(c.taken ? 4 : 5, uses());
        if (!c.taken) {
            // From SkillId_Block up, a skill's number is also the number of the state it leads to,
            // so the two can be compared. Renumbering either enum alone breaks this. Lower skills
            // set a flag, and their cases check just the result and the count.
            EXPECT_EQ(c.state, state(i));
        } else if (c.skill >= SkillId_Block) {
            EXPECT_EQ(c.skill, state(i));
        }
    }
}

TEST_F(CreatureSkillTest, FlagSkillsSetTheirFlagsAndTheBombStartsItsFuse)
{
    startFlat();
    const int32_t i = spawn(100, 100);
    *myWorld->myFuseTicks.at(i) = 7;
    *myWorld->myFuseSeconds.at(i) = 3;
    // The fuse fields hold leftovers of 7 and 3 at this point, so the zeros below must come from
    // the assignment and not from the release.
    selectSkill(SkillId_Bomb);
    EXPECT_TRUE(myWorld->assignSkill(i));
    EXPECT_EQ(1, *myWorld->myCreatureBomb.at(i));
    EXPECT_EQ(0, *myWorld->myFuseTicks.at(i));
    EXPECT_EQ(0, *myWorld->myFuseSeconds.at(i));
    EXPECT_EQ(CreatureState_Walk, state(i));
    selectSkill(SkillId_Float);
    EXPECT_TRUE(myWorld->assignSkill(i));
    EXPECT_EQ(1, *myWorld->myCreatureFloater.at(i));
    // The slot is counted from the right end of the panel.
    myWorld->mySelectedSlot = 1;
    EXPECT_FALSE(myWorld->assignSkill(i));
}

TEST_F(CreatureSkillTest, StateChangesFollowTheAlreadyColumnAndTheirSetUps)
{
    startFlat();
    LevelWorld& w = *myWorld;
    // Gone counts once, and then nothing changes any more.
    const int32_t a = spawn(100, 100);
    w.setCreatureState(CreatureState_Gone, a);
    w.setCreatureState(CreatureState_Gone, a);
    w.setCreatureState(CreatureState_Walk, a);
    EXPECT_EQ(1, w.myCreaturesGone);
    EXPECT_EQ(CreatureState_Gone, state(a));

    // An exiting creature can only leave.
    const int32_t b = spawn(100, 100, CreatureState_Exit);
    w.setCreatureState(CreatureState_FuseOut, b);
    EXPECT_EQ(CreatureState_Exit, state(b));
    w.setCreatureState(CreatureState_Gone, b);
    EXPECT_EQ(CreatureState_Gone, state(b));
    // One for each of the two creatures: repeated changes to gone must not add to the count.
    EXPECT_EQ(2, w.myCreaturesGone);

    // Carving diagonally while falling keeps the fall's animation; the counter is reset.
    const int32_t c = spawn(100, 80, CreatureState_Fall);
    // Moves off frame 0, so that a restarted animation would show. Frame 1 of sequence 5, the
    // fall's, must survive the state change.
    anim(c)->nextFrame();
    *w.myCreatureCounter.at(c) = 40;
    w.setCreatureState(CreatureState_CarveDiagonal, c);
    EXPECT_EQ(CreatureState_CarveDiagonal, state(c));
    EXPECT_EQ(0, counter(c));
    EXPECT_EQ(5, anim(c)->sequence());
    EXPECT_EQ(1, anim(c)->frame());

    // A walker's change to walking restarts the facing sequence.
    const int32_t d = spawn(100, 100, CreatureState_Walk, CreatureDir_Left);
    // Again off frame 0, this time to see the restart happen. Sequence 1 is the walk facing left.
    anim(d)->nextFrame();
    w.setCreatureState(CreatureState_Walk, d);
    EXPECT_EQ(1, anim(d)->sequence());
    EXPECT_EQ(0, anim(d)->frame());

    // The speeds of the jumps and the fling, and the resume mark of the build's end.
    struct SetUp {
        int32_t state;
        int32_t counter;
    };
    // What the counter means depends on the state: rows fallen in a fall, a position in the zone
    // array for a blocker, a speed here. Each change must set it anew, or the new state would read
    // the old one's value in the wrong sense. The last entry expects a plain zero.
    const SetUp setUps[] = {{10, -184500}, {12, 500000}, {13, -425000}, {31, -200000}, {14, 0}};
    for (const SetUp& s : setUps) {
        const int32_t e = spawn(100, 100, CreatureState_Walk);
        w.setCreatureState(s.state, e);
        EXPECT_EQ(s.counter, counter(e)) << s.state;
    }
    const int32_t f = spawn(100, 100);
    w.setCreatureState(CreatureState_BuildDone, f);
    // The mark outlives the change to walking but not the change to falling. The 5 written in
    // between shows that the fall clears other values too.
    EXPECT_EQ(18, *w.myCreatureSubState.at(f));
    w.setCreatureState(CreatureState_Walk, f);
    EXPECT_EQ(18, *w.myCreatureSubState.at(f));
    *w.myCreatureSubState.at(f) = 5;
    w.setCreatureState(CreatureState_Fall, f);
    EXPECT_EQ(0, *w.myCreatureSubState.at(f));
}

TEST_F(CreatureSkillTest, ABlockerIsSolidTurnsWalkersAndLeavesALineWhenItsGroundGoes)
{
    startFlat();
    LevelWorld& w = *myWorld;
    // With this zone in front, the blocker's does not start at index 0, and its removal can be
    // seen to spare zones that belong to the level.
    w.addBlockZone(300, 10, 5, 5);  // a level zone before the blocker's
    const int32_t b = spawn(100, 100);
    selectSkill(SkillId_Block);
    ASSERT_TRUE(w.assignSkill(b));
    EXPECT_EQ(CreatureState_Block, state(b));
    // The blocker's zone is 10 x 6 at (x + 2, y - 7): from (100, 100) that gives 102 and 93.
    EXPECT_EQ(std::vector<int32_t>({300, 10, 5, 5, 102, 93, 10, 6}), zones(w));
    // The counter holds the index of the last value of the blocker's own zone. The level's zone
    // fills 0 to 3 and this one 4 to 7.
    EXPECT_EQ(7, counter(b));
    // The solid box is as wide as the body, columns 100 to 111, and starts at row 77, which is y -
    // 23. Column 112 is just outside, so there only the floor's row 100 is solid.
    for (int32_t row = 76; row <= 100; ++row) {
        EXPECT_EQ(row >= 77, w.isSolid(100, row)) << row;
        EXPECT_EQ(row >= 77, w.isSolid(111, row)) << row;
        EXPECT_EQ(row == 100, w.isSolid(112, row)) << row;
    }
    // A walker from the left meets the box as a wall and turns.
    const int32_t walker = spawn(80, 100);
    // The walker's front foot is at x + 12. Eight steps bring it to x 88 with that foot on column
    // 100, the box's edge; the ninth update turns it and moves it back to 87.
    update(walker, 9);
    EXPECT_EQ(CreatureDir_Left, dir(walker));
    EXPECT_EQ(87, x(walker));

    // The ground under both of its foot points is cleared: it walks again, without its zone,
    // and one 12-pixel line of its box stays.
    w.setSolidRect(90, 100, 40, 3, 0, true, false, 0);
    update(b, 1);
    EXPECT_EQ(CreatureState_Walk, state(b));
    EXPECT_EQ(std::vector<int32_t>({300, 10, 5, 5}), zones(w));
    // One column is tested beyond each end of the line. What stays is the box's top row, 77, while
    // row 78 below it is empty.
    for (int32_t column = 99; column <= 112; ++column) {
        EXPECT_EQ(column >= 100 && column <= 111, w.isSolid(column, 77)) << column;
        EXPECT_FALSE(w.isSolid(column, 78)) << column;
    }
}

TEST_F(CreatureSkillTest, RemovingABlockersZoneReindexesTheOthers)
{
    startFlat();
    LevelWorld& w = *myWorld;
    w.addBlockZone(1, 2, 3, 4);
    const int32_t a = spawn(40, 100, CreatureState_Block);
    const int32_t b = spawn(80, 100, CreatureState_Block);
    const int32_t c = spawn(120, 100, CreatureState_Block);
    // The level's zone takes indices 0 to 3, a's 4 to 7, b's 8 to 11 and c's 12 to 15, so b's
    // counter is 11.
    EXPECT_EQ(11, counter(b));
    // Taking out four values shifts all later zones down by four, so the counters of the blockers
    // behind must drop by four as well: b from 11 to 7, c from 15 to 11. With a stale counter, a
    // later removal would cut out the wrong values.
    w.removeBlockerZone(a);
    EXPECT_EQ(7, counter(b));
    EXPECT_EQ(11, counter(c));
    w.removeBlockerZone(b);
    EXPECT_EQ(std::vector<int32_t>({1, 2, 3, 4, 122, 93, 10, 6}), zones(w));
    EXPECT_EQ(7, counter(c));
}

TEST_F(CreatureSkillTest, TheFuseRunsSeventyFiveStepsAndTheCraterIsCentredOnTheBody)
{
    startFlat();
    LevelWorld& w = *myWorld;
    const int32_t i = spawn(100, 100);
    selectSkill(SkillId_Bomb);
    ASSERT_TRUE(w.assignSkill(i));
    // The fuse counts 15 ticks to a second and runs for 5 seconds. After 74 updates it stands at 4
    // seconds and 14 ticks, one short of the end.
    update(i, 74);
    EXPECT_EQ(CreatureState_Walk, state(i));
    EXPECT_EQ(4, *w.myFuseSeconds.at(i));
    update(i, 1);
    EXPECT_EQ(CreatureState_FuseOut, state(i));
    EXPECT_EQ(0, *w.myCreatureBomb.at(i));
    const int32_t bx = x(i);
    const int32_t by = y(i);
    EXPECT_EQ(174, bx);  // the update in which the fuse runs out has no walking step

    // Terrain all around the body, for the crater to show.
    w.setSolidRect(bx - 20, by, 52, 40, 0, false, true, 0);
    // The explosion follows the update in which the fuse-out animation is 5 frames before its
    // end; the crater is carve image A's size (6 x 4) around (x + 6, y - 8).
    int32_t updates = 0;
    // The limit of 100 keeps a state that fails to end from hanging the test. With 12 frames in
    // the sequence, the loop ends at frame 7.
    while (state(i) == CreatureState_FuseOut && updates < 100) {
        update(i, 1);
        ++updates;
    }
    EXPECT_EQ(CreatureState_Explode, state(i));
    EXPECT_EQ(SeqFuseOutFrames - 5, anim(i)->frame());
    EXPECT_TRUE(myHost.myVibrations.empty());
    // The explosion is a state of its own, lasting one update. The crater, the vibration and the
    // removal all happen here, not in the change to it.
    update(i, 1);
    EXPECT_EQ(CreatureState_Gone, state(i));
    EXPECT_EQ(1, w.myCreaturesGone);
    EXPECT_EQ(std::vector<int32_t>({200}), myHost.myVibrations);
    // The window is wider than the crater on all sides, so one that is too large or out of place
    // fails too. With bx 174 and by 100 the hole is columns 177 to 182, rows 90 to 93.
    for (int32_t row = by - 14; row <= by - 3; ++row) {
        for (int32_t column = bx - 2; column <= bx + 14; ++column) {
            const bool crater = column >= bx + 3 && column <= bx + 8 && row >= by - 10 && row <= by - 7;
            EXPECT_EQ(!crater, w.isSolid(column, row)) << column << ", " << row;
        }
    }
}

TEST_F(CreatureSkillTest, AFuseOnABlockerRemovesItsZoneButNotItsBox)
{
    startFlat();
    LevelWorld& w = *myWorld;
    const int32_t b = spawn(100, 100);
    selectSkill(SkillId_Block);
    ASSERT_TRUE(w.assignSkill(b));
    // The slot can be reused for the bomb because the block has already been applied.
    selectSkill(SkillId_Bomb);
    ASSERT_TRUE(w.assignSkill(b));
    update(b, 75);
    EXPECT_EQ(CreatureState_FuseOut, state(b));
    EXPECT_TRUE(zones(w).empty());
    // Two opposite corners of the box, the second on the last row above the floor.
    EXPECT_TRUE(w.isSolid(100, 77));
    EXPECT_TRUE(w.isSolid(111, 99));
}

TEST_F(CreatureSkillTest, TheFuseStandsStillWhileDrowningDyingOrCarriedAndAnExitClearsIt)
{
    startFlat();
    LevelWorld& w = *myWorld;
    for (int32_t s : {CreatureState_Drown, CreatureState_TrapDeath, CreatureState_Carried}) {
        const int32_t i = spawn(100, 100, s);
        *w.myCreatureBomb.at(i) = 1;
        *w.myFuseTicks.at(i) = 3;
        // A running fuse would have reached 7. The states must also outlast these four updates, so
        // very short drown or trap death sequences in the art would upset the check below.
        update(i, 4);
        EXPECT_EQ(3, *w.myFuseTicks.at(i)) << s;
        EXPECT_EQ(s, state(i));
    }
    // At the exit the fuse runs out without effect: the change to fuse-out is refused.
    const int32_t e = spawn(100, 100, CreatureState_Exit);
    *w.myCreatureBomb.at(e) = 1;
    *w.myFuseTicks.at(e) = 14;
    *w.myFuseSeconds.at(e) = 4;
    // At 4 seconds and 14 ticks, this update is the fuse's last.
    update(e, 1);
    EXPECT_EQ(CreatureState_Exit, state(e));
    EXPECT_EQ(0, *w.myCreatureBomb.at(e));
    EXPECT_EQ(0, *w.myFuseSeconds.at(e));
}

TEST_F(CreatureSkillTest, TheLockedCreatureMovesToTheNearestOneOnlyInKeypadMode)
{
    startFlat();
    LevelWorld& w = *myWorld;
    const int32_t a = spawn(100, 100);
    const int32_t b = spawn(200, 100);
    const int32_t c = spawn(110, 100);
    w.myLockedCreature = static_cast<uint8_t>(a);
    w.myCreatureLocked = 1;
    // Outside keypad mode the lock is released, but the index keeps its old value, so
    // myLockedCreature means something only together with myCreatureLocked.
    w.creatureGone(a);
    EXPECT_EQ(a, w.myLockedCreature);
    EXPECT_EQ(0, w.myCreatureLocked);
    EXPECT_EQ(nullptr, anim(a));

    w.myControlMode = 1;
    w.myLockedCreature = static_cast<uint8_t>(b);
    // From b at 200, c at 110 is 90 columns away and a at 100 is 100 away.
    w.creatureGone(b);
    EXPECT_EQ(c, w.myLockedCreature);
    // With no other creature left in play, index 0 is taken.
    w.setCreatureState(CreatureState_Gone, a);
    w.setCreatureState(CreatureState_Gone, b);
    w.setCreatureState(CreatureState_Gone, c);
    w.creatureGone(c);
    // Index 0 is a, which is itself gone: the fallback is a valid index, not a promise of a
    // creature in play.
    EXPECT_EQ(0, w.myLockedCreature);
}

TEST_F(CreatureSkillTest, AFuseOutInTheAirFallsAndLandsStillBurning)
{
    startFlat();
    const int32_t i = spawn(100, 88, CreatureState_FuseOut);
    // It sinks 5 rows an update, 88 to 93 to 98. The third would end at 103, but the ground holds
    // it at row 100, and the landing must not turn it into a walker as an ordinary fall's does.
    update(i, 2);
    EXPECT_EQ(98, y(i));
    update(i, 1);
    EXPECT_EQ(100, y(i));
    EXPECT_EQ(CreatureState_FuseOut, state(i));
}
