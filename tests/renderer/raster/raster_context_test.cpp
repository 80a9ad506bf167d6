// The raster context: defaults, projection, viewport, outcodes, planes, clears, texture units
// and span routines.
#include "tests/renderer/raster/raster_fixture.h"

#include "renderer/SpanRoutine.h"

#include "core/base/Memory.h"
#include "core/runtime/Service.h"
#include "tests/support/TestRoot.h"

#include <new>

#include <cstring>
#include <vector>

namespace {

// Coordinates, matrices and depths in these tests are 16.16 fixed point, so One is 1.0 and One / 2
// is 0.5.
constexpr int32_t One = 0x10000;
// The low five bits of a format code give the bytes per pixel, which the fixture and the packing
// test use for pitches: 0x21302 & 0x1F is 2, 0xB0304 & 0x1F is 4.
constexpr uint32_t R5G6B5 = 0x21302;
constexpr uint32_t X8R8G8B8 = 0xB0304;
constexpr uint32_t P256X8R8G8B8 = 0x348301;
constexpr uint32_t A8R8G8B8 = 0xC4404;
constexpr uint32_t AllPlanes =
    RasterTargetFlag_Addressable | RasterTargetFlag_HasColor | RasterTargetFlag_HasDepth | RasterTargetFlag_HasStencil;

using RasterContextTest = RasterTest;

TEST_F(RasterContextTest, InitSetsDefaultsAndRegistersWithTheDisplay)
{
    const RasterContext& c = *myContext;
    EXPECT_EQ(myDisplay.myContext, myContext);
    EXPECT_EQ(c.myReservedAfterClip[2], -1);
    EXPECT_EQ(c.myReservedLast[1], 0x400000);
    EXPECT_EQ(c.myTextureUnits[0].filterMode, TextureFilter_Nearest);
    EXPECT_EQ(c.myTextureUnits[0].wrapMode, 0);
    EXPECT_EQ(c.myTextureUnits[1].filterMode, TextureFilter_BilinearMip);
    EXPECT_EQ(c.myTextureUnits[7].wrapMode, TextureWrap_Repeat);
    EXPECT_EQ(c.myTextureUnits[3].boundSlot, -1);
    EXPECT_EQ(c.myVertexBufferWords, 2000);
    EXPECT_EQ(c.myDepthWrite, 1);
    EXPECT_EQ(c.myDepthTest, 1);
    EXPECT_EQ(c.myColorSlot, -1);
    EXPECT_EQ(c.myPolygonStage, NativeHandle_None);
    EXPECT_EQ(c.myVertexStage, NativeHandle_None);
    EXPECT_EQ(c.myModelView.depth, 1);
    EXPECT_EQ(c.myMatrices2D.depth, 1);
    ASSERT_NE(c.textures(), nullptr);
    EXPECT_EQ(c.textures()->slotCount(), 0);
}

// Fills the arena past several regions with slots, then checks that every address the context
// holds or hands to routines lies below 4 GB and inside the arena.
TEST_F(RasterContextTest, EveryStoredAddressIsBelowFourGigabytes)
{
    TextureStore& store = *myContext->textures();
    const uint32_t regionsBefore = testArena().regionCount();
    std::vector<int32_t> slots;
    // One region would not show that later ones also lie low, so slots of 256 by 256 texels at 4
    // bytes are added until the arena has grown by three regions.
    while (testArena().regionCount() < regionsBefore + 3) {
        const int32_t n = store.add(256, 256, A8R8G8B8, 0);
        ASSERT_GE(n, 0);
        slots.push_back(n);
    }
    store.buildMipChain(slots.back());
    myContext->bindTexture(2, slots.back());
    TestTarget target(32, 16, R5G6B5, 64, AllPlanes);
    myDisplay.myTarget = &target;
    myContext->bindTargetBuffers();
    // The display outlives this local target, so it lets go of it here. The plane addresses the
    // context bound above stay valid for the checks, because target lives to the end of the test.
    myDisplay.myTarget = nullptr;
    // The routine is placed in an arena block because the context keeps its code address in a
    // 32-bit field, and an object from ordinary new could lie out of that range.
    SpanRoutine* routine = new (memAllocBytes(sizeof(SpanRoutine))) SpanRoutine();
    myContext->setSpanRoutine(routine);

    auto check = [](Addr32 a, const char* what) {
        EXPECT_FALSE(a.isNull()) << what;
        EXPECT_TRUE(testArena().contains(a.pointer())) << what;
    };
    Addr32 self;
    ASSERT_TRUE(Addr32::tryFromPointer(myContext, self));
    check(self, "context");
    check(myContext->myRecipMantissa, "mantissas");
    check(myContext->myRecip, "reciprocals");
    check(myContext->myRecipShift, "shifts");
    check(myContext->myCosTable, "cosines");
    check(myContext->myRootTable, "roots");
    check(myContext->myVertexBuffer, "vertex buffer");
    check(myContext->myTextures, "texture store");
    for (int32_t n : slots) {
        check(store.slotLevel(n, 0), "slot level 0");
    }
    const TextureUnit& unit = myContext->myTextureUnits[2];
    for (int32_t i = 0; i < unit.slot.myLevelCount; ++i) {
        check(unit.slot.myLevels[i], "unit level");
    }
    check(myContext->myColorBase, "colour plane");
    check(myContext->myDepthBase, "depth plane");
    check(myContext->myStencilBase, "stencil plane");
    check(Addr32::fromValue(myContext->mySpanCode), "span code");
    myContext->setSpanRoutine(nullptr);
    memFreeBlock(routine);
    for (int32_t n : slots) {
        store.freeSlot(n);
    }
}

TEST_F(RasterContextTest, FailedAllocationsAreReported)
{
    // Each pass moves the induced failure to another allocation, so creation and init are cut
    // short at different points; a pass in which the guard does not fire must succeed.
    for (int32_t failAfter = 0; failAfter < 8; ++failAfter) {
        RasterContext* c = nullptr;
        bool ok = true;
        {
            MemFailGuard guard(failAfter);
            c = RasterContext::create();
            ok = c != nullptr && c->init(100);
            if (!guard.fired()) {
                EXPECT_TRUE(ok);
            }
        }
        if (c == nullptr) {
            continue;
        }
        // Success must mean that all four blocks exist, and failure that at least one is null. The
        // destroy below then also has to cope with a half-built context.
        EXPECT_EQ(ok, c->myRecip.isNull() == false && c->myTextures.isNull() == false &&
                          c->myVertexBuffer.isNull() == false && c->myRootTable.isNull() == false);
        RasterContext::destroy(c);
    }
}

// Pixel memory that holds stale bytes, as a reused block does: a new context made over blocks of
// two different fillings must come out byte for byte the same (it has no padding), and so must
// every field of a new texture store's slots: nothing keeps what the block held.
uint8_t gPoison = 0;

void* poisonedAlloc(void* arena, size_t size)
{
    void* block = static_cast<LowArena*>(arena)->alloc(size);
    if (block != nullptr) {
        std::memset(block, gPoison, size);
    }
    return block;
}

void arenaFree(void* arena, void* block) { static_cast<LowArena*>(arena)->free(block); }

template <typename T>
std::vector<uint8_t> bytesOf(const T* object)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(object);
    return std::vector<uint8_t>(bytes, bytes + sizeof(T));
}

