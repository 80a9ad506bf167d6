// Tests of the terrain-working states, the jumps and the zone crawl: the creature fixture plus
// the animations of those states with chosen sequence lengths, so a test knows on which update
// a frame-timed action happens.
#pragma once

#include "tests/level/creature_fixture.h"

#include <vector>

constexpr int32_t BuildFrames = 8;  // the brick at frame 5, the climb at frame 7
constexpr int32_t ShrugFrames = 6;
constexpr int32_t ClearAheadFrames = 6;
constexpr int32_t CarveDiagonalFrames = 8;
constexpr int32_t ClearDownFrames = 5;
constexpr int32_t ThrowFrames = 8;
constexpr int32_t CarveAheadFrames = 12;  // 0 to 7 carve, 8 to 11 walk
constexpr int32_t CrawlFrames = 4;
constexpr int32_t JumpFrames = 4;

class WorkerTest : public CreatureTest {
protected:
    WorkerTest()
    {
        struct Own {
            int32_t myResource;
            int32_t mySheet;
            std::vector<int32_t> myLengths;
        };
        const Own own[] = {
            {0x3000313, 771, {BuildFrames, BuildFrames, ShrugFrames}},
            {0x30001C5, 619, {ClearAheadFrames, ClearAheadFrames}},
            {0x30002FC, 759, {CarveDiagonalFrames, CarveDiagonalFrames}},
            {0x3000142, 321, {ClearDownFrames}},
            {0x30001A0, 742, std::vector<int32_t>(8, CrawlFrames)},
            {0x3000149, 442, {ThrowFrames, ThrowFrames}},
            {0x3000194, 331, {JumpFrames, JumpFrames}},
            {0x300011B, 641, {CarveAheadFrames, CarveAheadFrames}},
            {0x3000190, 486, {JumpFrames, JumpFrames}},
            {0x300013B, 503, {JumpFrames, JumpFrames}},
        };
        for (const Own& o : own) {
            myWriter.addSurface(
                static_cast<uint16_t>(o.mySheet),
                {{SurfaceAttr_ColorFormat, TeskFormat_R5G6B5}, {SurfaceAttr_Width, 16u}, {SurfaceAttr_Height, 20u}});
            myWriter.addBlob(static_cast<uint16_t>(o.myResource & 0x7FFF), sequenceAnimation(o.myLengths, 12, 17));
        }
    }

    // Updates creature i while it is in state `in` (at most `limit` updates); the count taken.
    int32_t updatesWhile(int32_t i, int32_t in, int32_t limit = 2000)
    {
        int32_t n = 0;
        while (n < limit && state(i) == in) {
            update(i, 1);
            ++n;
        }
        return n;
    }

    bool solid(int32_t px, int32_t py) { return myWorld->isSolid(px, py); }
    int32_t frame(int32_t i) { return anim(i) ? anim(i)->frame() : -1; }
};
