// One fast-forward tick (two simulation steps) of a stress level whose 255 creatures are really
// busy: builders, clearers ahead and down, carvers diagonally and ahead (facing both ways),
// climbers on the walls, floaters in the air, bombers whose fuses run out, blockers and walkers,
// across a wide level with walls, ledges and block zones. The level is set up again between
// batches of ticks (untimed), so every batch starts with the same busy crowd; the state
// histogram of the timed ticks is printed to show it. Reports the tick in percent of the 20 ms
// tick (goal: at most 0.25 %).
#include "bench/level/running_level.h"
#include "level/LevelWorld.h"
#include "tests/level/creature_art.h"
#include "tests/level/test_level_host.h"
#include "tests/surface/surface_world.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

constexpr int32_t Width = 1600;
constexpr int32_t Height = 256;
constexpr int32_t Floor = 200;
constexpr int32_t Creatures = 255;
constexpr int32_t ZonePieces = 40;
constexpr int32_t TicksPerBatch = 20;

// What creature i is set to do, by i % 10.
enum Role {
    Role_Build,
    Role_ClearAhead,
    Role_CarveDiagonal,
    Role_ClearDown,
    Role_CarveAhead,
    Role_Climb,
    Role_Float,
    Role_Bomb,
    Role_Block,
    Role_Walk
};

struct BusyLevel {
    SurfaceWorld mySurfaces;
    ArchiveWriter myWriter;
    TestLevelHost myHost;
    LevelWorld* myWorld = nullptr;
    ByteArray mySolid, myChanged;
    IntArray myZones;
    std::map<int32_t, long> myHistogram;

    ~BusyLevel() { delete myWorld; }

    bool open()
    {
        addLevelBenchArt(myWriter);
        addWorkerAnimations(myWriter);
        // Walls at both ends, a wall every 100 columns, ledges between them, a floor 56 deep.
        LevelArt art = walledFloorArt(Width, Height, Floor);
        for (int32_t x = 100; x < Width - 50; x += 100) {
            fill(art, x, Floor - 40, 16, 40);
            fill(art, x + 30, Floor - 70, 40, 4);
        }
        LevelBuilder level;
        level.creatures(static_cast<int8_t>(Creatures)).time(30000).terrain(art).entrance(20, 100).exit(-1000, -1000);
        level.skill(SkillId_Bomb, 100).skill(SkillId_Block, 100);
        for (int32_t k = 0; k < ZonePieces; ++k)
            level.piece(27, static_cast<int16_t>(40 * k), static_cast<int16_t>(Floor - 96));
        level.addTo(myWriter, 0x2000, 0x2001, 0x2002);
        myHost.myLevels.push_back({0x03002000, 0x03002001, 0x03002002});
        myHost.mySounds[3] = true;
        if (!mySurfaces.open(myWriter))
            return false;
        myWorld = new (std::nothrow) LevelWorld(&myHost);
        if (!myWorld || !startRunningLevel(*myWorld, Creatures, EntranceFrames))
            return false;
        LevelWorld& w = *myWorld;
        for (int32_t i = 0; i < Creatures; ++i) {
            w.myReleaseTimer = 60;
            w.releaseCreatures();
        }
        mySolid.assign(w.mySolidMask);
        myChanged.assign(w.myChangedMask);
        myZones.assign(w.myBlockZones);
        w.myFastForward = 1;
        return w.myCreaturesReleased == Creatures;
    }