size_t differingBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        n += a[i] != b[i] ? 1 : 0;
    }
    return n;
}

TEST(RasterContextCreate, NewObjectsKeepNothingOfTheMemoryTheyAreMadeIn)
{
    std::vector<uint8_t> contexts[2];
    std::vector<uint8_t> stores[2];
    // The two fillings are bitwise complements (10100101 and 01011010), so even a single bit left
    // over from the block differs between the passes.
    const uint8_t poisons[2] = {0xA5, 0x5A};
    for (int i = 0; i < 2; ++i) {
        gPoison = poisons[i];
        setBlockAllocator(poisonedAlloc, arenaFree, &testArena());
        // Only create runs, without init, so the bytes compared are those that construction itself
        // sets.
        RasterContext* c = RasterContext::create();
        TextureStore* store = TextureStore::create();
        // The normal allocator goes back before the assertions, since a failing ASSERT returns
        // from the test and would leave the filling allocator installed for later tests. The
        // blocks came from the same arena, so they can be destroyed after the switch.
        installLowArena(&testArena());
        ASSERT_NE(c, nullptr);
        ASSERT_NE(store, nullptr);
        contexts[i] = bytesOf(c);
        for (int32_t n = 0; n < TextureStore_SlotCapacity; ++n) {
            const std::vector<uint8_t> slot = bytesOf(&store->slot(n));
            stores[i].insert(stores[i].end(), slot.begin(), slot.end());
        }
        TextureStore::destroy(store);
        RasterContext::destroy(c);
    }
    EXPECT_EQ(differingBytes(contexts[0], contexts[1]), 0u) << "of " << sizeof(RasterContext) << " bytes";
    EXPECT_EQ(differingBytes(stores[0], stores[1]), 0u) << "of " << stores[0].size() << " bytes of slots";
}

