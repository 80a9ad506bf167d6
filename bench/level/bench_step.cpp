// One tick of a stress level in fast forward (two simulation steps): 255 creatures walking,
// climbing, floating and blocking across a wide level with walls, ledges and about a hundred block
// zones. Reports the tick's time in percent of the 20 ms tick budget (goal: under 5 %, 1 ms).
#include "bench/level/running_level.h"
#include "level/LevelWorld.h"
#include "tests/level/creature_art.h"
#include "tests/level/test_level_host.h"
#include "tests/surface/surface_world.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int32_t Width = 1600;
constexpr int32_t Height = 256;
constexpr int32_t Floor = 240;
constexpr int32_t Creatures = 255;
constexpr int32_t ZonePieces = 80;

struct StressLevel {
    SurfaceWorld mySurfaces;
    ArchiveWriter myWriter;
    TestLevelHost myHost;
    LevelWorld* myWorld = nullptr;

    ~StressLevel() { delete myWorld; }

    bool open()
    {
        addLevelBenchArt(myWriter);
        // Walls at both ends, a low wall every 100 columns, ledges between them.
        LevelArt art = walledFloorArt(Width, Height, Floor);
        for (int32_t x = 100; x < Width - 50; x += 100) {
            fill(art, x, Floor - 30, 16, 30);
            fill(art, x + 30, Floor - 60, 40, 4);
        }
        LevelBuilder level;
        level.creatures(static_cast<int8_t>(Creatures))
            .time(30000)
            .terrain(art)
            .entrance(20, 100)
            .exit(-1000, -1000)
            .skill(SkillId_Block, 100);
        for (int32_t k = 0; k < ZonePieces; ++k)
            level.piece(27, static_cast<int16_t>(40 * (k % 40)), static_cast<int16_t>(Floor - 96 - 40 * (k / 40)));
        level.addTo(myWriter, 0x2000, 0x2001, 0x2002);
        myHost.myLevels.push_back({0x03002000, 0x03002001, 0x03002002});
        myHost.mySounds[3] = true;
        if (!mySurfaces.open(myWriter))
            return false;
        myWorld = new LevelWorld(&myHost);
        LevelWorld& w = *myWorld;
        if (!startRunningLevel(w, Creatures, EntranceFrames))
            return false;

        // Everyone out at once, spread over the level: every fifth a blocker, others climbers or
        // floaters, the rest walkers, half of them facing left.
        for (int32_t i = 0; i < Creatures; ++i) {
            w.myReleaseTimer = 60;
            w.releaseCreatures();
            *w.myCreatureX.at(i) = 10 + (i * 61) % (Width - 40);
            *w.myCreatureY.at(i) = i % 3 == 0 ? Floor : Floor - 50;
            *w.myCreatureDir.at(i) = i % 2 ? CreatureDir_Left : CreatureDir_Right;
            *w.myCreatureClimber.at(i) = i % 5 == 1;
            *w.myCreatureFloater.at(i) = i % 5 == 2;
            if (i % 3 == 0)
                w.setCreatureState(CreatureState_Walk, i);
            if (i % 15 == 0)
                w.assignSkill(i);
        }
        return w.myCreaturesReleased == Creatures;
    }
};

void BM_StressTickFastForward(benchmark::State& state)
{
    StressLevel level;
    if (!level.open()) {
        state.SkipWithError("the stress level did not load");
        return;
    }
    LevelWorld& w = *level.myWorld;
    w.myFastForward = 1;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        w.myTimeLeft = 30000;
        benchmark::DoNotOptimize(w.runTickSteps());
    }
    countPercentOfTick(state, begin);
    state.counters["zones"] = w.myBlockZones.length() / 4;
    state.counters["in_play"] = w.myCreaturesReleased - w.myCreaturesGone;
}

BENCHMARK(BM_StressTickFastForward)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
