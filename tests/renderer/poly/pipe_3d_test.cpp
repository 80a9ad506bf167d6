// The 3D entries: which vertices make each primitive of strips, fans, quad strips and indexed
// polygons, and lines through the model-view transform.
#include "tests/renderer/poly/poly_fixture.h"

#include "surface/Blitters.h"

#include <cstring>

namespace {

std::vector<std::vector<int32_t>> gPrimitives;  // vertex numbers per primitive
std::vector<int32_t> gPending;

void recordVertex(RasterContext*, int32_t*, int32_t number) { gPending.push_back(number); }

void recordPolygon(int32_t count)
{
    std::vector<int32_t> primitive(gPending.end() - count, gPending.end());
    gPrimitives.push_back(primitive);
    gPending.clear();
}

class Pipe3DTest : public PolyTest {
protected:
    void SetUp() override
    {
        PolyTest::SetUp();
        useTarget(64, 64, TeskFormat_R5G6B5);
        gPrimitives.clear();
        gPending.clear();
        myContext->myPositions.set(myPositionData, 4, VertexElement_Int32, 0, 0, 16);
        myContext->myModelView.top().setIdentity();
        myContext->myModelView.top().unitW = 1;
        myContext->myVertexStage = vertexStageRoutines().add(recordVertex);
        myContext->myMapXScale = myContext->myMapYScale = kOne;
        myContext->myMapXOffset = myContext->myMapYOffset = 0;
        myContext->myClipNear = -100 * kOne;
        myContext->myClipFar = 100 * kOne;
    }
    // Vertices (i + 2, 2 + i % 2, 0, w) with w = -1.0 where asked.
    void setStrip(int32_t count, std::vector<int32_t> negative = {})
    {
        std::vector<int32_t> data;
        for (int32_t i = 0; i < count; ++i) {
            bool neg = false;
            for (int32_t n : negative)
                neg |= n == i;
            data.insert(data.end(), {(i + 2) * kOne, (2 + i % 2) * kOne, 0, neg ? -kOne : kOne});
        }
        setPositions(data);
    }
};

using Prims = std::vector<std::vector<int32_t>>;

TEST_F(Pipe3DTest, StripsFansAndRestarts)
{
    struct Case {
        uint8_t fan;
        int32_t count;
        std::vector<int32_t> negative;
        Prims expected;
    };
    const Case cases[] = {
        {0, 5, {}, {{0, 1, 2}, {1, 2, 3}, {2, 3, 4}}},
        {1, 5, {}, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}},
        {0, 7, {4}, {{0, 1, 2}, {1, 2, 3}, {4, 5, 6}}},
    };
    for (const Case& c : cases) {
        gPrimitives.clear();
        setStrip(c.count, c.negative);
        myContext->myStripIsFan = c.fan;
        myContext->myVertexCount = 0;
        // The entry selects its stages itself; kind 0 keeps the recording raster stage.
        myContext->myRasterKind = 0;
        myContext->myRasterStage =
            rasterStageRoutines().add([](RasterContext*, PolygonList* list) { recordPolygon(list->count); });
        drawTriangleStrip(*myContext, c.count);
        EXPECT_EQ(gPrimitives, c.expected) << int(c.fan) << " " << c.count;
    }
}

TEST_F(Pipe3DTest, QuadStripAndIndexedPolygons)
{
    setStrip(6);
    myContext->myRasterKind = 0;
    myContext->myRasterStage =
        rasterStageRoutines().add([](RasterContext*, PolygonList* list) { recordPolygon(list->count); });
    drawQuadStrip(*myContext, 6);
    EXPECT_EQ(gPrimitives, (Prims{{0, 1, 3, 2}, {2, 3, 5, 4}}));

    gPrimitives.clear();
    gPending.clear();
    uint8_t* indices = arenaArray<uint8_t>(8);
    const uint8_t order[6] = {0, 2, 4, 1, 3, 9};  // the second polygon names vertex 9: skipped
    std::memcpy(indices, order, 6);
    myContext->myIndexArray.set(indices, 1, VertexElement_UInt8, 0, 0, 1);
    myContext->myIndexArray.myIndices = Addr32::fromPointer(indices);
    myContext->myIndexArray.myIndexType = VertexElement_UInt8;
    myContext->myVertexCount = 0;
    drawIndexedPolygons(*myContext, 3, 6, 2);
    // The vertex stage gets each vertex's position number in the index array.
    EXPECT_EQ(gPrimitives, (Prims{{0, 1, 2}}));
    testArena().free(indices);
}