TEST_F(RasterContextTest, ParameterSettersIgnoreIndexesBeyondTheTable)
{
    myContext->setParam(127, 5);
    myContext->setParam(128, 6);
    EXPECT_EQ(myContext->param(127), 5);
    EXPECT_EQ(myContext->param(128), 0);
    // Group stores write consecutive entries: 1, 2, 3 go to 124, 125, 126. The call starting at
    // 125 is refused as a whole, so 125 keeps its 2. With four values, a start of 123 is accepted
    // and 124 is refused, leaving the 5 stored there.
    myContext->setParams3(124, 1, 2, 3);
    EXPECT_EQ(myContext->param(126), 3);
    myContext->setParams3(125, 9, 9, 9);
    EXPECT_EQ(myContext->param(125), 2);
    myContext->setParams4(123, 4, 5, 6, 7);
    EXPECT_EQ(myContext->param(126), 7);
    myContext->setParams4(124, 8, 8, 8, 8);
    EXPECT_EQ(myContext->param(124), 5);
    myContext->reset();
    EXPECT_EQ(myContext->param(127), 0);
}

TEST_F(RasterContextTest, ViewportStoresDepthRangeAndClipRectangle)
{
    // Depths are stored shifted left by 11. 16.0 is 0x100000, and shifting gives 0x80000000,
    // negative in 32 bits, so the far value becomes 0x07FFFFFF instead; 2.0 becomes 0x10000000 and
    // still fits. The clip rectangle ends at origin plus size: 10 + 100 = 110 and 20 + 50 = 70.
    myContext->setViewport(10, 20, 100, 50, 2 * One, 16 * One);
    EXPECT_EQ(myContext->myDepthFar, 0x07FFFFFF);  // 16.0 << 11 turns negative
    EXPECT_EQ(myContext->myDepthNear, (2 * One) << 11);
    EXPECT_EQ(myContext->myClipX0, 10);
    EXPECT_EQ(myContext->myClipY0, 20);
    EXPECT_EQ(myContext->myClipX1, 110);
    EXPECT_EQ(myContext->myClipY1, 70);
    myContext->setViewport(0, 0, 8, 8, 0, One);
    EXPECT_EQ(myContext->myDepthFar, One << 11);
}

TEST_F(RasterContextTest, OrthographicProjectionMapping)
{
    RasterContext& c = *myContext;
    c.setViewport(10, 0, 100, 80, 0, One);
    c.setOrthographic(-One, One, -One, One, -One, One);
    EXPECT_EQ(c.myModelView.top().unitW, 1);
    c.updateProjection(1);
    // The x scale is half the viewport width and the offset is the origin plus that half, so x =
    // -1 maps to 60 - 50 = 10 and x = 1 to 110, the viewport's two edges. The negative y scale
    // turns upward y into downward rows.
    EXPECT_EQ(c.myMapXScale, 50 * One);
    EXPECT_EQ(c.myMapXOffset, 60 * One);
    EXPECT_EQ(c.myMapYScale, -40 * One);
    EXPECT_EQ(c.myMapYOffset, 40 * One + 80 * One);  // raised by the height, no swap
    EXPECT_EQ(c.myClipLeft, -One);
    EXPECT_EQ(c.myClipTop, One);
    EXPECT_EQ(c.myClipNear, -One);
    EXPECT_EQ(c.myClipFar, One);

    // Bounds given upside down are swapped, and the offset is lowered instead.
    c.setOrthographic(-One, One, One, -One, -One, One);
    c.updateProjection(1);
    EXPECT_EQ(c.myClipBottom, -One);
    EXPECT_EQ(c.myClipTop, One);
    EXPECT_EQ(c.myMapYOffset, 40 * One - 80 * One);

    // Without the clip-volume update the bounds stay.
    c.myClipLeft = 123;
    c.updateProjection(0);
    EXPECT_EQ(c.myClipLeft, 123);
}

