// Level tests' world: an archive of the images, stencils and levels a load reads, opened on a
// real resource manager, and a level world over the test host.
//
// Image sizes are chosen apart from each other so a test can tell which one sized what: the
// carve images (what carving indexes stencils by) differ from the stencil images (what the dirty
// rectangle grows by), and the steel image is not the 32 x 32 of a steel block.
#pragma once

#include "draw2d/Image.h"
#include "level/LevelWorld.h"
#include "tests/level/test_level_host.h"
#include "tools/writer/LevelBuilder.h"
#include "tests/surface/surface_world.h"

#include <gtest/gtest.h>

#include <vector>

// Image sizes of the fixture archive.
constexpr int32_t SteelImageWidth = 16;
constexpr int32_t SteelImageHeight = 8;
constexpr int32_t SlotImageHeight = 24;

// A level world over a fresh archive; tests add levels and stencils, then open().
class LevelTest : public ::testing::Test {
protected:
    LevelTest()
    {
        auto surface = [this](uint16_t key, uint32_t w, uint32_t h) {
            myWriter.addSurface(
                key, {{SurfaceAttr_ColorFormat, TeskFormat_R5G6B5}, {SurfaceAttr_Width, w}, {SurfaceAttr_Height, h}});
        };
        // Piece sheets: 24 + 8 tiles on themes 0 and 2, 32 on theme 1 (lower than a piece).
        surface(751, 24 * 32, 32);
        surface(494, 8 * 32, 32);
        surface(640, 32 * 32, 20);
        surface(883, 24 * 32, 32);
        surface(408, 8 * 32, 32);
        surface(544, 20, SlotImageHeight);
        surface(333, SteelImageWidth, SteelImageHeight);
        surface(670, 6, 4);  // carve image A
        surface(473, 5, 5);  // carve image B
        surface(451, 7, 7);  // carve image C
        surface(773, 9, 9);  // stencil images, the dirty rectangle's sizes
        surface(464, 10, 6);
        surface(724, 12, 12);
        surface(808, 8, 8);  // exit of theme 0
        surface(SkillIconSmall[3], 8, 8);
        surface(SkillIconSmall[6], 8, 8);
    }

    ~LevelTest() override { delete myWorld; }

    // Stencils big enough for their carve images unless a test sets its own.
    void addStencils(const LevelArt& a = LevelArt(4, "######"), const LevelArt& b = LevelArt(5, "#####"),
                     const LevelArt& c = LevelArt(7, "#######"))
    {
        myWriter.addBlob(StencilIdA & 0x7FFF, stencilPayload(a));
        myWriter.addBlob(StencilIdB & 0x7FFF, stencilPayload(b));
        myWriter.addBlob(StencilIdC & 0x7FFF, stencilPayload(c));
        myStencilsAdded = true;
    }

    // Level n's resources under keys 0x2000 + 16 n.
    int32_t addLevel(const LevelBuilder& level)
    {
        const int32_t n = static_cast<int32_t>(myHost.myLevels.size());
        const uint16_t key = static_cast<uint16_t>(0x2000 + 16 * n);
        level.addTo(myWriter, key, static_cast<uint16_t>(key + 1), static_cast<uint16_t>(key + 2));
        myHost.myLevels.push_back({0x03000000 | key, 0x03000000 | (key + 1), 0x03000000 | (key + 2)});
        return n;
    }

    void open()
    {
        if (!myStencilsAdded)
            addStencils();
        ASSERT_TRUE(mySurfaces.open(myWriter));
        myWorld = new LevelWorld(&myHost);
    }

    // preparePlay, then stages until the load ends (bounded: a load has 8 stages).
    LevelLoadResult load(int32_t levelIndex, int32_t maxSteps = 20)
    {
        myWorld->preparePlay();
        myWorld->myLoadStage = 0;
        LevelLoadResult result = LevelLoad_InProgress;
        for (int32_t i = 0; i < maxSteps && result == LevelLoad_InProgress; ++i)
            result = myWorld->loadStep(levelIndex);
        return result;
    }

    int32_t uses(int32_t id)
    {
        Resource* r = mySurfaces.myManager->mapped(static_cast<uint32_t>(id));
        return r != nullptr && r->isLoaded() ? r->useCount() : 0;
    }

    SurfaceWorld mySurfaces;
    ArchiveWriter myWriter;
    TestLevelHost myHost;
    LevelWorld* myWorld = nullptr;
    bool myStencilsAdded = false;
};

// The level's solid mask as art, for comparing with a picture.
inline LevelArt solidArt(const LevelWorld& world)
{
    LevelArt art;
    for (int32_t y = 0; y < world.myLevelHeight; ++y) {
        std::string row;
        for (int32_t x = 0; x < world.myLevelWidth; ++x)
            row += world.isSolid(x, y) ? '#' : '.';
        art.push_back(row);
    }
    return art;
}
