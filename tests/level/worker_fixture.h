// Tests of the terrain-working states, the jumps and the zone crawl: the creature fixture plus
// the animations of those states with chosen sequence lengths, so a test knows on which update
// a frame-timed action happens.
#pragma once

#include "tests/level/creature_fixture.h"

#include <vector>

class WorkerTest : public CreatureTest {
protected:
    WorkerTest() { addWorkerAnimations(myWriter); }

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