TEST_F(RasterContextTest, PerspectiveProjectionMapping)
{
    RasterContext& c = *myContext;
    c.setViewport(0, 0, 100, 60, 0, One);
    c.setFrustum(-One, One, -One, One, One, 100 * One);
    EXPECT_EQ(c.myProjectionOrtho, 0);
    EXPECT_EQ(c.myModelView.top().unitW, 0);
    c.updateProjection(1);
    EXPECT_EQ(c.myMapXScale, 50 * One);
    EXPECT_EQ(c.myMapYScale, -30 * One);
    EXPECT_EQ(c.myMapXOffset, 50 * One);
    EXPECT_EQ(c.myMapYOffset, 30 * One);  // unchanged by the flip in perspective
    EXPECT_EQ(c.myClipLeft, -One);
    EXPECT_EQ(c.myClipRight, One);
    // View space looks along negative z, so the distances 1 and 100 become the range -100 to -1.
    // myClipNear holds the lower z and myClipFar the higher, as the depth outcodes expect.
    EXPECT_EQ(c.myClipNear, -100 * One);
    EXPECT_EQ(c.myClipFar, -One);
}

TEST_F(RasterContextTest, OutcodesUseStrictBounds)
{
    RasterContext& c = *myContext;
    c.myClipLeft = 0;
    c.myClipRight = 100 * One;
    c.myClipBottom = 0;
    c.myClipTop = 50 * One;
    c.myClipNear = -10 * One;
    c.myClipFar = -One;
    c.myMode2D = 1;
    struct Case {
        int32_t x, y, w, code;
    };
    // Bits are 1 for right, 2 for left, 4 for top and 8 for bottom, and they combine: x = -1 with
    // y = -1 gives 2 + 8 = 10. w is 0 in every row, so a right bound scaled by it would collapse
    // to 0 and the first row would fail.
    const Case cases2D[] = {
        {100 * One, 10 * One, 0, 0},  // exactly on the right bound: inside
        {100 * One + 1, 10 * One, 0, 1}, {-1, 10 * One, 0, 2}, {0, 50 * One + 1, 0, 4}, {0, -1, 0, 8}, {-1, -1, 0, 10},
    };
    for (const Case& k : cases2D) {
        // The vertex is an array of words: transformed x, y, z and w sit at 4 to 7, the input w at
        // 3, and outcodes2D also stores its result at 8.
        int32_t v[20] = {};
        v[4] = k.x;
        v[5] = k.y;
        v[7] = k.w;
        EXPECT_EQ(c.outcodes2D(v), k.code) << k.x << "," << k.y;
        EXPECT_EQ(v[8], k.code);
    }
    // Outside 2D mode the bounds scale by w'.
    c.myMode2D = 0;
    int32_t v[20] = {};
    v[4] = 150 * One;
    // With w' = 2 the right bound becomes 200, so 150 is inside although it is past 100, and 201
    // is outside.
    v[7] = 2 * One;
    EXPECT_EQ(c.outcodes2D(v), 0);
    v[4] = 201 * One;
    EXPECT_EQ(c.outcodes2D(v), 1);
    // 3D: depth against the input w.
    int32_t d[20] = {};
    d[3] = One;
    d[6] = 0;
    d[7] = One;
    // With w = 1 the depth range is -10 to -1: z = 0 lies above it and sets 16, z = -20 lies below
    // it and sets 32, and z = -5 sets nothing.
    EXPECT_EQ(c.outcodes3D(d), 16);
    d[6] = -20 * One;
    EXPECT_EQ(c.outcodes3D(d), 32);
    d[6] = -5 * One;
    EXPECT_EQ(c.outcodes3D(d), 0);
}

// Without a test display the context finds the display service in the service map.
struct ServiceDisplay : Service, DisplayTarget {
    ServiceDisplay() : Service(ServiceId_Display) {}
    RasterTarget* rasterTarget() override { return nullptr; }
    void setRasterContext(RasterContext* context) override { myContext = context; }
    RasterContext* myContext = nullptr;
};

// A plain TEST keeps the fixture's TestDisplay out of play, since that one installs itself as the
// display target when constructed.
TEST(RasterContextService, InitRegistersWithTheDisplayService)
{
    TestRoot root;
    auto* display = new ServiceDisplay;
    ASSERT_EQ(findDisplayTarget(), display);
    RasterContext* c = RasterContext::create();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->init(4));
    EXPECT_EQ(display->myContext, c);
    c->bindTargetBuffers();  // no render target: nothing to bind
    RasterContext::destroy(c);
    delete display;
    EXPECT_EQ(findDisplayTarget(), nullptr);
}

