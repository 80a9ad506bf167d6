// Hands arbitrary bytes to the BMP and PNG plane decoders (plain, keyed and keeping the
// palette, upright and transposed), to BmpReader in both forms with a cursor walk, and to a
// surface loading them as its attribute pairs. Pixel blocks above 64 MB are refused as if memory
// had run out, so huge declared sizes exercise the failure path instead of the machine's memory.
#include "core/base/Memory.h"
#include "core/streams/MemoryInputStream.h"
#include "surface/BlitterRegistry.h"
#include "surface/BmpReader.h"
#include "surface/ImageSource.h"
#include "surface/PixelBuffer.h"
#include "surface/Surface.h"
#include "surface/SurfaceDisplay.h"
#include "tests/support/TestRoot.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void* boundedAlloc(void*, size_t size) { return size <= (64u << 20) ? std::malloc(size) : nullptr; }
void boundedFree(void*, void* block) { std::free(block); }

class FuzzDisplay : public SurfaceDisplay {
public:
    TeskFormat displayPixelFormat() override { return TeskFormat_R5G6B5; }
    void attachSurface(Surface*) override {}
    void detachSurface(Surface*) override {}
};

struct World {
    TestRoot root;
    FuzzDisplay display;
    World()
    {
        setBlockAllocator(boundedAlloc, boundedFree, nullptr);
        registerBlitters();
        setSurfaceDisplay(&display);
    }
};

void decodeOnce(const uint8_t* data, uint32_t size, bool png, bool keep, bool keyed, uint8_t transpose)
{
    MemoryInputStream stream;
    stream.setBuffer(data, size);
    ImageSource source;
    source.stream = &stream;
    source.dataType = DataType_Bmp;
    source.hasKeyColor = keyed ? 1 : 0;
    source.keyColor = 0xFFFF00FF;
    source.transpose = transpose;
    source.flipX = transpose;
    fillImageFormatTable(&source, TeskFormat_R5G6B5, keep, keyed);
    PixelBuffer plane;
    uint32_t* palette = nullptr;
    if (png) {
        uint32_t scratch[256];
        plane.decodePng(scratch, &palette, &source, PitchMode_Natural, 0, nullptr);
    } else {
        plane.create(0, 0, 0, false, &palette, &source, PitchMode_Natural, 0, nullptr);
    }
    memFreeBlock(palette);
}

void walk(const BmpReader& reader)
{
    if (reader.topRow() == nullptr) {
        return;
    }
    const int32_t w = reader.header().width;
    const int32_t h = reader.header().height < 0 ? -reader.header().height : reader.header().height;
    BmpPixelCursor cursor;
    uint8_t out[8];
    const int32_t xs[2] = {0, w - 1};
    const int32_t ys[2] = {0, h - 1};
    for (int32_t y : ys)
        for (int32_t x : xs) {
            reader.pixelCursor(&cursor, x, y);
            cursor.index();
            cursor.color();
            cursor.readIndexRow(out, w - x < 8 ? w - x : 8);
            cursor.readIndexColumn(out, h - y < 8 ? h - y : 8);
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    const uint32_t n = static_cast<uint32_t>(size);
    for (bool png : {false, true}) {
        decodeOnce(data, n, png, false, false, 0);
        decodeOnce(data, n, png, true, false, 1);
        decodeOnce(data, n, png, false, true, 0);
    }
    MemoryInputStream stream;
    stream.setBuffer(data, n);
    BmpReader reader;
    reader.load(&stream);
    walk(reader);
    BmpReader view;
    view.fromMemory(data, n, 0);
    walk(view);

    MemoryInputStream pairs;
    pairs.setBuffer(data, n);
    SoftwareSurface surface;
    surface.load(&pairs, DataType_SurfaceSoftware1);
    return 0;
}
