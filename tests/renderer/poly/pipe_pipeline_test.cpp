// The 2D pipeline: vertex-buffer reservations, rejection and clipping, rectangles, flipping, lines
// into a line routine, and the same pixels through the native flat span and the stored routine.
#include "tests/renderer/poly/poly_fixture.h"

#include "core/math/Fixed.h"
#include "surface/Blitters.h"

#include <cstring>

namespace {

class PipelineTest : public PolyTest {
protected:
    void SetUp() override
    {
        PolyTest::SetUp();
        useTarget(64, 48, TeskFormat_R5G6B5);
    }

    // Records of the last drawPolygon's main list, as the raster stage got it.
    static std::vector<const int32_t*> lastList;
    static void recordList(RasterContext* context, PolygonList* list)
    {
        (void)context;
        lastList.clear();
        for (int32_t i = 0; i < list->count; ++i) {
            lastList.push_back(list->vertices[i].as<const int32_t>());
        }
    }
    void captureLists()
    {
        lastList.clear();
        myContext->myRasterKind = 0;  // leaves the raster slot as it is
        myContext->myRasterStage = rasterStageRoutines().add(recordList);
    }
};

std::vector<const int32_t*> PipelineTest::lastList;

TEST_F(PipelineTest, VertexBufferHoldsRecordsUpToTheLastWord)
{
    // 2,000 words for a capacity of 100: 142 records of 14 words fit, the 143rd does not.
    myContext->mySpanAttrCount = 0;
    for (int32_t i = 0; i < 142; ++i) {
        ASSERT_NE(reserveVertices(*myContext, 1), nullptr) << i;
    }
    EXPECT_EQ(reserveVertices(*myContext, 1), nullptr);
    EXPECT_EQ(myContext->myVertexCount, 142 * 14);
}

TEST_F(PipelineTest, ImageQuadKeepsModesWhenTheReservationFails)
{
    myContext->myVertexCount = myContext->myVertexBufferWords - 1;
    myContext->myMode2D = 0;
    myContext->myWholePolygons = 0;
    const int32_t s[4] = {0, 0, 0, 0}, t[4] = {0, 0, 0, 0};
    drawImageQuad(*myContext, 10 * kOne, 10 * kOne, s, t, 0);
    EXPECT_EQ(myContext->myMode2D, 1);
    EXPECT_EQ(myContext->myWholePolygons, 1);
    EXPECT_EQ(myContext->myPolygonStage, polygonStageRoutines().add(polygonStage2D));
    EXPECT_EQ(myContext->myVertexMapStage, vertexMapStageRoutines().add(mapVerticesPlain));
}

TEST_F(PipelineTest, RejectionAndClippingAgainstTheBounds)
{
    captureLists();
    setClip(8, 4, 40, 30);
    // Wholly left of the clip: rejected before clipping.
    drawPoints({0, 0, 5 * kOne, 0, 5 * kOne, 10 * kOne});
    EXPECT_TRUE(lastList.empty());
    captureLists();
    // Across the left bound: the new vertices lie exactly on x = left (edges 16 wide divide
    // exactly through the table).
    drawPoints({2 * kOne, 10 * kOne, 18 * kOne, 10 * kOne, 18 * kOne, 26 * kOne});
    ASSERT_EQ(lastList.size(), 4u);
    int32_t onLeft = 0;
    for (const int32_t* v : lastList) {
        EXPECT_GE(v[9], 8 * kOne);
        onLeft += v[9] == 8 * kOne;
    }
    EXPECT_EQ(onLeft, 2);
}

TEST_F(PipelineTest, VertexOnTheRightBoundIsOutsideForTheClipperOnly)
{
    captureLists();
    setClip(0, 0, 20, 40);
    // A vertex exactly on x = right: no outcode bit, so nothing is clipped and it stays.
    drawPoints({2 * kOne, 2 * kOne, 20 * kOne, 2 * kOne, 2 * kOne, 20 * kOne});
    ASSERT_EQ(lastList.size(), 3u);
    EXPECT_EQ(lastList[1][8], 0);
    // With another vertex beyond it, the clipper treats it as outside and cuts the edge at it.
    captureLists();
    drawPoints({2 * kOne, 2 * kOne, 20 * kOne, 2 * kOne, 30 * kOne, 20 * kOne, 2 * kOne, 20 * kOne});
    for (const int32_t* v : lastList) {
        EXPECT_LE(v[9], 20 * kOne);
    }
    // A vertex on the left bound is inside.
    EXPECT_EQ(clipAxis(*myContext, myContext->myVertexPtrs[0], myContext->myVertexPtrs[1], 4, 2 * kOne, 64 * kOne),
              true);
}

TEST_F(PipelineTest, ClippedTriangleInterpolatesAttributes)
{
    captureLists();
    myContext->mySpanAttrCount = 3;
    setClip(0, 0, 10, 48);
    // drawImageQuad puts s in attribute 1 and t in attribute 2 of each corner.
    const int32_t s[4] = {0, 0, 100 * kOne, 100 * kOne}, t[4] = {0, 50 * kOne, 50 * kOne, 0};
    drawImageQuad(*myContext, 20 * kOne, 20 * kOne, s, t, 0);
    ASSERT_EQ(lastList.size(), 4u);
    for (const int32_t* v : lastList) {
        // s runs with x: 5 texels per pixel.
        EXPECT_NEAR(v[15], 5 * v[9], 8) << v[9];
        EXPECT_NEAR(v[16], (5 * v[10]) / 2, 8) << v[10];
        EXPECT_LE(v[9], 10 * kOne);
    }
}

TEST_F(PipelineTest, ClipGrowingPastTheListCapacityDropsThePolygon)
{
    captureLists();
    setClip(10, 10, 30, 30);
    // A 15-gon around the clip rectangle: each corner cut adds a vertex past the 15 a list holds.
    std::vector<int32_t> xy;
    const int32_t cx = 20 * kOne, cy = 20 * kOne;
    RasterContext& c = *myContext;
    for (int32_t i = 0; i < 15; ++i) {
        int32_t cosine = 0, sine = 0;
        c.sinCos(i * 1024 / 15, cosine, sine);
        xy.push_back(cx + fixedMul16(cosine, 13 * kOne));
        xy.push_back(cy + fixedMul16(sine, 13 * kOne));
    }
    drawPoints(xy);
    for (const PolygonList& list : c.myVertexPtrs) {
        EXPECT_LE(list.count, PolygonList_Capacity);
    }
    // More vertices than a list holds: refused outright.
    captureLists();
    const int32_t before = c.myVertexCount;
    drawPolygon(c, 0, 16, 0);
    EXPECT_TRUE(lastList.empty());
    EXPECT_EQ(c.myVertexCount, before);
}

TEST_F(PipelineTest, RectanglesAndFlip)
{
    captureLists();
    setPositions({10 * kOne, 20 * kOne, 30 * kOne, 40 * kOne});
    myContext->myClipTop = 100 * kOne;
    drawRects(*myContext, 0, 2, 0);
    ASSERT_EQ(lastList.size(), 4u);
    const int32_t expected[4][2] = {{10, 40}, {10, 20}, {30, 20}, {30, 40}};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(lastList[i][9], expected[i][0] * kOne);
        EXPECT_EQ(lastList[i][10], expected[i][1] * kOne);
    }

