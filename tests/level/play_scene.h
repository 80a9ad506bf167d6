// The root's frame of play drawn into memory, as the game root draws it: the level world into
// the logical frame through the software graphics context with the colour key on, then the
// doubled copy of that frame onto a screen of twice its size. Shared by the frame benchmark and
// the golden frames of the play field; the caller owns the root, the archive and the low arena.
#pragma once

#include "core/math/Crc32.h"
#include "draw2d/Graphics.h"
#include "draw2d/Image.h"
#include "draw2d/SoftwareGraphicsContext.h"
#include "level/LevelWorld.h"
#include "renderer/RasterContext.h"
#include "surface/Surface.h"
#include "surface/SurfaceDisplay.h"
#include "tests/support/BenchDisplay.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

// The game's colour key in R5G6B5.
constexpr uint16_t SceneColorKey = 0xF81F;

inline std::unique_ptr<SoftwareSurface> makeSceneSurface(int32_t w, int32_t h)
{
    std::unique_ptr<SoftwareSurface> s(new (std::nothrow) SoftwareSurface());
    const SurfaceAttribute list[] = {{SurfaceAttr_ColorFormat, TeskFormat_R5G6B5},
                                     {SurfaceAttr_Width, static_cast<uintptr_t>(w)},
                                     {SurfaceAttr_Height, static_cast<uintptr_t>(h)},
                                     {0, 0}};
    if (s && !s->create(list))
        s.reset();
    return s;
}

// makeCurrent of a surface makes it the graphics context's target, as the platform's display does.
class TargetSwitch : public SurfaceDisplay {
public:
    explicit TargetSwitch(BenchDisplay* display) : myDisplay(display) { myPrevious = setSurfaceDisplay(this); }
    ~TargetSwitch() override { setSurfaceDisplay(myPrevious); }
    TargetSwitch(const TargetSwitch&) = delete;
    TargetSwitch& operator=(const TargetSwitch&) = delete;

    TeskFormat displayPixelFormat() override { return TeskFormat_R5G6B5; }
    void attachSurface(Surface* surface) override { myDisplay->myTarget = surface; }
    void detachSurface(Surface* surface) override
    {
        if (myDisplay->myTarget == surface)
            myDisplay->myTarget = nullptr;
    }

private:
    BenchDisplay* myDisplay;
    SurfaceDisplay* myPrevious;
};

class FrameDrawer {
public:
    ~FrameDrawer()
    {
        if (myGc) {
            myGc->shutdown();
            delete myGc;
        }
        setGraphicsDisplay(nullptr);
        if (myDisplay.myRaster)
            RasterContext::destroy(myDisplay.myRaster);
    }

    // The logical frame of width x height and the screen of twice that.
    bool open(int32_t width, int32_t height)
    {
        myGraphics = Graphics{0, 0, width, height, 0};
        myDisplay.myRaster = RasterContext::create();
        if (!myDisplay.myRaster || !myDisplay.myRaster->init(100))
            return false;
        setGraphicsDisplay(&myDisplay);
        myFrame = makeSceneSurface(width, height);
        myScreen = makeSceneSurface(2 * width, 2 * height);
        myGc = new (std::nothrow) SoftwareGraphicsContext();
        if (!myFrame || !myScreen || !myGc)
            return false;
        myDisplay.myTarget = myFrame.get();
        myGc->init();
        myGc->enable(DrawFlag_ColorKey);
        return true;
    }

    // The level into the frame, then the doubled copy onto the screen.
    void draw(LevelWorld& world)
    {
        drawLevel(world);
        drawDoubled();
    }
    void drawLevel(LevelWorld& world)
    {
        myFrame->makeCurrent();
        myGc->beginFrame();
        world.draw(myGraphics);
        myGc->endFrame();
    }
    void drawDoubled()
    {
        myScreen->makeCurrent();
        myGc->beginFrame();
        myGc->blitDoubled(myFrame.get());
        myGc->endFrame();
    }

    // The CRC-32 of the screen's pixels, row by row.
    uint32_t screenCrc()
    {
        uint32_t w = 0, h = 0;
        myScreen->size(&w, &h);
        void* data = nullptr;
        int32_t pitch = 0;
        myScreen->lock(&data, &pitch, 0, nullptr);
        std::vector<uint8_t> bytes;
        if (data) {
            for (uint32_t y = 0; y < h; ++y) {
                const uint8_t* row = static_cast<const uint8_t*>(data) + static_cast<size_t>(y) * pitch;
                bytes.insert(bytes.end(), row, row + 2 * static_cast<size_t>(w));
            }
        }
        myScreen->unlock(0);
        Crc32 crc;
        return crc.compute(bytes.data(), bytes.size());
    }

    SoftwareGraphicsContext* context() { return myGc; }
    SoftwareSurface* frame() { return myFrame.get(); }
    SoftwareSurface* screen() { return myScreen.get(); }

private:
    BenchDisplay myDisplay;
    TargetSwitch mySwitch{&myDisplay};
    SoftwareGraphicsContext* myGc = nullptr;
    std::unique_ptr<SoftwareSurface> myFrame;
    std::unique_ptr<SoftwareSurface> myScreen;
    Graphics myGraphics{0, 0, 0, 0, 0};
};

// Images whose surfaces hold a pattern of their own (some pixels the colour key), held so that
// the pattern stays while the level uses the same surfaces.
class PatternedImages {
public:
    ~PatternedImages()
    {
        for (Image* image : myImages)
            delete image;
    }

    // False when an image has no surface. An opaque pattern holds no key pixel.
    bool add(uint32_t id, bool opaque = false)
    {
        Image* image = new (std::nothrow) Image(id);
        if (!image)
            return false;
        myImages.push_back(image);
        Surface* s = image->surface();
        if (!s)
            return false;
        uint32_t w = 0, h = 0;
        s->size(&w, &h);
        void* data = nullptr;
        int32_t pitch = 0;
        s->lock(&data, &pitch, 0, nullptr);
        if (!data)
            return false;
        for (uint32_t y = 0; y < h; ++y) {
            uint16_t* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(data) + static_cast<size_t>(y) * pitch);
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t v = (x * 2654435761u) ^ (y * 40503u) ^ (id * 97u);
                const uint16_t value = static_cast<uint16_t>(v >> 8);
                row[x] = !opaque && (x + 2 * y + id) % 7 == 0 ? SceneColorKey
                         : value == SceneColorKey             ? static_cast<uint16_t>(value ^ 1)
                                                              : value;
            }
        }
        s->unlock(0);
        return true;
    }

private:
    std::vector<Image*> myImages;
};
