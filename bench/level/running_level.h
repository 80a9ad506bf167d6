// What the level benchmarks share: the art every level of theirs needs, a walled floor, a built
// level loaded and put straight into play, and the counter of an iteration's share of the tick.
#pragma once

#include "level/LevelWorld.h"
#include "tests/level/creature_art.h"
#include "tools/writer/ArchiveWriter.h"
#include "tools/writer/LevelBuilder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

// The surfaces, creature animations and carve stencils a level of the benchmarks loads.
inline void addLevelBenchArt(ArchiveWriter& writer)
{
    auto surface = [&writer](uint16_t key, uint32_t w, uint32_t h) { addBlankSurface(writer, key, w, h); };
    surface(751, 24 * 32, 32);  // piece sheets
    surface(494, 8 * 32, 32);
    surface(670, 6, 4);  // carve images A, B and C, and the stencil images
    surface(473, 5, 5);
    surface(451, 7, 7);
    surface(773, 9, 9);
    surface(464, 10, 6);
    surface(724, 12, 12);
    addCreatureAnimations(writer);
    writer.addBlob(StencilIdA & 0x7FFF, stencilPayload(LevelArt(4, "######")));
    writer.addBlob(StencilIdB & 0x7FFF, stencilPayload(LevelArt(5, "#####")));
    writer.addBlob(StencilIdC & 0x7FFF, stencilPayload(LevelArt(7, "#######")));
}

// Terrain of width x height: solid from floor down, and a wall 4 pixels wide at each end.
inline LevelArt walledFloorArt(int32_t width, int32_t height, int32_t floor)
{
    LevelArt art = emptyArt(width, height);
    fill(art, 0, floor, width, height - floor);
    fill(art, 0, 0, 4, floor);
    fill(art, width - 4, 0, 4, floor);
    return art;
}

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
