// Level loading from arbitrary level resources: the description, object list, solid mask and
// stencil A of the input go into an archive with the piece sheets and carve images, the level is
// loaded stage by stage, and a loaded level is probed, carved and reset.
#include "draw2d/Image.h"
#include "fuzz/level/load/level_input.h"
#include "level/LevelWorld.h"
#include "tests/level/test_level_host.h"
#include "tests/support/TestRoot.h"
#include "tests/support/WrittenArchive.h"
#include "tools/writer/LevelBuilder.h"

#include <cstdint>
#include <new>

namespace {

// Needs a level that finished loading, since it takes the sizes, carve images and stencil masks
// straight from the world.
void probe(LevelWorld& world)
{
    const int32_t w = world.myLevelWidth;
    const int32_t h = world.myLevelHeight;
    // Samples a grid from one step before the level to one step past it: with w = 70 the x values
    // are -10, 0, 10 and so on up to 70 and 80, so the edge value itself is tried too.
    for (int32_t i = -1; i <= 8; ++i)
        for (int32_t j = -1; j <= 8; ++j)
            world.isSolid(w * i / 7, h * j / 7);
    const Image* carve[3] = {world.myCarveImageA, world.myCarveImageB, world.myCarveImageC};
    const ByteArray* stencils[3] = {&world.myStencilMaskA, &world.myStencilMaskB, &world.myStencilMaskC};
    for (int32_t k = 0; k < 3; ++k) {
        // A carve image may be null; its size is then passed as 0 x 0.
        const int32_t cw = carve[k] ? carve[k]->width() : 0;
        const int32_t ch = carve[k] ? carve[k]->height() : 0;
        world.carveStencil(*stencils[k], w / 2 - 3, h / 2 - 2, cw, ch);
        world.carveStencil(*stencils[k], -2, -2, cw, ch);
        world.addDirtyRect(w / 2, h / 2, k);
    }
    // Both rectangles start within a few units of an edge and reach over it, which exercises the
    // clipping.
    world.setSolidRect(-4, h - 2, 12, 5, 0, true, false, 0);
    world.setSolidRect(w - 3, 3, 12, 5, 0, false, true, 0);
    world.addDirtyRect(w - 1, h - 1, 3);
    world.addDirtyRect(0, 0, 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built once and shared by every input, which is why the archive is discarded at the end even
    // when it did not open.
    static TestRoot root;

    const LevelInput input = splitLevelInput(data, size);
    ArchiveWriter w;
    WrittenArchive::addSurface(w, 751, 24 * 32, 32);
    WrittenArchive::addSurface(w, 494, 8 * 32, 32);
    WrittenArchive::addSurface(w, 640, 32 * 32, 32);
    WrittenArchive::addSurface(w, 883, 24 * 32, 32);
    WrittenArchive::addSurface(w, 408, 8 * 32, 32);
    WrittenArchive::addSurface(w, 333, 32, 32);
    WrittenArchive::addSurface(w, 670, 6, 4);
    WrittenArchive::addSurface(w, 473, 5, 5);
    WrittenArchive::addSurface(w, 451, 7, 7);
    WrittenArchive::addSurface(w, 773, 9, 9);
    w.addBlob(StencilIdA & 0x7FFF, input.myStencil);
    // Only stencil A comes from the input. B and C are solid squares of 5 x 5 and 7 x 7, the sizes
    // of surfaces 473 and 451.
    w.addBlob(StencilIdB & 0x7FFF, stencilPayload(LevelArt(5, "#####")));
    w.addBlob(StencilIdC & 0x7FFF, stencilPayload(LevelArt(7, "#######")));
    w.addBlob(0x2000, input.myDescription);
    w.addBlob(0x2001, input.myObjects);
    w.addBlob(0x2002, input.myMask);
    WrittenArchive archive;
    if (archive.open(root, w)) {
        TestLevelHost host;
        // The low bits of these ids are the blob numbers added above: 0x03002000 & 0x7FFF is
        // 0x2000.
        host.myLevels.push_back({0x03002000, 0x03002001, 0x03002002});
        host.mySounds = {{3, true}, {5, true}, {7, true}};
        LevelWorld* world = new (std::nothrow) LevelWorld(&host);
        if (world) {
            world->preparePlay();
            // Set after preparePlay so that loading begins at stage 0 whatever that call left
            // here.
            world->myLoadStage = 0;
            LevelLoadResult result = LevelLoad_InProgress;
            // Twelve steps at most, so an input that never leaves the in-progress state cannot
            // hang the run; it is then not probed.
            for (int32_t i = 0; i < 12 && result == LevelLoad_InProgress; ++i)
                result = world->loadStep(0);
            if (result == LevelLoad_Done)
                probe(*world);
            // Failed and unfinished loads are reset too, which covers the cleanup of a half-loaded
            // level. The world goes before the host it points to.
            world->reset();
            delete world;
        }
    }
    archive.discard(root);
    return 0;
}