TEST(RasterGeometry, LevelOfDetailAndLog2)
{
    struct Case {
        int32_t v, lod;
    };
    // The result is log2(v) + 1 in 16.16, with the fraction taken linearly between powers of two,
    // and -1 for v below 0.5. 3.0 is 2 * 1.5, so it gives 2 + 0.5 = 2.5 where the exact value is
    // about 2.58; 1024.0 gives 10 + 1 = 11.
    const Case cases[] = {{0, -One},
                          {0x7FFF, -One},
                          {0x8000, 0},
                          {0xC000, One / 2},
                          {One, One},
                          {2 * One, 2 * One},
                          {3 * One, 2 * One + One / 2},
                          {4 * One, 3 * One},
                          {1024 * One, 11 * One}};
    for (const Case& k : cases) {
        EXPECT_EQ(RasterContext::levelOfDetail(k.v), k.lod) << k.v;
    }
    // 0 is the true answer for 1 but also the answer for values that are not accepted: non-powers,
    // zero, negatives and 2048. A caller cannot tell these apart by the result.
    EXPECT_EQ(log2PowerOfTwo(1), 0);
    EXPECT_EQ(log2PowerOfTwo(3), 0);
    EXPECT_EQ(log2PowerOfTwo(2048), 0);
    EXPECT_EQ(log2PowerOfTwo(0), 0);
    EXPECT_EQ(log2PowerOfTwo(-2), 0);
    EXPECT_EQ(log2PowerOfTwo(2), 1);
    EXPECT_EQ(log2PowerOfTwo(1024), 10);
}

TEST_F(RasterContextTest, StacksResetAndInverseRigid)
{
    RasterContext& c = *myContext;
    c.myMatrices2D.push();
    c.pushModelView();
    c.pushTextureMatrix();
    c.pushMatricesB();
    c.reset();
    EXPECT_EQ(c.myModelView.depth, 1);
    EXPECT_EQ(c.myTextureMatrices.depth, 1);
    EXPECT_EQ(c.myMatrices3DB.depth, 1);
    EXPECT_EQ(c.myMatrices2D.depth, 2);  // the 2D stack is the graphics context's to reset
    c.myMatrices2D.pop();

    Matrix3D m;
    m.setRotationY(c, 200);
    m.unitW = 1;
    m.t = Vector3{5 * One, -One, 2 * One};
    // m is a rotation plus a translation, and its inverse goes on top of the model-view stack.
    // Moving p by m and then by that top must bring it back; 128 is about 0.002 in 16.16, room for
    // rounding in both steps.
    c.pushInverseRigid(m);
    EXPECT_EQ(c.myModelView.depth, 2);
    const Vector3 p{3 * One, 4 * One, -7 * One};
    Vector3 moved, back;
    m.transformPoint(p, moved);
    c.myModelView.top().transformPoint(moved, back);
    EXPECT_NEAR(back.x, p.x, 128);
    EXPECT_NEAR(back.y, p.y, 128);
    EXPECT_NEAR(back.z, p.z, 128);
    c.popModelView();

    const Matrix3x3 quarter{0, -One, 0, One, 0, 0, 0, 0, One};
    const Vector3 shift{One, 2 * One, 3 * One};
    // The rotation takes +x to +y and the shift is added after it: (1, 0, 0) becomes (0, 1, 0),
    // then (1, 3, 3). A transposed matrix would give y = 1, and shifting first would give x = -2.
    c.pushTransform(&quarter, &shift);
    Vector3 o;
    c.myModelView.top().transformXYZ(One, 0, 0, o);
    EXPECT_EQ(o.x, One);
    EXPECT_EQ(o.y, 3 * One);
    c.popModelView();
    c.pushTransform(nullptr, nullptr);
    EXPECT_EQ(c.myModelView.depth, 2);
    c.popModelView();
}

