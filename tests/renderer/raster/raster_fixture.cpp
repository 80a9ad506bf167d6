/*
 * Puts the engine's low arena behind block allocation for the whole run, then builds each test's
 * surroundings from it. A global environment initialises and installs the arena before the tests
 * and uninstalls it before shutdown. Targets allocate three guarded planes straight from that
 * arena, so their addresses fit the context's 32-bit fields. The fixture creates and initialises a
 * context for each test and destroys it afterwards.
 */
#include "tests/renderer/raster/raster_fixture.h"

#include "tests/renderer/arena/arena_region.h"

#include <cstring>

namespace {

class ArenaEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(engineLowArena().init(lowTestRegions(), 8 << 20));
        installLowArena(&engineLowArena());
    }
    void TearDown() override
    {
        installLowArena(nullptr);
        engineLowArena().shutdown();
    }
};

::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new ArenaEnvironment);

}  // namespace

LowArena& testArena() { return engineLowArena(); }

TestTarget::TestTarget(int32_t width, int32_t height, uint32_t colorFormat, int32_t colorPitch, uint32_t flags,
                       uint32_t stencilFormat)
    : myFlags(flags)
{
    const uint32_t formats[3] = {colorFormat, 0x520104, stencilFormat};
    for (int i = 0; i < 3; ++i) {
        const int32_t bpp = static_cast<int32_t>(formats[i] & 0x1F);
        const int32_t pitch = i == 0 ? colorPitch : width * bpp;
        const int32_t magnitude = pitch < 0 ? -pitch : pitch;
        // One guard row above and below the plane.
        myBlockBytes[i] = static_cast<size_t>(magnitude) * static_cast<size_t>(height + 2);
        myBlocks[i] = static_cast<uint8_t*>(engineLowArena().alloc(myBlockBytes[i]));
        std::memset(myBlocks[i], 0xA5, myBlockBytes[i]);
        uint8_t* row0 = myBlocks[i] + magnitude;
        if (pitch < 0) {
            // With a negative pitch row 0 must sit highest. 8 by 4 at pitch -24 gives a 144-byte
            // block and row 0 at 24 + 72 = 96, so row 3 lands at 24, right after the lower guard
            // row.
            row0 += static_cast<size_t>(magnitude) * (height - 1);
        }
        myPlanes[i] = TargetPlane{row0, pitch, formats[i]};
    }
}

TestTarget::~TestTarget()
{
    for (uint8_t* block : myBlocks) {
        engineLowArena().free(block);
    }
}

bool TestTarget::plane(int32_t index, TargetPlane& out) const
{
    if (index < 0 || index > 2) {
        return false;
    }
    out = myPlanes[index];
    return true;
}

void RasterTest::SetUp()
{
    myContext = RasterContext::create();
    ASSERT_NE(myContext, nullptr);
    ASSERT_TRUE(myContext->init(100));
}

void RasterTest::TearDown() { RasterContext::destroy(myContext); }
