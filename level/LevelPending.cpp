// Placeholders for the parts of play that are still to be built: the creature states that work
// the terrain, jump or crawl around zones. Each one is a safe no-op: the step calls them in their
// places, and a creature in one of those states keeps its state and position (it still leaves
// play when it is outside the level). Replace each body here when its code is written.
#include "level/LevelWorld.h"

bool LevelWorld::stepTerrainWorker(int32_t)
{
    return false;
}

bool LevelWorld::stepJumper(int32_t)
{
    return false;
}