TEST_F(RasterContextTest, BindTargetBuffersTakesAddressablePlanesOnly)
{
    RasterContext& c = *myContext;
    c.myColorBase = Addr32::fromValue(0x12340);
    c.bindTargetBuffers();  // no target
    EXPECT_EQ(c.myColorBase.value(), 0x12340u);

    TestTarget target(16, 8, R5G6B5, -32, AllPlanes);
    myDisplay.myTarget = &target;
    target.myFlags = AllPlanes & ~RasterTargetFlag_Addressable;
    c.bindTargetBuffers();
    EXPECT_EQ(c.myColorBase.value(), 0x12340u);

    // One unfit plane rejects the whole bind: the stencil plane has format 0x280101 in place of
    // the fixture's default 0x550101, and the colour base keeps its marker value although the
    // colour plane is usable.
    TestTarget wrongStencil(16, 8, R5G6B5, 32, AllPlanes, 0x280101);
    myDisplay.myTarget = &wrongStencil;
    c.bindTargetBuffers();
    EXPECT_EQ(c.myColorBase.value(), 0x12340u);

    myDisplay.myTarget = &target;
    target.myFlags = AllPlanes;
    c.bindTargetBuffers();
    EXPECT_EQ(c.myColorBase.pointer(), target.planeAt(TargetPlane_Color).data);
    EXPECT_EQ(c.myColorPitch, -32);
    EXPECT_EQ(c.myDepthBase.pointer(), target.planeAt(TargetPlane_Depth).data);
    EXPECT_EQ(c.myDepthPitch, 64);
    EXPECT_EQ(c.myStencilPitch, 16);

    // A plane the flags do not name binds as none.
    target.myFlags = RasterTargetFlag_Addressable | RasterTargetFlag_HasColor;
    c.bindTargetBuffers();
    EXPECT_TRUE(c.myDepthBase.isNull());
    EXPECT_EQ(c.myDepthPitch, 0);
    EXPECT_TRUE(c.myStencilBase.isNull());
    myDisplay.myTarget = nullptr;
}

TEST_F(RasterContextTest, ClearsGoRowByRowWithTheSlotFormat)
{
    RasterContext& c = *myContext;
    // No target slots yet: nothing is written.
    TestTarget target(8, 4, R5G6B5, -24, AllPlanes);  // pitch wider than the row, upwards
    myDisplay.myTarget = &target;
    c.bindTargetBuffers();
    EXPECT_EQ(c.clearColorPlane(8, 4), 0u);
    c.clearTargetSlots();
    const std::vector<uint8_t> untouched(target.colorBlock(), target.colorBlock() + target.colorBlockBytes());
    EXPECT_TRUE(std::equal(untouched.begin(), untouched.end(), target.colorBlock()));
    for (size_t i = 0; i < untouched.size(); ++i) {
        ASSERT_EQ(untouched[i], 0xA5);
    }

    // The clears take the pixel format from these slots and the memory from the bound planes, so
    // both must be set up first.
    c.createTargetSlots(8, 4, R5G6B5);
    ASSERT_GE(c.myColorSlot, 0);
    EXPECT_EQ(c.textures()->slotFormat(c.myDepthSlot), 0x520104u);
    EXPECT_EQ(c.textures()->slotFormat(c.myStencilSlot), 0x280101u);
    c.myClearA = 0;
    // White packs to 0xFFFF in R5G6B5, so byte order does not matter here. 8 pixels fill 16 of the
    // 24 bytes in a row, and the other 8 must keep the fixture's 0xA5 fill.
    c.myClearR = c.myClearG = c.myClearB = 255;
    c.myClearDepth = 0x01020304;
    EXPECT_EQ(c.clearColorPlane(8, 4), R5G6B5);
    for (int32_t y = 0; y < 4; ++y) {
        const uint8_t* row = target.colorRow(y);
        for (int32_t x = 0; x < 16; ++x) {
            EXPECT_EQ(row[x], 0xFF) << y;
        }
        for (int32_t x = 16; x < 24; ++x) {
            EXPECT_EQ(row[x], 0xA5) << "pitch padding " << y;
        }
    }
    // The guard rows either side of the plane are untouched.
    for (int32_t i = 0; i < 24; ++i) {
        EXPECT_EQ(target.colorBlock()[i], 0xA5);
        EXPECT_EQ(target.colorBlock()[target.colorBlockBytes() - 1 - i], 0xA5);
    }
    c.clearTargetSlots();
    uint32_t depth;
    std::memcpy(&depth, target.planeAt(TargetPlane_Depth).data, 4);
    EXPECT_EQ(depth, 0x01020304u);
    // With one byte per pixel, only the low byte of 0x1FF is stored, 0xFF. Index 31 is the last
    // pixel of 8 by 4.
    c.myClearStencil = 0x1FF;
    c.clearStencilPlane(8, 4);
    EXPECT_EQ(static_cast<uint8_t*>(target.planeAt(TargetPlane_Stencil).data)[31], 0xFF);
    myDisplay.myTarget = nullptr;
}