    captureLists();
    myContext->myTargetHeight = 160;
    myContext->myClipTop = 160 * kOne;
    drawPoints({0, 10 * kOne, 10 * kOne, 10 * kOne, 0, 20 * kOne}, 1);
    ASSERT_EQ(lastList.size(), 3u);
    EXPECT_EQ(lastList[0][10], 150 * kOne);
}

LineParams gLine;
uint32_t gLineColor;
int32_t gLineCalls;

void recordLine(void* params)
{
    gLine = *static_cast<LineParams*>(params);
    gLineColor = *static_cast<const uint32_t*>(gLine.color);
    ++gLineCalls;
}

TEST_F(PipelineTest, LinesReachTheLineRoutineInPixels)
{
    gLineCalls = 0;
    myContext->myColorA = 0xFF;
    myContext->myColorR = 0x12;
    myContext->myColorG = 0x34;
    myContext->myColorB = 0x56;
    setPositions({0, 10 * kOne, 100 * kOne, 10 * kOne, -50 * kOne, 0, -40 * kOne, 5 * kOne});
    setMode2D(*myContext, 1);
    setClip(0, 0, 64, 48);
    drawLines(*myContext, 0, 4, recordLine, 0);
    ASSERT_EQ(gLineCalls, 1);  // the second pair lies wholly left
    EXPECT_EQ(gLine.dst, myTarget->colorRow(9));
    EXPECT_EQ(gLine.dx, 63);  // the end clipped to the last column
    EXPECT_EQ(gLine.dy, 1);
    EXPECT_EQ(gLine.colorFormat, TeskFormat_A8R8G8B8);
    EXPECT_EQ(gLineColor, 0xFF123456u);
    EXPECT_EQ(gLine.dstPitch, 128);
}

