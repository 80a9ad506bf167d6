// Creature tests' world: the level fixture's archive plus the creature art, a loaded level, and
// helpers that put creatures in place and update them as the step does.
#pragma once

#include "tests/level/creature_art.h"
#include "tests/level/level_fixture.h"

class CreatureTest : public LevelTest {
protected:
    CreatureTest()
    {
        addCreatureAnimations(myWriter);
        myHost.mySounds[3] = true;  // theme 0's music is there: loads end at once
    }

    // Adds the level, opens the archive and loads it as level 0, ready to step.
    void start(const LevelBuilder& level)
    {
        addLevel(level);
        open();
        ASSERT_EQ(LevelLoad_Done, load(0));
        myWorld->myPlayState = PlayState_Running;
    }

    // A creature released by the release code, then put at (x, y) with the given state and
    // direction (the state through setCreatureState, as play would).
    int32_t spawn(int32_t x, int32_t y, int32_t state = CreatureState_Walk, int32_t dir = CreatureDir_Right)
    {
        LevelWorld& w = *myWorld;
        const int32_t n = w.myCreaturesReleased;
        w.myReleaseTimer = 60;
        w.releaseCreatures();
        EXPECT_EQ(n + 1, w.myCreaturesReleased);
        *w.myCreatureX.at(n) = x;
        *w.myCreatureY.at(n) = y;
        *w.myCreatureDir.at(n) = dir;
        if (state != CreatureState_Fall)
            w.setCreatureState(state, n);
        return n;
    }

    // n updates of creature i on alternating step phases, as the step runs them.
    void update(int32_t i, int32_t n)
    {
        for (int32_t k = 0; k < n; ++k) {
            myWorld->myTickParity = static_cast<uint8_t>(myWorld->myTickParity % 2 + 1);
            myWorld->updateCreature(i);
        }
    }

    int32_t x(int32_t i) { return *myWorld->myCreatureX.at(i); }
    int32_t y(int32_t i) { return *myWorld->myCreatureY.at(i); }
    int32_t state(int32_t i) { return *myWorld->myCreatureState.at(i); }
    int32_t dir(int32_t i) { return *myWorld->myCreatureDir.at(i); }
    int32_t counter(int32_t i) { return *myWorld->myCreatureCounter.at(i); }
    Animation* anim(int32_t i) { return *myWorld->myCreatureAnims.at(i); }
};

// A level of the given art with one entrance at (ex, ey), an exit far away, and n creatures.
inline LevelBuilder creatureLevel(const LevelArt& art, int8_t creatures = 10, int16_t ex = 0, int16_t ey = 0)
{
    LevelBuilder b;
    b.creatures(creatures).time(300).terrain(art).entrance(ex, ey).exit(-1000, -1000);
    return b;
}