    // The terrain, the zones and every creature as at the start of a batch.
    void setUp()
    {
        LevelWorld& w = *myWorld;
        w.mySolidMask.assign(mySolid);
        w.myChangedMask.assign(myChanged);
        w.myBlockZones.assign(myZones);
        w.myBrickX.resize(0);
        w.myBrickY.resize(0);
        w.myCreaturesGone = 0;
        w.myCreaturesSaved = 0;
        w.myCreaturesHome = 0;
        w.myTimeLeft = 30000;
        for (int32_t s = 0; s < w.mySkillCounts.length(); ++s)
            *w.mySkillCounts.at(s) = 100;
        for (int32_t i = 0; i < Creatures; ++i) {
            const Role role = static_cast<Role>(i % 10);
            // Between the walls of a bay (wall x at bay and bay + 100): the clearers ahead and
            // the carvers ahead in front of a wall and facing it, the climbers on their way to
            // one, the others anywhere between.
            const int32_t bay = 100 * (1 + (i / 10) % 14);
            int32_t x = bay + 20 + (i * 7) % 60;
            int32_t dir = i % 2 ? CreatureDir_Right : CreatureDir_Left;
            if (role == Role_ClearAhead) {
                x = bay + 17;
                dir = CreatureDir_Left;
            } else if (role == Role_CarveAhead) {
                x = bay + 100 - 13;
                dir = CreatureDir_Right;
            } else if (role == Role_Climb) {
                x = bay + 60;
                dir = CreatureDir_Right;
            }
            *w.myCreatureX.at(i) = x;
            *w.myCreatureY.at(i) = role == Role_Float ? 40 : Floor;
            *w.myCreatureDir.at(i) = dir;
            *w.myCreatureClimber.at(i) = role == Role_Climb;
            *w.myCreatureFloater.at(i) = role == Role_Float;
            *w.myCreatureBomb.at(i) = 0;
            // Gone is final for the level's own code: the set-up brings the creature back first.
            *w.myCreatureState.at(i) = CreatureState_Walk;
            *w.myCreatureSubState.at(i) = 0;
            w.setCreatureState(role == Role_Float ? CreatureState_Fall : CreatureState_Walk, i);
            const int32_t states[] = {CreatureState_Build, CreatureState_ClearAhead, CreatureState_CarveDiagonal,
                                      CreatureState_ClearDown, CreatureState_CarveAhead};
            if (role <= Role_CarveAhead)
                w.setCreatureState(states[role], i);
            if (role == Role_Bomb || role == Role_Block) {
                // Slots count from the right: the bomb is slot 1, the blocker slot 0.
                w.mySelectedSlot = role == Role_Bomb ? 1 : 0;
                w.assignSkill(i);
            }
            if (role == Role_Bomb) {
                // Fuses that run out late in the batch, one after another.
                *w.myFuseSeconds.at(i) = 3;
                *w.myFuseTicks.at(i) = static_cast<int16_t>((i * 3) % 15);
            }
        }
    }

    void count()
    {
        for (int32_t i = 0; i < Creatures; ++i)
            ++myHistogram[*myWorld->myCreatureState.at(i)];
    }
};

void BM_BusyTickFastForward(benchmark::State& state)
{
    BusyLevel level;
    if (!level.open()) {
        state.SkipWithError("the stress level did not load");
        return;
    }
    int32_t inBatch = 0;
    for (auto _ : state) {
        if (inBatch == 0) {
            state.PauseTiming();
            level.setUp();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(level.myWorld->runTickSteps());
        inBatch = (inBatch + 1) % TicksPerBatch;
    }
}

BENCHMARK(BM_BusyTickFastForward)->Unit(benchmark::kMicrosecond);

// The batches timed by hand: only the ticks, never the set-up between them.
void runBatches(BusyLevel& level, double seconds)
{
    std::chrono::duration<double> timed{};
    long ticks = 0;
    while (timed.count() < seconds) {
        level.setUp();
        for (int32_t t = 0; t < TicksPerBatch; ++t) {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(level.myWorld->runTickSteps());
            timed += std::chrono::steady_clock::now() - start;
            level.count();
        }
        ticks += TicksPerBatch;
    }
    const double perTick = timed.count() / static_cast<double>(ticks);
    std::printf("busy fast-forward tick: %.2f us, %.3f %% of the 20 ms tick (goal <= 0.25 %%) %s\n", 1e6 * perTick,
                100.0 * perTick / 0.020, 100.0 * perTick / 0.020 <= 0.25 ? "met" : "MISSED");
    static const char* const names[] = {
        "climb",      "float", "fuse out",   "block",       "build",        "clear ahead", "carve diag.", "clear down",
        "zone crawl", "throw", "long jump",  "carve ahead", "ceiling jump", "high jump",   "walk",        "fall",
        "splat",      "exit",  "build done", "drown",       "explode",      "trap death",  "carried",     "gone"};
    std::printf("states after every timed tick, in %% of the creatures counted:\n");
    long all = 0;
    for (const auto& entry : level.myHistogram)
        all += entry.second;
    for (const auto& entry : level.myHistogram) {
        const int32_t s = entry.first;
        const std::string name = s >= 0 && s < 24 ? names[s] : "state " + std::to_string(s);
        std::printf("  %-14s %6.1f %%\n", name.c_str(), 100.0 * static_cast<double>(entry.second) / all);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    bool table = false;
    for (int i = 1; i < argc; ++i)
        table = table || std::strncmp(argv[i], "--benchmark_", 12) == 0;
    benchmark::Initialize(&argc, argv);
    if (table)
        benchmark::RunSpecifiedBenchmarks();
    BusyLevel level;
    if (!level.open()) {
        std::fprintf(stderr, "the stress level did not load\n");
        return 1;
    }
    runBatches(level, 1.0);
    return 0;
}
