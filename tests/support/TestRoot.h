// TestRoot: a small game root for engine tests.
//
// It becomes the engine's root instance for its lifetime and builds what the chosen options ask
// for: the service map (20 buckets, growable), the root registry with the event-listener table,
// and a started game loop. Its update and draw only record that they ran (with the frame time the
// update saw); skipDraw stands in for the render flags. Its destructor tears down the table and
// registry, then lets GameRootBase delete the loop and every service left.
#pragma once

#include "core/runtime/GameRootBase.h"

#include <cstdint>
#include <string>
#include <vector>

class TestRoot : public GameRootBase {
public:
    struct Options {
        bool myServiceMap = true;
        bool myEventTable = true;
        bool myGameLoop = true;
    };

    TestRoot();
    explicit TestRoot(const Options& options);
    ~TestRoot() override;

    int32_t init() override { return 0; }
    void shutdown() override {}
    void tick() override;
    void onEvent(uint32_t eventId, int32_t a, int32_t b) override { deliverEvent(eventId, a, b); }

    void update() override;
    void draw() override;
    bool skipsDraw() override { return mySkipDraw; }

    // "U" per update, "D" per draw, in order.
    std::string myTrace;
    std::vector<int32_t> myUpdateDeltasMs;
    int32_t myUpdates = 0;
    int32_t myDraws = 0;
    bool mySkipDraw = false;
};
