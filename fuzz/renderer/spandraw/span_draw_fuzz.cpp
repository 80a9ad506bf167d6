// Span-routine records run through the real draw path: a record blob is loaded into a set and
// installed in a raster context in the low arena, which then draws into a small target (colour
// and depth planes with guard rows) through a 2D entry, the image quad with a texture bound, or a
// 3D entry, shaped by the control bytes after the record. Whatever the record does, nothing
// outside the planes may change and the sanitizers must stay quiet.
//
// Input: the record blob (its first SpanRoutine::ByteSize bytes), then up to 64 control bytes;
// a shorter input is the blob alone with every control byte 0.
#include "core/streams/MemoryInputStream.h"
#include "renderer/DisplayTarget.h"
#include "renderer/LowArena.h"
#include "renderer/Pipeline.h"
#include "renderer/RasterContext.h"
#include "renderer/SpanRoutineSet.h"
#include "renderer/TextureStore.h"
#include "renderer/VertexArray.h"
#include "surface/PixelFormat.h"
#include "tests/renderer/arena/arena_region.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// 1.0 in 16.16 fixed point.
constexpr int32_t kOne = 0x10000;
constexpr int32_t kSide = 32;
constexpr uint8_t kGuard = 0xA5;

// The control bytes, read past their end as 0.
struct Control {
    const uint8_t* bytes;
    size_t size;
    size_t next = 0;
    // The position keeps counting after the bytes run out, and draw2D relies on that: next > size
    // means that at least one read found nothing. With 3 bytes, the fourth read returns 0 and
    // leaves next at 4.
    uint8_t u8() { return next < size ? bytes[next++] : (next++, 0); }
    int8_t s8() { return static_cast<int8_t>(u8()); }
};

// One plane of kSide rows with one guard row above and below, in the arena.
struct Plane {
    // Owned by the plane and given back to the arena in the destructor, so a Plane must not be
    // copied: two copies would free the same block.
    uint8_t* block = nullptr;
    size_t blockBytes = 0;
    int32_t pitch = 0;
    uint32_t format = 0;

    bool make(uint32_t planeFormat)
    {
        format = planeFormat;
        // The low five bits of the format are used as bytes per pixel. At 2 bytes the pitch is 64
        // and the block has 34 rows, 2176 bytes.
        pitch = kSide * static_cast<int32_t>(planeFormat & 0x1F);
        blockBytes = static_cast<size_t>(pitch) * (kSide + 2);
        block = static_cast<uint8_t*>(engineLowArena().alloc(blockBytes));
        if (block == nullptr) {
            return false;
        }
        // The drawable rows get the pattern as well, but only the first and last row are compared
        // later.
        std::memset(block, kGuard, blockBytes);
        return true;
    }
    uint8_t* row0() const { return block + pitch; }
    bool guardsIntact() const
    {
        // One index walks both guard rows, forwards from the first byte of the block and backwards
        // from its last. After pitch steps each of the two rows has been covered once.
        for (size_t i = 0; i < static_cast<size_t>(pitch); ++i) {
            if (block[i] != kGuard || block[blockBytes - 1 - i] != kGuard) {
                return false;
            }
        }
        return true;
    }
    ~Plane() { engineLowArena().free(block); }
};

class FuzzTarget : public RasterTarget {
public:
    uint32_t surfaceFlags() const override
    {
        return RasterTargetFlag_Addressable | RasterTargetFlag_HasColor | RasterTargetFlag_HasDepth;
    }
    // Hands out the address of the first drawable row, so the renderer is not told of the guard
    // rows. An unknown index or a plane without memory gives false.
    bool plane(int32_t index, TargetPlane& out) const override
    {
        const Plane* p = index == TargetPlane_Color ? &myColor : index == TargetPlane_Depth ? &myDepth : nullptr;
        if (p == nullptr || p->block == nullptr) {
            return false;
        }
        out = TargetPlane{p->row0(), p->pitch, p->format};
        return true;
    }
    Plane myColor;
    Plane myDepth;
};

