// Display devices and renderer start-up: names and info across start and stop, the clear values,
// the delegation to a native device, and the span-routine sets loaded in order after the blitter
// registrations and released at the stop.
#include "tests/renderer/poly/poly_fixture.h"

#include "renderer/DisplayDevice.h"
#include "surface/BlitterRegistry.h"
#include "tests/support/TestRoot.h"

#include <string>

namespace {

// Drives a software display through start, stop, clearing and frame calls, with fakes in place of
// the surface, the native device and the source of span routines. Each fake appends a line to this
// shared log, and the tests compare the whole log, so both the order of calls and the absence of
// others are checked. The fixture empties it before each test, and tests empty it again just
// before the step they measure. The fixture also installs the routine source before a test can
// start the renderer.
std::vector<std::string> gLog;

// Makes the delegating display concrete: start and stop go straight to the renderer's own
// routines, and presenting does nothing.
class TestSoftwareDisplay : public DelegatingDisplay {
public:
    int32_t init() override { return initRenderer(); }
    void shutdown() override { shutdownRenderer(); }
    void present() override {}
};

class FakeSurface : public DisplaySurface {
public:
    explicit FakeSurface(uint32_t flags) : myFlags(flags) {}
    uint32_t surfaceFlags() const override { return myFlags; }
    bool plane(int32_t, TargetPlane&) const override { return false; }
    void clearBuffers(uint32_t mask, const Color& color, int32_t depth, int32_t stencil) override
    {
        // Of the colour only the red component is logged, followed by depth and stencil.
        gLog.push_back("surface clear " + std::to_string(mask) + " " + std::to_string(color.red) + " " +
                       std::to_string(depth) + " " + std::to_string(stencil));
    }
    uint32_t myFlags;
};

// A native device that logs what reaches it, with what the display held at that moment.
class FakeNative : public GraphicsDeviceBase {
public:
    // Takes a reference to the fixture's pointer, not the display itself, so each callback looks
    // up the display through the current value of that pointer.
    explicit FakeNative(SoftwareDisplay*& owner) : myOwner(owner) {}
    int32_t init() override { return 1; }
    void shutdown() override {}
    DisplaySurface* renderTarget() override { return myTarget; }
    void beginFrame() override { gLog.push_back("native begin"); }
    void endFrame() override { gLog.push_back("native end"); }
    void clear(uint32_t mask) override { gLog.push_back("native clear " + std::to_string(mask)); }
    void present() override {}
    void setClearColorArgb32(uint32_t word) override
    {
        // The comparison is made during the call and logged as 1 or 0. A display that forwarded
        // the value before storing it would log 0.
        gLog.push_back("native argb " + std::to_string(word == myOwner->clearColorWord()));
    }
    void setClearColor(const Color& c) override
    {
        gLog.push_back("native color " + std::to_string(c.equals(myOwner->clearColor())));
    }
    void setClearColorComponents(int32_t, int32_t, int32_t, int32_t) override
    {
        // Logs the display's packed word in decimal instead of a comparison, because the four
        // components arrive separately and are ignored here.
        gLog.push_back("native components " + std::to_string(myOwner->clearColorWord()));
    }
    void setClearDepth(int32_t v) override
    {
        gLog.push_back("native depth " + std::to_string(v == myOwner->clearDepth()));
    }
    void setClearStencil(int32_t v) override
    {
        gLog.push_back("native stencil " + std::to_string(v == myOwner->clearStencil()));
    }
    const DisplayInfo* info(int32_t) override { return &myInfo; }
    const ByteString* name(int32_t) override { return nullptr; }

    SoftwareDisplay*& myOwner;
    DisplaySurface* myTarget = nullptr;
    DisplayInfo myInfo{};
};

class FakeSource : public SpanRoutineSource {
public:
    FakeSource() : myRecord(readCommittedRecord("flat_fill_r5g6b5")) {}
    // The source owns the sets it handed out, and releaseSet merely logs. A test can therefore
    // still count a set's records after loading, and the memory is freed with the source.
    ~FakeSource() override
    {
        for (auto& s : mySets)
            delete s.second;
    }
    SpanRoutineSet* loadSet(uint32_t id) override
    {
        // Whether the blitters are registered is looked up at the moment of loading, which puts
        // the start-up order into the log.
        gLog.push_back("set " + hex(id) + (blittersRegistered() ? " after blitters" : " before blitters"));
        SpanRoutineSet* set = newSpanRoutineSet();
        mySets.emplace_back(id, set);
        return set;
    }
    bool loadBlob(uint32_t id, const uint8_t*& bytes, uint32_t& size, uint32_t& dataType) override
    {
        // Logged before the outcome is known, so a failed load still leaves a line but gets no
        // release line after it.
        gLog.push_back("blob " + hex(id));
        if (id == myMissingBlob || myRecord.empty()) {
            return false;
        }
        // Every id that loads gets the same record. The pointer leads into myRecord, which must
        // not be resized while a caller is using the bytes.
        bytes = myRecord.data();
        size = static_cast<uint32_t>(myRecord.size());
        dataType = DataType_SpanRoutine;
        return true;
    }
    void releaseBlob(uint32_t id) override { gLog.push_back("release blob " + hex(id)); }
    void releaseSet(uint32_t id) override { gLog.push_back("release set " + hex(id)); }