TEST_F(RasterContextTest, ClearColourPacking)
{
    RasterContext& c = *myContext;
    struct Case {
        uint32_t format;
        int32_t a, r, g, b;
        std::vector<uint8_t> bytes;
    };
    // Expected bytes are in memory order, lowest address first. For 0x11302, the components 0xAB,
    // 0xCD and 0xEF keep their high nibbles, giving 0x0ACE, stored as CE 0A. For 0x45402, alpha
    // 0x80 gives bit 15, red 0xF8 gives 31 << 10 and blue 0x08 gives 1, together 0xFC01.
    const Case cases[] = {
        {0x11302, 0, 0xAB, 0xCD, 0xEF, {0xCE, 0x0A}},
        {R5G6B5, 0, 255, 255, 255, {0xFF, 0xFF}},
        {R5G6B5, 0, 0xF8, 0, 0, {0x00, 0xF8}},
        {0x45402, 0x80, 0xF8, 0, 0x08, {0x01, 0xFC}},
        {0x65402, 0xF0, 0x10, 0x20, 0x30, {0x23, 0xF1}},
        {0x81304, 0, 0xFF, 0x80, 0x04, {0x01, 0xF8, 0x03, 0x00}},
        {0x90303, 0, 1, 2, 3, {1, 2, 3}},
        {A8R8G8B8, 4, 3, 2, 1, {1, 2, 3, 4}},
        {0x1E4410, 1, 2, 3, 4, {0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0}},
        {0x280101, 0, 0x42, 0, 0, {0x42}},
        {0x2B4202, 0x80, 0x40, 0, 0, {0x40, 0x80}},
        {0x520104, 0, 0x12, 0, 0, {0x00, 0x12, 0x00, 0x00}},
    };
    for (const Case& k : cases) {
        TextureStore& store = *c.textures();
        const int32_t n = store.add(4, 4, k.format, 0);
        ASSERT_GE(n, 0);
        c.myColorSlot = n;
        c.myColorBase = store.slotLevel(n, 0);
        c.myColorPitch = 4 * static_cast<int32_t>(k.format & 0x1F);
        c.myClearA = k.a;
        c.myClearR = k.r;
        c.myClearG = k.g;
        c.myClearB = k.b;
        EXPECT_EQ(c.clearColorPlane(1, 1), k.format);
        EXPECT_TRUE(std::equal(k.bytes.begin(), k.bytes.end(), store.slotLevel(n, 0).as<uint8_t>()))
            << std::hex << k.format;
        store.freeSlot(n);
    }
    // A palettised slot: the format comes back, nothing is written.
    TextureStore& store = *c.textures();
    const int32_t n = store.add(4, 4, P256X8R8G8B8, 0);
    c.myColorSlot = n;
    c.myColorBase = store.slotLevel(n, 0);
    store.slotLevel(n, 0).as<uint8_t>()[0] = 0x5A;
    EXPECT_EQ(c.clearColorPlane(1, 1), P256X8R8G8B8);
    EXPECT_EQ(store.slotLevel(n, 0).as<uint8_t>()[0], 0x5A);
}

TEST_F(RasterContextTest, TextureUnitsBindFindAndUnbind)
{
    RasterContext& c = *myContext;
    TextureStore& store = *c.textures();
    const int32_t a = store.add(64, 16, R5G6B5, 0x12345);
    const int32_t b = store.add(3, 5, X8R8G8B8, 7);
    store.buildMipChain(a);
    // A marker goes in before the bind, because R5G6B5 brings no palette and the unit must keep
    // the one it has.
    c.myTextureUnits[1].slot.myPalette = Addr32::fromValue(0x40000);
    c.bindTexture(1, a);
    const TextureUnit& u = c.myTextureUnits[1];
    EXPECT_EQ(u.boundSlot, a);
    // The tag 0x12345 comes back as its low 16 bits, and the 64 by 16 size as the logs 6 and 4.
    EXPECT_EQ(u.slot.myTag, 0x2345u);
    EXPECT_EQ(u.slot.myLevelCount, 6);
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(u.slot.myLevels[i], store.slotLevel(a, i));
    }
    EXPECT_EQ(u.slot.myPalette.value(), 0x40000u);  // left as it was
    EXPECT_EQ(u.log2Width, 6);
    EXPECT_EQ(u.log2Height, 4);
    EXPECT_EQ(u.bytesPerTexel, 2);
    EXPECT_EQ(u.channelCode, 3);
    c.bindTexture(4, b);
    EXPECT_EQ(c.myTextureUnits[4].log2Width, 0);
    c.bindTexture(5, a);
    EXPECT_EQ(c.findTextureUnit(a), 1);  // the lowest unit
    EXPECT_EQ(c.findTextureUnit(b), 4);
    EXPECT_EQ(c.findTextureUnit(999), -1);
    c.bindTexture(6, -1);
    EXPECT_EQ(c.myTextureUnits[6].boundSlot, -1);

    // Values other than the defaults are planted so that the resets show. Unbinding one unit also
    // puts the context's raster kind back to 1 and leaves mySpanPerspAttr at -1, so it reaches
    // beyond the unit itself.
    c.myRasterKind = 3;
    c.myTextureUnits[1].filterMode = 0;
    c.unbindTexture(1);
    EXPECT_EQ(c.myTextureUnits[1].boundSlot, -1);
    EXPECT_EQ(c.myTextureUnits[1].filterMode, TextureFilter_BilinearMip);
    EXPECT_EQ(c.myRasterKind, 1);
    EXPECT_EQ(c.mySpanPerspAttr, -1);
    EXPECT_EQ(c.findTextureUnit(a), 5);
}