class FuzzDisplay : public DisplayTarget {
public:
    RasterTarget* rasterTarget() override { return myTarget; }
    void setRasterContext(RasterContext*) override {}
    // Borrowed from the running input. The display is static and outlives that target, so the
    // pointer is cleared before the input ends.
    RasterTarget* myTarget = nullptr;
};

// Called once per process through a static in the entry point. The arena is installed only after
// its 8 MiB were set up; if that fails, every input returns at once.
bool startArena()
{
    if (!engineLowArena().init(lowTestRegions(), 8 << 20)) {
        return false;
    }
    installLowArena(&engineLowArena());
    return true;
}

// A 16.16 coordinate around the target: -8 to 40 pixels in quarter steps.
int32_t coordinate(Control& c) { return (static_cast<int32_t>(c.u8()) - 32) * (kOne / 4) + 16 * kOne / 2; }

void draw2D(RasterContext& rc, Control& c, int32_t* positions, uint8_t entry)
{
    // Gives 3 to 8 points of two values each, at most 16 of the 64 integers in the buffer.
    int32_t count = 3 + c.u8() % 6;
    for (int32_t i = 0; i < count; ++i) {
        positions[2 * i] = coordinate(c);
        positions[2 * i + 1] = coordinate(c);
    }
    // A default triangle over most of the target when the control bytes say nothing.
    if (c.next > c.size) {
        // The corners (-4, -2), (36, 3) and (10, 38) lie outside the 32 x 32 target, so clipping
        // is at work. As the bytes have run out, the matrix values below read 0 and leave the
        // identity.
        const int32_t fallback[6] = {-4 * kOne, -2 * kOne, 36 * kOne, 3 * kOne, 10 * kOne, 38 * kOne};
        std::memcpy(positions, fallback, sizeof fallback);
        count = 3;
    }
    rc.myPositions.set(positions, 2, VertexElement_Int32, 0, 0, 8);
    Affine2D& m = rc.myMatrices2D.top();
    // A signed byte times 512 spans -1.0 to just under 1.0, so the diagonal runs from 0 to just
    // under 2.0 and the other two terms from -1.0 to just under 1.0.
    m.m00 = kOne + c.s8() * 512;
    m.m01 = c.s8() * 512;
    m.m10 = c.s8() * 512;
    m.m11 = kOne + c.s8() * 512;
    const int32_t flipY = c.u8() & 1;
    if (entry == 1) {
        // A rectangle takes two opposite corners, so an odd last point is dropped: 5 points make 2
        // rectangles.
        drawRects(rc, 0, count & ~1, flipY);
    } else {
        drawPolygon(rc, 0, count, flipY);
    }
}