    static std::string hex(uint32_t v)
    {
        char text[16];
        // Upper-case digits without prefix or leading zeros, so 0x03000242 appears as 3000242 in
        // the expected logs.
        std::snprintf(text, sizeof text, "%X", v);
        return text;
    }
    static bool blittersRegistered()
    {
        BlitterRegistry* registry = BlitterRegistry::instance();
        return registry != nullptr && registry->count() > 0;
    }

    std::vector<uint8_t> myRecord;
    std::vector<std::pair<uint32_t, SpanRoutineSet*>> mySets;
    uint32_t myMissingBlob = 0;
};

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gLog.clear();
        myDisplay = new TestSoftwareDisplay();
        // The source has to be in place before init, which loads the sets from it.
        myDisplay->setSpanRoutineSource(&mySource);
        myOwner = myDisplay;
    }
    // The display goes first: mySource is a member of the fixture and is destroyed only after
    // TearDown, so it is still there while the display is deleted.
    void TearDown() override { delete myDisplay; }

    TestRoot myRoot;
    FakeSource mySource;
    TestSoftwareDisplay* myDisplay = nullptr;
    SoftwareDisplay* myOwner = nullptr;
};

TEST_F(DisplayTest, NameAndInfoFollowTheRenderer)
{
    // The display can be found as a service once it is constructed, before init.
    EXPECT_EQ(findService(ServiceId_Display), static_cast<Service*>(myDisplay));
    EXPECT_EQ(myDisplay->pixelFormat(), TeskFormat_X8R8G8B8);
    auto isZero = [](const DisplayInfo* info) {
        bool zero = info->backend == 0 && info->name == nullptr;
        for (uint32_t v : info->limits)
            zero = zero && v == 0;
        return zero;
    };
    ASSERT_NE(myDisplay->name(DisplayBackend_Software), nullptr);
    // Before the start the name object exists but is empty, so callers get a non-null pointer in
    // either state.
    EXPECT_EQ(myDisplay->name(DisplayBackend_Software)->length(), 0);
    EXPECT_TRUE(isZero(myDisplay->info(DisplayBackend_Software)));
    for (int32_t other : {0, 3}) {
        EXPECT_EQ(myDisplay->info(other), nullptr);
        EXPECT_EQ(myDisplay->name(other), nullptr);
    }
    // Without a native device the native backend has nothing either.
    EXPECT_EQ(myDisplay->info(DisplayBackend_Native), nullptr);

    EXPECT_EQ(myDisplay->init(), 1);
    EXPECT_EQ(myDisplay->readyFlag(), 1);
    ASSERT_NE(myDisplay->rasterContext(), nullptr);
    EXPECT_EQ(myDisplay->rasterContext()->myVertexBufferWords, 2000);
    EXPECT_STREQ(myDisplay->name(DisplayBackend_Software)->c_str(), "Ovra 1.0");
    const DisplayInfo* info = myDisplay->info(DisplayBackend_Software);
    EXPECT_EQ(info->backend, 2u);
    // Compares pointers: the info refers to the very string that name returns, not to a copy.
    EXPECT_EQ(info->name, myDisplay->name(DisplayBackend_Software));
    const uint32_t limits[8] = {2048, 2048, 256, 256, 2048, 2048, 256, 256};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(info->limits[i], limits[i]);

    myDisplay->shutdown();
    EXPECT_EQ(myDisplay->readyFlag(), 0);
    EXPECT_EQ(myDisplay->rasterContext(), nullptr);
    EXPECT_EQ(myDisplay->name(DisplayBackend_Software)->length(), 0);
    EXPECT_TRUE(isZero(myDisplay->info(DisplayBackend_Software)));
}

// A context's init stores it in the display service; its destruction takes it out again.
TEST_F(DisplayTest, ContextInitStoresTheContextInTheDisplay)
{
    RasterContext* context = RasterContext::create();
    ASSERT_NE(context, nullptr);
    context->init(10);
    EXPECT_EQ(myDisplay->rasterContext(), context);
    RasterContext::destroy(context);
    EXPECT_EQ(myDisplay->rasterContext(), nullptr);

    // The renderer's own context, made by the start, is the one stored and is freed by the stop.
    EXPECT_EQ(myDisplay->init(), 1);
    ASSERT_NE(myDisplay->rasterContext(), nullptr);
    myDisplay->shutdown();
    EXPECT_EQ(myDisplay->rasterContext(), nullptr);
}

