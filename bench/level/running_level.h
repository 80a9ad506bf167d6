// A built level loaded through every stage and put straight into play with its entrance open,
// for the level benchmarks; false when the load fails or gives another creature count.
#pragma once

#include "level/LevelWorld.h"

#include <cstdint>

inline bool startRunningLevel(LevelWorld& w, int32_t creatures, int32_t entranceFrames)
{
    w.preparePlay();
    w.myLoadStage = 0;
    LevelLoadResult result = LevelLoad_InProgress;
    for (int32_t i = 0; i < 20 && result == LevelLoad_InProgress; ++i)
        result = w.loadStep(0);
    if (result != LevelLoad_Done || w.myCreatureCount != creatures)
        return false;
    w.myPlayState = PlayState_Running;
    w.myEntranceWait = 11;
    w.myEntranceAnimation->setFrame(entranceFrames - 1);
    return true;
}
