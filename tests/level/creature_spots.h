// Released creatures put straight into a level world's per-creature arrays, for tests of what
// reads them (control, drawing) without a level load or a release.
#pragma once

#include "level/LevelWorld.h"

#include <vector>

struct CreatureSpot {
    int32_t x, y;
    int32_t state;
};

// Every per-creature array sized to the spots and zeroed; each creature released at its spot,
// in its state, facing right, with an empty animation slot.
inline void placeCreatures(LevelWorld& world, const std::vector<CreatureSpot>& spots)
{
    const int32_t n = static_cast<int32_t>(spots.size());
    IntArray* ints[] = {&world.myCreatureX,   &world.myCreatureY,       &world.myCreatureState,
                        &world.myCreatureDir, &world.myCreatureCounter, &world.myCreatureSubState};
    for (IntArray* a : ints)
        a->resize(n);
    ByteArray* bytes[] = {&world.myCreatureFloater, &world.myCreatureClimber, &world.myCreatureBomb};
    for (ByteArray* a : bytes)
        a->resize(n);
    world.myFuseTicks.resize(n);
    world.myFuseSeconds.resize(n);
    world.myCreatureAnims.resize(n);
    for (int32_t i = 0; i < n; ++i) {
        const CreatureSpot& spot = spots[static_cast<size_t>(i)];
        *world.myCreatureX.at(i) = spot.x;
        *world.myCreatureY.at(i) = spot.y;
        *world.myCreatureState.at(i) = spot.state;
        *world.myCreatureDir.at(i) = CreatureDir_Right;
    }
    world.myCreatureCount = static_cast<uint8_t>(n);
    world.myCreaturesReleased = static_cast<uint8_t>(n);
}
