/*
 * Prepares a raster context with known state and a colour target, and supplies spans that count
 * covered pixels instead of drawing them. A test calls useTarget after SetUp to bind the buffers
 * and set the clip; drawPoints then copies 16.16 pairs into the shared position array and runs the
 * polygon code over it. recordingSpan and walkerSpan both end in record, which adds to the one
 * object behind coverage(). That object starts with zero size, so it must be reset to the target's
 * dimensions before a draw or no pixel is counted.
 */
#include "tests/renderer/poly/poly_fixture.h"

#include "core/streams/MemoryInputStream.h"
#include "surface/PixelFormat.h"

#include <cstdio>
#include <cstring>
#include <string>

void PolyTest::SetUp()
{
    RasterTest::SetUp();
    myPositionData = arenaArray<int32_t>(64);
    ASSERT_NE(myPositionData, nullptr);
    myContext->resetMatrices();
    myContext->myVertexCount = 0;
    myContext->myCullEnabled = 0;
    myContext->myWireframe = 0;
    myContext->setSpanRoutine(nullptr);
    myContext->setNativeSpan(flatSpan);
    myContext->myRasterKind = 4;
    myContext->myColorR = 255;
    myContext->myColorG = 255;
    myContext->myColorB = 255;
    myContext->myPositions.set(myPositionData, 2, VertexElement_Int32, 0, 0, 8);
}

void PolyTest::TearDown()
{
    testArena().free(myPositionData);
    // The display holds a plain pointer to the target, so it is cleared before the target is
    // destroyed.
    myDisplay.myTarget = nullptr;
    myTarget.reset();
    RasterTest::TearDown();
}

void PolyTest::useTarget(int32_t width, int32_t height, uint32_t format, uint32_t extraFlags)
{
    // The low five bits of the format serve as bytes per pixel, so a 16-wide target with 2 there
    // gets a pitch of 32.
    const int32_t pitch = width * static_cast<int32_t>(format & 0x1F);
    myTarget.reset(new TestTarget(width, height, format, pitch,
                                  RasterTargetFlag_Addressable | RasterTargetFlag_HasColor | extraFlags));
    std::memset(myTarget->colorRow(0), 0, static_cast<size_t>(pitch) * height);
    if ((extraFlags & RasterTargetFlag_HasDepth) != 0) {
        std::memset(myTarget->planeAt(TargetPlane_Depth).data, 0, static_cast<size_t>(width) * 4 * height);
    }
    myDisplay.myTarget = myTarget.get();
    myContext->bindTargetBuffers();
    myContext->myTargetHeight = height;
    myWidth = width;
    myHeight = height;
    setClip(0, 0, width, height);
}

void PolyTest::setClip(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    myContext->myClipX0 = x0;
    myContext->myClipY0 = y0;
    myContext->myClipX1 = x1;
    myContext->myClipY1 = y1;
    // The same rectangle is kept twice, in whole pixels above and in 16.16 here; both must change
    // together.
    myContext->myClipLeft = x0 * kOne;
    myContext->myClipRight = x1 * kOne;
    myContext->myClipBottom = y0 * kOne;
    myContext->myClipTop = y1 * kOne;
}

void PolyTest::setPositions(const std::vector<int32_t>& xy)
{
    ASSERT_LE(xy.size(), 64u);
    std::memcpy(myPositionData, xy.data(), xy.size() * 4);
}

void PolyTest::drawPoints(const std::vector<int32_t>& xy, int32_t flipY)
{
    setPositions(xy);
    myContext->myVertexCount = 0;
    drawPolygon(*myContext, 0, static_cast<int32_t>(xy.size() / 2), flipY);
}

uint16_t PolyTest::pixel16(int32_t x, int32_t y) const
{
    uint16_t v;
    std::memcpy(&v, myTarget->colorRow(y) + 2 * x, 2);
    return v;
}

uint32_t PolyTest::pixel32(int32_t x, int32_t y) const
{
    uint32_t v;
    std::memcpy(&v, myTarget->colorRow(y) + 4 * x, 4);
    return v;
}

Coverage& coverage()
{
    static Coverage c;
    return c;
}

namespace {

int32_t currentRow(const RasterContext* context)
{
    // Both addresses are widened to 64 bits first, so a row below the base gives a negative offset
    // instead of wrapping.
    const int64_t offset =
        static_cast<int64_t>(context->myColorRow.value()) - static_cast<int64_t>(context->myColorBase.value());
    return static_cast<int32_t>(offset / context->myColorPitch);
}

void record(RasterContext* context, int32_t a, int32_t b)
{
    Coverage& c = coverage();
    const int32_t row = currentRow(context);
    c.rows.push_back(row);
    // A pixel counts when its centre lies in the span, both ends included: a = 10.5 gives 10 and
    // one unit more gives 11, while b = 20.5 gives the exclusive end 21, so column 20 is the last.
    int32_t c0 = (a + 0x7FFF) >> 16;
    int32_t c1 = (b + 0x8000) >> 16;
    if (c0 < context->myClipX0)
        c0 = context->myClipX0;
    if (c1 > context->myClipX1)
        c1 = context->myClipX1;
    for (int32_t x = c0; x < c1; ++x) {
        if (x >= 0 && x < c.width && row >= 0 && row < c.height) {
            ++c.counts[static_cast<size_t>(row) * c.width + x];
        }
    }
}

}  // namespace

void recordingSpan(RasterContext* context, int32_t a, int32_t b) { record(context, a, b); }

void walkerSpan(RasterContext* context, int32_t a, int32_t b)
{
    // Here a and b are 32-bit addresses of edge records, not coordinates; element 9 of a record is
    // its current x.
    const int32_t* left = Addr32::fromValue(static_cast<uint32_t>(a)).as<const int32_t>();
    const int32_t* right = Addr32::fromValue(static_cast<uint32_t>(b)).as<const int32_t>();
    coverage().walkerX.emplace_back(left[9], right[9]);
    record(context, left[9], right[9]);
}

std::vector<uint8_t> readCommittedRecord(const char* name)
{
    const std::string path = std::string(QV_SPAN_DIR) + "/" + name + ".span";
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return bytes;
    }
    bytes.resize(SpanRoutine::ByteSize);
    // Shrinks to what was read, so a short file shows up as a wrong size; bytes past ByteSize are
    // not read.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    return bytes;
}

SpanRoutineSet* loadCommittedSet(const char* name)
{
    const std::vector<uint8_t> bytes = readCommittedRecord(name);
    SpanRoutineSet* set = newSpanRoutineSet();
    MemoryInputStream stream;
    // The tests run left to right, so load is reached with a live set and a full record. On
    // success the caller owns the set.
    if (set == nullptr || bytes.size() != SpanRoutine::ByteSize ||
        !stream.setBuffer(bytes.data(), static_cast<uint32_t>(bytes.size())) ||
        !set->load(stream, DataType_SpanRoutine) || set->count() != 1) {
        delete set;
        return nullptr;
    }
    return set;
}