void drawImage(RasterContext& rc, Control& c)
{
    TextureStore* store = rc.textures();
    if (store == nullptr) {
        return;
    }
    // Powers of two from 1 to 32.
    const int32_t w = 1 << (c.u8() % 6), h = 1 << (c.u8() % 6);
    const uint32_t formats[3] = {TeskFormat_R5G6B5, TeskFormat_A8R8G8B8, TeskFormat_P256X8R8G8B8};
    const uint32_t format = formats[c.u8() % 3];
    // Braced initialisers are evaluated from left to right, so the control bytes are taken in a
    // fixed order and an input replays the same way.
    const int32_t s[4] = {coordinate(c), coordinate(c), coordinate(c), coordinate(c)};
    const int32_t t[4] = {coordinate(c), coordinate(c), coordinate(c), coordinate(c)};
    // From 1 to 40 pixels, so the quad can be larger than the target.
    const int32_t width = (1 + c.u8() % 40) * kOne, height = (1 + c.u8() % 40) * kOne;
    const int32_t flipY = c.u8() & 1;
    const uint8_t seed = c.u8();
    const int32_t slot = store->add(w, h, format, 0);
    if (slot < 0) {
        return;
    }
    uint8_t* texels = store->slotLevel(slot, 0).as<uint8_t>();
    for (int32_t i = 0; i < w * h * static_cast<int32_t>(format & 0x1F); ++i) {
        texels[i] = static_cast<uint8_t>(i * 37 + seed);
    }
    rc.bindTexture(0, slot);
    // A palettised texture reads its 256 entries from the unit, as an image bound for drawing does.
    uint32_t* palette = nullptr;
    if (teskIsPalettised(format)) {
        palette = static_cast<uint32_t*>(engineLowArena().alloc(256 * sizeof(uint32_t)));
        if (palette == nullptr) {
            return;
        }
        for (uint32_t i = 0; i < 256; ++i) {
            // Every entry is opaque. For i = 255 the product is 0x010201FB, whose carry falls into
            // the alpha byte, where all bits are already set.
            palette[i] = 0xFF000000u | (i * 0x010305u + seed);
        }
        rc.myTextureUnits[0].slot.myPalette = Addr32::fromPointer(palette);
    }
    drawImageQuad(rc, width, height, s, t, flipY);
    rc.unbindTexture(0);  // the context's destruction frees the slot with its store
    // The draw reads the palette through the texture unit, so it has to live until here. For the
    // other formats the pointer is still null.
    engineLowArena().free(palette);
}