// A span-routine record in the arena, where the stored records live.
struct RoutineRecord {
    SpanRoutine* routine;
    // The context keeps a 32-bit address into the record, so it is built in an arena block, which
    // this object owns and releases.
    RoutineRecord() : routine(new (testArena().alloc(sizeof(SpanRoutine))) SpanRoutine()) {}
    ~RoutineRecord() { testArena().free(routine); }
    void param(int32_t i, int32_t v) { routine->setParam(i, v); }
    const SpanRoutine* record() const { return routine; }
};

void nativeSpanA(RasterContext*, int32_t, int32_t) {}
void nativeSpanB(RasterContext*, int32_t, int32_t) {}

TEST_F(RasterContextTest, SpanRoutineFieldsFromRecordNativeAndNone)
{
    RasterContext& c = *myContext;
    RoutineRecord r;
    r.param(37, 3);
    r.param(38, 2);
    r.param(29, 0x6);
    r.param(28, 11);
    r.param(31, 0);
    // Parameter 32 holds an attribute number plus 128, so 130 gives mySpanPerspAttr 2. Parameter
    // 31 decides whether it counts: set to -1 further down, it yields -1 although 32 is unchanged.
    r.param(32, 128 + 2);
    r.param(42, 4);
    c.setSpanRoutine(r.record());
    EXPECT_EQ(c.mySpanCode, Addr32::fromPointer(reinterpret_cast<uint8_t*>(r.routine) + 4).value());
    EXPECT_EQ(c.mySpanNative, 0);
    EXPECT_EQ(c.mySpanAttrCount, 3);
    EXPECT_EQ(c.mySpanExtraCount, 2);
    EXPECT_EQ(c.mySpanParam29, 6);
    EXPECT_EQ(c.mySpanParam28, 11);
    EXPECT_EQ(c.mySpanPerspAttr, 2);
    EXPECT_EQ(c.myRasterKind, 4);
    r.param(31, -1);
    c.setSpanRoutine(r.record());
    EXPECT_EQ(c.mySpanPerspAttr, -1);

    c.setNativeSpan(nativeSpanA);
    // A host function pointer may not fit 32 bits, so mySpanCode holds a small handle instead,
    // looked up in nativeSpanRoutines(). mySpanNative tells the two meanings apart, and handles
    // stay below NativeHandle_Limit, outside the arena, so one cannot be mistaken for a record's
    // address.
    const uint32_t handleA = c.mySpanCode;
    EXPECT_EQ(c.mySpanNative, 1);
    EXPECT_NE(handleA, NativeHandle_None);
    EXPECT_LT(handleA, NativeHandle_Limit);
    EXPECT_FALSE(testArena().contains(Addr32::fromValue(handleA).pointer()));
    EXPECT_EQ(nativeSpanRoutines().get(handleA), &nativeSpanA);
    c.setNativeSpan(nativeSpanB);
    EXPECT_NE(c.mySpanCode, handleA);
    c.setNativeSpan(nativeSpanA);
    EXPECT_EQ(c.mySpanCode, handleA);  // the same function keeps its handle

    c.setSpanRoutine(nullptr);
    EXPECT_EQ(c.mySpanCode, 0u);
    EXPECT_EQ(c.mySpanNative, 0);
    EXPECT_EQ(c.mySpanAttrCount, 0);
    EXPECT_EQ(c.mySpanParam29, 0);
    EXPECT_EQ(c.mySpanPerspAttr, -1);
    EXPECT_EQ(c.myRasterKind, 1);
    EXPECT_EQ(nativeSpanRoutines().get(NativeHandle_None), nullptr);
    EXPECT_EQ(nativeSpanRoutines().get(NativeHandle_Limit - 1), nullptr);
}

}  // namespace