TEST_F(DisplayTest, StartLoadsTheSetsInOrderAfterTheBlittersAndStopReleasesThem)
{
    // Must be chosen before init, since the blobs are requested during the start.
    mySource.myMissingBlob = 0x30002C4u;  // skipped; its set keeps the other record
    ASSERT_FALSE(mySource.myRecord.empty());
    myDisplay->init();
    // Each blob is released before the next is requested. 30002C4 has no release line because its
    // load failed, and loading goes on with the next set.
    const std::vector<std::string> expected = {"set 3000242 after blitters",
                                               "blob 3000196",
                                               "release blob 3000196",
                                               "blob 30001DE",
                                               "release blob 30001DE",
                                               "set 30001A9 after blitters",
                                               "blob 300036D",
                                               "release blob 300036D",
                                               "blob 30002C4",
                                               "set 300038B after blitters",
                                               "blob 300016A",
                                               "release blob 300016A",
                                               "blob 3000317",
                                               "release blob 3000317"};
    EXPECT_EQ(gLog, expected);
    ASSERT_EQ(mySource.mySets.size(), 3u);
    EXPECT_EQ(mySource.mySets[0].second->count(), 2);
    // This is the set with the missing blob: one of its two records was added and the failure did
    // not discard it.
    EXPECT_EQ(mySource.mySets[1].second->count(), 1);
    EXPECT_EQ(mySource.mySets[2].second->count(), 2);

    gLog.clear();
    myDisplay->shutdown();
    EXPECT_EQ(gLog, (std::vector<std::string>{"release set 3000242", "release set 30001A9", "release set 300038B"}));
}

TEST_F(DisplayTest, ClearValues)
{
    myDisplay->setClearColorArgb32(0x80FF0000u);
    EXPECT_EQ(myDisplay->clearColorWord(), 0x80FF0000u);
    // An 8-bit channel is widened by multiplying by 257, which repeats the byte: 0x80 becomes
    // 0x8080 and 255 becomes 65535.
    EXPECT_EQ(myDisplay->clearColor().alpha, 0x80 * 257);
    EXPECT_EQ(myDisplay->clearColor().red, 255 * 257);
    EXPECT_EQ(myDisplay->clearColor().green, 0);
    // The components come in the order alpha, red, green, blue, so full alpha and full blue give
    // 0xFF0000FF.
    myDisplay->setClearColorComponents(kOne, 0, 0, kOne);
    EXPECT_EQ(myDisplay->clearColorWord(), 0xFF0000FFu);
    Color c{};
    c.setBytes(1, 2, 3, 4);
    myDisplay->setClearColor(c);
    EXPECT_EQ(myDisplay->clearColorWord(), 0x01020304u);
}

TEST_F(DisplayTest, DelegationByTheSoftwareDrawnFlag)
{
    FakeNative native(myOwner);
    myDisplay->setNativeDevice(&native);
    // No native render target: nothing at all.
    myDisplay->clear(ClearFlag_Color);
    myDisplay->beginFrame();
    EXPECT_TRUE(gLog.empty());

    FakeSurface software(RasterTargetFlag_SoftwareDrawn);
    FakeSurface hardware(0);
    native.myTarget = &software;
    // This setter also reaches the native device and leaves a line, so the log is emptied before
    // the clear is measured.
    myDisplay->setClearDepth(9);
    gLog.clear();
    myDisplay->clear(ClearFlag_Color | ClearFlag_Depth);
    myDisplay->beginFrame();
    myDisplay->endFrame();
    // One line for three calls: with a software-drawn target the clear goes to the surface, and
    // neither frame call reaches the native device. The depth of 9 is the value set above.
    EXPECT_EQ(gLog, (std::vector<std::string>{"surface clear " + std::to_string(ClearFlag_Color | ClearFlag_Depth) +
                                              " 0 9 0"}));

    native.myTarget = &hardware;
    gLog.clear();
    myDisplay->clear(ClearFlag_Color);
    myDisplay->beginFrame();
    myDisplay->endFrame();
    EXPECT_EQ(gLog, (std::vector<std::string>{"native clear " + std::to_string(ClearFlag_Color), "native begin",
                                              "native end"}));
    EXPECT_EQ(myDisplay->renderTarget(), &hardware);
    EXPECT_EQ(myDisplay->info(DisplayBackend_Native), &native.myInfo);
    // The native device is a local of this test and is gone when TearDown deletes the display, so
    // it is detached first.
    myDisplay->setNativeDevice(nullptr);
}

TEST_F(DisplayTest, ClearSettersReachTheOwnValuesThenTheNativeDevice)
{
    FakeNative native(myOwner);
    myDisplay->setNativeDevice(&native);
    Color c{};
    c.setBytes(255, 1, 2, 3);
    myDisplay->setClearColorArgb32(0x11223344u);
    myDisplay->setClearColor(c);
    myDisplay->setClearColorComponents(kOne, kOne, 0, 0);
    myDisplay->setClearDepth(5);
    myDisplay->setClearStencil(6);
    // Each "1" says the display already held the value when the native device got it.
    EXPECT_EQ(gLog, (std::vector<std::string>{"native argb 1", "native color 1",
                                              "native components " + std::to_string(0xFFFF0000u), "native depth 1",
                                              "native stencil 1"}));
    myDisplay->setNativeDevice(nullptr);
}

}  // namespace