void draw3D(RasterContext& rc, Control& c, int32_t* positions, uint8_t entry)
{
    // Gives 3 to 9 vertices of four values, at most 36 integers of the buffer.
    const int32_t count = 3 + c.u8() % 7;
    for (int32_t i = 0; i < count; ++i) {
        positions[4 * i] = c.s8() * (kOne / 4);
        positions[4 * i + 1] = c.s8() * (kOne / 4);
        // Depth runs from -1 down to about -16.9, in front of a viewer looking along negative z.
        // The top bit of the next byte makes w negative, which tests the clipping of such
        // vertices.
        positions[4 * i + 2] = -kOne - static_cast<int32_t>(c.u8()) * (kOne / 16);
        positions[4 * i + 3] = (c.u8() & 0x80) != 0 ? -kOne : kOne;
    }
    rc.myPositions.set(positions, 4, VertexElement_Int32, 0, 0, 16);
    rc.setViewport(0, 0, kSide, kSide, 0, 0xFFFF);
    if ((c.u8() & 1) != 0) {
        rc.setFrustum(-kOne, kOne, -kOne, kOne, kOne, 64 * kOne);
    } else {
        rc.setOrthographic(-16 * kOne, 16 * kOne, -16 * kOne, 16 * kOne, 0, 64 * kOne);
    }
    rc.updateProjection(1);
    rc.myStripIsFan = c.u8() & 1;
    // Static because the context keeps the address after this function returns. Five triangles use
    // 15 of the 16 entries, and the modulo keeps each index on a vertex that was set.
    static uint8_t indices[16];
    for (uint8_t& index : indices) {
        index = static_cast<uint8_t>(c.u8() % count);
    }
    rc.myIndexArray.set(indices, 1, VertexElement_UInt8, 0, 0, 1);
    rc.myIndexArray.myIndices = Addr32::fromPointer(indices);
    rc.myIndexArray.myIndexType = VertexElement_UInt8;
    switch (entry) {
    case 3: drawTriangleStrip(rc, count); break;
    case 4: drawQuadStrip(rc, count); break;
    case 5: drawIndexedPolygons(rc, 3, count, 5); break;
    // Only entry 6 gets here. Spare vertices are left out: 7 make two triangles.
    default: drawPolygons(rc, 3, count, count / 3); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = startArena();
    static FuzzDisplay display;
    if (!started || size == 0) {
        return 0;
    }
    const size_t blobSize = size < SpanRoutine::ByteSize ? size : SpanRoutine::ByteSize;
    Control c{data + blobSize, size - blobSize > 64 ? 64 : size - blobSize};

    // Owned by this function. The context is given a routine from inside the set, so the set is
    // deleted only after the context is gone.
    SpanRoutineSet* set = newSpanRoutineSet();
    MemoryInputStream stream;
    if (set == nullptr || !stream.setBuffer(data, static_cast<uint32_t>(blobSize)) ||
        !set->load(stream, DataType_SpanRoutine) || set->count() == 0) {
        delete set;
        return 0;
    }

    FuzzTarget target;
    // One byte serves twice: bits 0x40, 0x20 and 0x10 choose the colour format, wireframe and
    // culling, and the whole value modulo 7 chooses the entry. Mode 0x40 is 64, so it draws
    // rectangles (64 % 7 = 1) in X8R8G8B8.
    const uint8_t mode = c.u8();
    if (!target.myColor.make((mode & 0x40) != 0 ? TeskFormat_X8R8G8B8 : TeskFormat_R5G6B5) ||
        !target.myDepth.make(TeskFormat_Z32)) {
        delete set;
        return 0;
    }
    display.myTarget = &target;
    setTestDisplayTarget(&display);
    RasterContext* rc = RasterContext::create();
    // Sized for the larger user, draw3D.
    int32_t* positions = static_cast<int32_t*>(engineLowArena().alloc(64 * sizeof(int32_t)));
    if (rc != nullptr && positions != nullptr && rc->init(100)) {
        rc->bindTargetBuffers();
        rc->myTargetHeight = kSide;
        rc->resetMatrices();
        // The lower bounds are 0 to 7 and the upper ones 25 to 32, so the clip box is never empty
        // and never leaves the target.
        rc->myClipX0 = c.u8() % 8;
        rc->myClipY0 = c.u8() % 8;
        rc->myClipX1 = kSide - c.u8() % 8;
        rc->myClipY1 = kSide - c.u8() % 8;
        // The same box again in 16.16; both forms must agree.
        rc->myClipLeft = rc->myClipX0 * kOne;
        rc->myClipBottom = rc->myClipY0 * kOne;
        rc->myClipRight = rc->myClipX1 * kOne;
        rc->myClipTop = rc->myClipY1 * kOne;
        rc->myClipNear = -100 * kOne;
        rc->myClipFar = 100 * kOne;
        rc->myColorA = c.u8();
        rc->myColorR = c.u8();
        rc->myColorG = c.u8();
        rc->myColorB = c.u8();
        rc->myDepthTest = c.u8() & 1;
        rc->myDepthWrite = c.u8() & 1;
        rc->myWireframe = (mode & 0x20) != 0 ? 1 : 0;
        rc->myCullEnabled = (mode & 0x10) != 0 ? 1 : 0;
        for (int32_t i = 0; i < 8; ++i) {
            // Repeats the byte in all four places: 0x40 becomes 0x40404040.
            rc->setParam(static_cast<uint32_t>(96 + i), static_cast<int32_t>(c.u8() * 0x01010101u));
        }
        rc->setSpanRoutine(set->routine(0));
        rc->myVertexCount = 0;
        const uint8_t entry = mode % 7;
        if (entry < 2) {
            draw2D(*rc, c, positions, entry);
        } else if (entry == 2) {
            drawImage(*rc, c);
        } else {
            draw3D(*rc, c, positions, entry);
        }
    }
    engineLowArena().free(positions);
    // The context is destroyed while the display target and the span set still exist.
    RasterContext::destroy(rc);
    setTestDisplayTarget(nullptr);
    display.myTarget = nullptr;
    delete set;
    // Checked after the context is gone and before the planes are freed at the end of the scope.
    // The trap makes the fuzzer record the input as a crash.
    if (!target.myColor.guardsIntact() || !target.myDepth.guardsIntact()) {
        __builtin_trap();
    }
    return 0;
}
