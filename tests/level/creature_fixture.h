// Creature tests' world: the level fixture's archive plus the creature and entrance animations
// with chosen sequence lengths, so a test knows on which step a timed state ends.
//
// The creature animation's sequences: 0 and 1 walking, 2 exit, 3 fuse out, 4 drown, 5 fall,
// 6 trap death, 7 splat, 8 and 9 climbing. The entrance plays 3 frames and is 32 wide, so a
// creature comes out 10 right of and 17 below its entrance's position.
#pragma once

#include "tests/level/level_fixture.h"
#include "tests/support/ArchiveWriter.h"

#include <string>
#include <vector>

constexpr int32_t SeqExitFrames = 6;
constexpr int32_t SeqFuseOutFrames = 12;
constexpr int32_t SeqDrownFrames = 10;
constexpr int32_t SeqTrapDeathFrames = 5;
constexpr int32_t SeqSplatFrames = 9;
constexpr int32_t EntranceFrames = 3;
constexpr int32_t EntranceWidth = 32;
constexpr int32_t ReleaseDX = EntranceWidth / 2 - 6;
constexpr int32_t ReleaseDY = 17;

// One frame of one w x h part, played by sequences of the given lengths.
inline Bytes sequenceAnimation(const std::vector<int32_t>& lengths, int16_t w, int16_t h)
{
    AnimationWriter a;
    a.rect(0, 0, w, h).part(0, 0).frame({AnimationWriter::Entry{0, 0, 0}});
    for (int32_t n : lengths)
        a.sequence(std::vector<std::pair<uint8_t, int16_t>>(static_cast<size_t>(n), {0, 100}));
    return a.build();
}

// An art of the given size, empty but for the rows and columns a test fills.
inline LevelArt emptyArt(int32_t width, int32_t height)
{
    return LevelArt(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '.'));
}

inline void fill(LevelArt& art, int32_t x, int32_t y, int32_t w, int32_t h)
{
    for (int32_t j = y; j < y + h; ++j)
        for (int32_t i = x; i < x + w; ++i)
            art[static_cast<size_t>(j)][static_cast<size_t>(i)] = '#';
}

inline void addCreatureAnimations(ArchiveWriter& writer)
{
    writer.addSurface(373, {{SurfaceAttr_ColorFormat, TeskFormat_R5G6B5}, {SurfaceAttr_Width, 16u},
                            {SurfaceAttr_Height, 20u}});
    writer.addSurface(842, {{SurfaceAttr_ColorFormat, TeskFormat_R5G6B5}, {SurfaceAttr_Width, 40u},
                            {SurfaceAttr_Height, 20u}});
    writer.addBlob(AnimationId_Creature & 0x7FFF,
                   sequenceAnimation({8, 8, SeqExitFrames, SeqFuseOutFrames, SeqDrownFrames, 4, SeqTrapDeathFrames,
                                      SeqSplatFrames, 8, 8},
                                     12, 17));
    writer.addBlob(0x31D, sequenceAnimation({EntranceFrames}, EntranceWidth, 16));
}

class CreatureTest : public LevelTest {
protected:
    CreatureTest()
    {
        addCreatureAnimations(myWriter);
        myHost.mySounds[3] = true;   // theme 0's music is there: loads end at once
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