TEST_F(PipelineTest, FlatFillIsIdenticalThroughTheNativeSpanAndTheStoredRoutine)
{
    SpanRoutineSet* set = loadCommittedSet("flat_fill_r5g6b5");
    ASSERT_NE(set, nullptr);
    const SpanRoutine* record = set->routine(0);
    useTarget(96, 80, TeskFormat_R5G6B5);
    myContext->myColorR = 0xC8;
    myContext->myColorG = 0x64;
    myContext->myColorB = 0x20;
    std::vector<std::vector<uint8_t>> results;
    for (int pass = 0; pass < 2; ++pass) {
        std::memset(myTarget->colorRow(0), 0, 96 * 2 * 80);
        if (pass == 0) {
            myContext->setNativeSpan(flatSpan);
            myContext->myRasterKind = 4;
            myContext->mySpanAttrCount = 0;
        } else {
            myContext->setSpanRoutine(record);
            myContext->myRasterKind = 4;
        }
        // Rotated and scaled rectangles, a polygon and a triangle fan through the matrix stack.
        for (int32_t angle = 0; angle < 1024; angle += 97) {
            myContext->myMatrices2D.top().setIdentity();
            myContext->myMatrices2D.translate(48 * kOne, 40 * kOne);
            myContext->myMatrices2D.top().setRotation(*myContext, angle);
            myContext->myMatrices2D.top().tx = 48 * kOne + angle * 7;
            myContext->myMatrices2D.top().ty = 40 * kOne - angle * 3;
            myContext->myMatrices2D.scale(kOne + angle * 40, kOne + angle * 20);
            setPositions({-30 * kOne, -8 * kOne, 25 * kOne, 6 * kOne});
            myContext->myVertexCount = 0;
            drawRects(*myContext, 0, 2, 0);
            myContext->myVertexCount = 0;
            drawPoints({0, -20 * kOne, 17 * kOne, -3 * kOne, 9 * kOne, 21 * kOne, -12 * kOne, 15 * kOne, -19 * kOne,
                        -6 * kOne});
            myContext->myColorG = (myContext->myColorG + 37) & 0xFF;
        }
        myContext->myColorG = 0x64;
        const uint8_t* block = myTarget->colorBlock();
        results.emplace_back(block, block + myTarget->colorBlockBytes());
    }
    delete set;
    ASSERT_EQ(results[0].size(), results[1].size());
    EXPECT_TRUE(results[0] == results[1]);
    size_t drawn = 0;
    for (size_t i = 0; i < results[0].size(); i += 2) {
        drawn += results[0][i] != 0 && results[0][i] != 0xA5;
    }
    EXPECT_GT(drawn, 1000u);
}

}  // namespace

namespace {

TEST_F(PipelineTest, WireframeDrawsTheOutlineIntoTheColourSlot)
{
    myContext->createTargetSlots(32, 32, TeskFormat_R5G6B5);
    ASSERT_GE(myContext->myColorSlot, 0);
    TextureStore* store = myContext->textures();
    store->fillRect(myContext->myColorSlot, 0, 0, 31, 31, 255, 0, 0, 0);
    myContext->myWireframe = 1;
    drawPoints({2 * kOne, 2 * kOne, 20 * kOne, 2 * kOne, 20 * kOne, 20 * kOne});
    myContext->myWireframe = 0;
    uint8_t a = 0, r = 0, g = 0, b = 0;
    store->getPixel(myContext->myColorSlot, 10, 2, a, r, g, b);  // on the top edge
    EXPECT_GT(r, 240);
    store->getPixel(myContext->myColorSlot, 20, 10, a, r, g, b);  // on the right edge
    EXPECT_GT(r, 240);
    store->getPixel(myContext->myColorSlot, 15, 8, a, r, g, b);  // inside: untouched
    EXPECT_EQ(r, 0);
    EXPECT_EQ(pixel16(15, 8), 0);  // no span ran into the target
}

}  // namespace
