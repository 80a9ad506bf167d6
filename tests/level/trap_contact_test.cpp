// Creatures meeting traps: the trap state bytes that contact sets, the kill of a type-2 trap at
// its fatal frame, and the fling of theme 2 with the fall that follows it.
#include "tests/level/creature_fixture.h"

#include <gtest/gtest.h>

class TrapContactTest : public CreatureTest {
protected:
    // Trap t gets an animation of its own: 32 x 16, six frames.
    Animation* giveAnimation(int32_t t)
    {
        Animation*& a = *myWorld->myTrapAnimations.at(t);
        delete a;
        a = new Animation(TrapTestAnimation, 842, 0, nullptr);
        return a;
    }
    uint8_t trapState(int32_t t) { return *myWorld->myTrapStates.at(t); }
};

TEST_F(TrapContactTest, ContactSetsTheTrapStateAndATypeTwoTrapKillsAtItsFatalFrame)
{
    LevelArt art = emptyArt(400, 150);
    fill(art, 0, 100, 400, 50);
    start(creatureLevel(art));
    LevelWorld& w = *myWorld;
    w.placeObject(50, 95, 5);    // box (54, 96, 3, 3)
    w.placeObject(200, 100, 2);  // box (200, 100, 32, 2); kills in (170 or 200, 84, 62, 16)
    Animation* two = giveAnimation(1);

    const int32_t a = spawn(40, 100);
    w.checkTrapContact(a);
    EXPECT_EQ(0, trapState(0));
    *w.myCreatureX.at(a) = 43;
    w.checkTrapContact(a);
    EXPECT_EQ(1, trapState(0));

    // Standing on the type-2 trap arms it; it kills only at frame 2.
    const int32_t b = spawn(205, 100);
    w.checkTrapContact(b);
    EXPECT_EQ(1, trapState(1));
    EXPECT_EQ(CreatureState_Walk, state(b));
    two->setFrame(2);
    const int32_t c = spawn(300, 100);
    w.checkTrapContact(c);
    EXPECT_EQ(CreatureState_Walk, state(c));  // outside both boxes
    w.checkTrapContact(b);
    EXPECT_EQ(CreatureState_Gone, state(b));
    EXPECT_EQ(nullptr, anim(b));
    // A walker's update ends when a trap took it out of play.
    const int32_t d = spawn(210, 100);
    update(d, 1);
    EXPECT_EQ(CreatureState_Gone, state(d));
    EXPECT_EQ(210, x(d));
    EXPECT_EQ(2, w.myCreaturesGone);
}

TEST_F(TrapContactTest, AThemeTwoTrapFlingsFallersWhoWalkOnOrSplatBy65Rows)
{
    // Floor on row 200 on the left half, on row 220 on the right; a flinging trap over each.
    LevelArt art = emptyArt(1000, 260);
    fill(art, 0, 200, 500, 60);
    fill(art, 500, 220, 500, 40);
    LevelBuilder level = creatureLevel(art);
    level.theme(2).object(5, 100, 150).object(5, 600, 150);
    myHost.mySounds[7] = true;  // theme 2's music
    start(level);
    LevelWorld& w = *myWorld;
    ASSERT_EQ(2, w.myTrapAnimations.length());
    EXPECT_EQ(150, w.myTheme2ObjectY);
    giveAnimation(0);
    Animation* late = giveAnimation(1);

    // Over the right trap with its animation past frame 2: no fling, the faller just falls.
    late->setFrame(3);
    const int32_t held = spawn(605, 158, CreatureState_Fall);
    update(held, 1);
    EXPECT_EQ(CreatureState_Fall, state(held));
    EXPECT_EQ(0, trapState(1));
    late->setFrame(0);

    struct Case {
        int32_t x;
        int32_t landed;
    };
    for (const Case& c : {Case{105, CreatureState_Walk}, Case{605, CreatureState_Splat}}) {
        SCOPED_TRACE(c.x);
        const int32_t i = spawn(c.x, 158, CreatureState_Fall);
        update(i, 1);
        ASSERT_EQ(CreatureState_Flung, state(i));
        // Six steps along the fling's path, then the fall after it.
        update(i, 6);
        EXPECT_EQ(c.x + 40, x(i));
        EXPECT_EQ(163 - 29, y(i));
        update(i, 1);
        ASSERT_EQ(CreatureState_FlungFall, state(i));
        EXPECT_EQ(-200000, counter(i));
        int32_t updates = 0;
        while (state(i) == CreatureState_FlungFall && updates < 200) {
            update(i, 1);
            ++updates;
        }
        EXPECT_EQ(c.landed, state(i));
        // Lifted out of the ground onto the row above it.
        EXPECT_EQ(c.x < 500 ? 199 : 219, y(i));
    }
}