std::vector<std::vector<int32_t>> gWords;  // words 3 to 7 of each vertex the vertex stage sees

// Each clip word is the 64-bit sum of the three products shifted once, not a sum of truncated
// products; word 3 keeps the fetched fourth component.
TEST_F(Pipe3DTest, IndexedPolygonsTransformWithOneShiftOfTheSum)
{
    gWords.clear();
    myContext->myVertexStage = vertexStageRoutines().add([](RasterContext*, int32_t* v, int32_t) {
        gWords.push_back({v[3], v[4], v[5], v[6], v[7]});
    });
    myContext->myRasterKind = 0;
    myContext->myRasterStage = rasterStageRoutines().add([](RasterContext*, PolygonList*) {});
    Matrix3D& m = myContext->myModelView.top();
    m.linear.m00 = m.linear.m01 = m.linear.m02 = 0x8001;
    m.t.y = 3 * kOne;
    setPositions({1, 1, 1, 7, 0, 0, 0, kOne, 0, 0, 0, kOne});
    uint8_t* indices = arenaArray<uint8_t>(4);
    const uint8_t order[3] = {0, 1, 2};
    std::memcpy(indices, order, 3);
    myContext->myIndexArray.set(indices, 1, VertexElement_UInt8, 0, 0, 1);
    myContext->myIndexArray.myIndices = Addr32::fromPointer(indices);
    myContext->myIndexArray.myIndexType = VertexElement_UInt8;
    drawIndexedPolygons(*myContext, 3, 3, 1);
    ASSERT_EQ(gWords.size(), 3u);
    EXPECT_EQ(gWords[0], (std::vector<int32_t>{7, 1, 3 * kOne + 1, 1, kOne}));
    testArena().free(indices);
}

LineParams gLine3D;
int32_t gLine3DCalls;

TEST_F(Pipe3DTest, LinesThroughTheModelViewAreDividedAndClamped)
{
    gLine3DCalls = 0;
    myContext->myModelView.top().t.x = 10 * kOne;
    setPositions({0, 10 * kOne, 0, kOne, 100 * kOne, 10 * kOne, 0, kOne});
    myContext->myClipRight = 64 * kOne;
    drawLines3D(*myContext, 1, [](void* p) {
        gLine3D = *static_cast<LineParams*>(p);
        ++gLine3DCalls;
    });
    ASSERT_EQ(gLine3DCalls, 1);
    EXPECT_EQ(gLine3D.dst, myTarget->colorRow(9) + 2 * 10);
    EXPECT_EQ(gLine3D.dx, 63 - 10);
}

// After the x clip a 3D line takes the 2D outcodes, which the mode flag left by a 2D draw
// compares without w: here both ends then lie right of the clip and the line is skipped.
TEST_F(Pipe3DTest, LineAfterTheXClipIsJudgedByTwoDimensionalOutcodes)
{
    gLine3DCalls = 0;
    myContext->myModelView.top().unitW = 0;  // w = -z = 2.0
    myContext->myMode2D = 1;
    myContext->myClipLeft = 0;
    myContext->myClipRight = 64 * kOne;
    myContext->myClipBottom = 0;
    myContext->myClipTop = 64 * kOne;
    setPositions({100 * kOne, 10 * kOne, -2 * kOne, kOne, 200 * kOne, 10 * kOne, -2 * kOne, kOne});
    drawLines3D(*myContext, 1, [](void*) { ++gLine3DCalls; });
    EXPECT_EQ(gLine3DCalls, 0);
}

}  // namespace
