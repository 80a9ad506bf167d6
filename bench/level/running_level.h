// What the level benchmarks share: a built level loaded and put straight into play, and the
// counter of an iteration's share of the tick.
#pragma once

#include "level/LevelWorld.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

// The level loaded through every stage and put into play with its entrance open; false when the
// load fails or gives another creature count.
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

// The counter "percent_of_20ms_tick": the mean time of one iteration since begin, in percent of
// the game's 20 ms tick.
inline void countPercentOfTick(benchmark::State& state, std::chrono::steady_clock::time_point begin)
{
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
    if (state.iterations() > 0)
        state.counters["percent_of_20ms_tick"] =
            100.0 * elapsed.count() / static_cast<double>(state.iterations()) / 0.020;
}
