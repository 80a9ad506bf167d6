/*
 * Supplies memory, surfaces and a display for tests that draw through the graphics context without
 * a real screen. A global environment sets up the low arena before the tests run; each test then
 * gets a raster context, a software surface as target and a context drawing into it. The display
 * looks the target up through a plain pointer that the fixture must keep in step with the surface
 * it owns. Pixel helpers read and write surfaces directly, so results don't depend on the drawing
 * code.
 */
#include "tests/draw2d/gc/gc_fixture.h"

#include "renderer/LowArena.h"
#include "surface/BlitterRegistry.h"
#include "tests/renderer/arena/arena_region.h"

#include <cstring>
#include <new>

namespace {

// GoogleTest runs this once around all tests and owns the registered object, so nothing here
// deletes it.
class ArenaEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(engineLowArena().init(lowTestRegions(), 16 << 20));
        installLowArena(&engineLowArena());
    }
    void TearDown() override
    {
        // Uninstalled before the shutdown, so the installed pointer never refers to an arena
        // already shut down.
        installLowArena(nullptr);
        engineLowArena().shutdown();
    }
};

::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new ArenaEnvironment);

std::vector<SurfaceAttribute> attributes(TeskFormat format, int32_t width, int32_t height, uint32_t* palette)
{
    std::vector<SurfaceAttribute> list = {{SurfaceAttr_ColorFormat, format},
                                          {SurfaceAttr_Width, static_cast<uintptr_t>(width)},
                                          {SurfaceAttr_Height, static_cast<uintptr_t>(height)}};
    if (palette != nullptr) {
        list.push_back({SurfaceAttr_KeepPalettised, 1});
        list.push_back({SurfaceAttr_Palette, reinterpret_cast<uintptr_t>(palette)});
    }
    // The zero pair ends the list, so it has to stay last, after the optional palette entries.
    list.push_back({0, 0});
    return list;
}

uint8_t* pixelAddress(Surface& s, int32_t x, int32_t y)
{
    void* data = nullptr;
    int32_t pitch = 0;
    // The rows are pitch bytes apart, which may exceed the width. With a pitch of 128 and 2 bytes
    // a pixel, (3, 2) is at 2 * 128 + 3 * 2 = 262. The position isn't checked.
    s.lock(&data, &pitch, 0, nullptr);
    s.unlock(0);
    return static_cast<uint8_t*>(data) + static_cast<intptr_t>(y) * pitch +
           static_cast<intptr_t>(x) * static_cast<intptr_t>(teskBytesPerPixel(s.pixelFormat()));
}

}  // namespace

GcDisplay::GcDisplay()
{
    setGraphicsDisplay(this);
    setTestDisplayTarget(this);
}

GcDisplay::~GcDisplay()
{
    setTestDisplayTarget(nullptr);
    setGraphicsDisplay(nullptr);
}

uint32_t GcDisplay::surfaceFlags() const { return RasterTargetFlag_Addressable | RasterTargetFlag_HasColor; }

bool GcDisplay::plane(int32_t index, TargetPlane& out) const
{
    if (index != TargetPlane_Color || myTarget == nullptr) {
        return false;
    }
    void* data = nullptr;
    int32_t pitch = 0;
    // Asked afresh on each call, so a target that was swapped or remade shows at the next one.
    myTarget->lock(&data, &pitch, 0, nullptr);
    out = TargetPlane{data, pitch, myTarget->pixelFormat()};
    return data != nullptr;
}

std::unique_ptr<SoftwareSurface> makeSurface(TeskFormat format, int32_t width, int32_t height, uint32_t* palette)
{
    std::unique_ptr<SoftwareSurface> s(new SoftwareSurface());
    const std::vector<SurfaceAttribute> list = attributes(format, width, height, palette);
    EXPECT_TRUE(s->create(list.data()));
    EXPECT_EQ(s->pixelFormat(), format);
    void* data = nullptr;
    int32_t pitch = 0;
    s->lock(&data, &pitch, 0, nullptr);
    s->unlock(0);
    // The EXPECT checks above don't stop the function, so a failed create() can get here without
    // pixels. Only the visible part of each row is cleared.
    if (data != nullptr) {
        for (int32_t y = 0; y < height; ++y) {
            std::memset(static_cast<uint8_t*>(data) + static_cast<intptr_t>(y) * pitch, 0,
                        static_cast<size_t>(width) * teskBytesPerPixel(format));
        }
    }
    return s;
}

uint32_t pixelAt(Surface& s, int32_t x, int32_t y)
{
    const uint8_t* p = pixelAddress(s, x, y);
    // A palettised pixel comes back as its index, not its colour. Sizes other than 1 and 2 are
    // read as four bytes.
    switch (teskBytesPerPixel(s.pixelFormat())) {
    case 1: return *p;
    case 2: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    default: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

void setPixel(Surface& s, int32_t x, int32_t y, uint32_t value)
{
    uint8_t* p = pixelAddress(s, x, y);
    switch (teskBytesPerPixel(s.pixelFormat())) {
    case 1: *p = static_cast<uint8_t>(value); break;
    case 2: {
        const uint16_t v = static_cast<uint16_t>(value);
        std::memcpy(p, &v, 2);
        break;
    }
    default: std::memcpy(p, &value, 4); break;
    }
}

void GcTest::SetUp()
{
    registerBlitters();
    myDisplay.myRaster = RasterContext::create();
    ASSERT_NE(myDisplay.myRaster, nullptr);
    ASSERT_TRUE(myDisplay.myRaster->init(100));
    // The display has a target before the context is initialised.
    useTarget(64, 48);
    myGc = new (std::nothrow) SoftwareGraphicsContext();
    ASSERT_NE(myGc, nullptr);
    ASSERT_TRUE(myGc->init());
}

void GcTest::TearDown()
{
    // SetUp() may have stopped at a failed assertion before the context existed. It goes first,
    // then the target, then the raster context.
    if (myGc != nullptr) {
        myGc->shutdown();
        delete myGc;
    }
    myDisplay.myTarget = nullptr;
    myTarget.reset();
    RasterContext::destroy(myDisplay.myRaster);
    myDisplay.myRaster = nullptr;
}

void GcTest::useTarget(int32_t width, int32_t height, uint16_t fill)
{
    // The assignment frees the old surface, so nothing may draw until the display's pointer is
    // renewed below.
    myTarget = makeSurface(TeskFormat_R5G6B5, width, height);
    fillSurface(*myTarget, [fill](int32_t, int32_t) { return fill; });
    myDisplay.myTarget = myTarget.get();
    myWidth = width;
    myHeight = height;
}

std::vector<uint32_t> GcTest::targetPixels()
{
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < myHeight; ++y)
        for (int32_t x = 0; x < myWidth; ++x)
            out.push_back(target(x, y));
    return out;
}
