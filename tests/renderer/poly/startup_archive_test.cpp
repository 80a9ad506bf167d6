// Renderer start-up on a written archive: the three span-routine sets and their six record blobs
// come through the resource manager, every record is loaded, the blobs are given back at once and
// the sets at the stop; a record loaded this way draws through the interpreter.
#include "tests/renderer/poly/poly_fixture.h"

#include "core/resources/ResourceArchive.h"
#include "core/resources/ResourceManager.h"
#include "core/resources/ResourceTypes.h"
#include "renderer/DisplayDevice.h"
#include "tools/writer/ArchiveWriter.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/TestRoot.h"

#include <cstring>

namespace {

// Ties the renderer's start and stop to init and shutdown, so the test decides when the sets are
// loaded and released.
class ArchiveDisplay : public DelegatingDisplay {
public:
    int32_t init() override { return initRenderer(); }
    void shutdown() override { shutdownRenderer(); }
    void present() override {}
};

// The writer takes the low 15 bits of these ids, so 0x3000242 is stored as entry 0x242, while the
// manager is asked for the full value.
const uint32_t kSetIds[3] = {0x3000242u, 0x30001A9u, 0x300038Bu};
const uint32_t kBlobIds[6] = {0x3000196u, 0x30001DEu, 0x300036Du, 0x30002C4u, 0x300016Au, 0x3000317u};

class StartupArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResourcePayloadHooks hooks{};
        hooks.myCreateSpanRoutineSet = spanRoutineSetCreateHook;
        hooks.myLoadSpanRoutineSet = spanRoutineSetLoadHook;
        setResourcePayloadHooks(&hooks);
        ASSERT_TRUE(registerResourceTypes());

        const std::vector<uint8_t> flat = readCommittedRecord("flat_fill_r5g6b5");
        // A missing file yields an empty vector, which stops the set-up here before an archive is
        // built from it.
        ASSERT_EQ(flat.size(), SpanRoutine::ByteSize);
        ArchiveWriter writer;
        writer.addDirectory(DirectoryWriter());
        const uint8_t header[3] = {1, 2, 3};
        for (uint32_t id : kSetIds) {
            writer.addSpanRoutineSet(static_cast<uint16_t>(id & 0x7FFF), spanRoutineSetPayload(header, {9, 9}));
        }
        for (int i = 0; i < 6; ++i) {
            // The first blob of each set is the committed flat fill, the second a record of our
            // own whose selection key (destination format) tells them apart; one is deflated.
            EntryOptions options;
            options.myDeflate = i == 3;
            const Bytes record = i % 2 == 0 ? Bytes(flat.begin(), flat.end())
                                            : spanRoutinePayload({0xE12FFF1Eu}, {{0, 100 + i}, {31, -1}, {42, 4}});
            writer.addSpanRoutine(static_cast<uint16_t>(kBlobIds[i] & 0x7FFF), record, options);
        }
        myFiles.put(u"test.big", writer.build());
        ASSERT_TRUE(myArchive.open(u"test.big", &myFiles));
        ASSERT_TRUE(myManager.open(&myArchive, 500, 33, true));
        myRoot.setResourceManager(&myManager);
    }

    void TearDown() override
    {
        // The root lets go of the manager before it closes, and the type registration and hooks
        // are then undone in the reverse of their set-up order.
        myRoot.setResourceManager(nullptr);
        myManager.close();
        unregisterResourceTypes();
        setResourcePayloadHooks(nullptr);
    }

    // True when the manager still hands out a resource for the id; the test uses it to see what
    // start-up and shutdown have released.
    bool loaded(uint32_t id)
    {
        Resource* resource = nullptr;
        return myManager.get(id, &resource) && resource != nullptr;
    }

    TestRoot myRoot;
    MemoryFileSystem myFiles;
    ResourceArchive myArchive;
    ResourceManager myManager;
};

TEST_F(StartupArchiveTest, LoadsEveryRecordAndReleasesTheSetsAtTheStop)
{
    auto* display = new ArchiveDisplay();
    ASSERT_EQ(display->init(), 1);
    for (int s = 0; s < 3; ++s) {
        Resource* resource = nullptr;
        ASSERT_TRUE(myManager.get(kSetIds[s], &resource)) << s;
        SpanRoutineSet* set = spanRoutineSetOf(static_cast<Object*>(resource->payload()));
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(set->count(), 2) << s;
        // Set s owns blobs 2s and 2s + 1, and the odd blob i carries 100 + i as parameter 0, so
        // the sets must show 101, 103 and 105. The value 103 comes from blob 3, the deflated one,
        // so it also proves that entry was unpacked.
        EXPECT_EQ(set->routine(1)->param(0), 101 + 2 * s);
        EXPECT_EQ(set->entryLength(), 2);
    }
    for (uint32_t id : kBlobIds) {
        // The sets answered above while their blobs no longer do, so the routines must not depend
        // on the blob resources staying loaded.
        EXPECT_FALSE(loaded(id)) << std::hex << id;
    }

    // The archive's flat fill draws a rectangle through the interpreter.
    Resource* resource = nullptr;
    ASSERT_TRUE(myManager.get(kSetIds[0], &resource));
    // The routine belongs to the set, so drawing with it has to finish before shutdown releases
    // that set.
    const SpanRoutine* flat = spanRoutineSetOf(static_cast<Object*>(resource->payload()))->routine(0);
    RasterContext* context = display->rasterContext();
    // The pitch of 32 is 16 pixels of two bytes.
    TestTarget target(16, 8, TeskFormat_R5G6B5, 32, RasterTargetFlag_Addressable | RasterTargetFlag_HasColor);
    TestDisplay testDisplay;
    testDisplay.myTarget = &target;
    context->bindTargetBuffers();
    context->myClipX0 = context->myClipY0 = 0;
    context->myClipX1 = 16;
    context->myClipY1 = 8;
    context->myClipLeft = context->myClipBottom = 0;
    context->myClipRight = 16 * kOne;
    context->myClipTop = 8 * kOne;
    context->myTargetHeight = 8;
    context->resetMatrices();
    context->setSpanRoutine(flat);
    context->myRasterKind = 4;
    context->myColorR = 255;
    context->myColorG = context->myColorB = 0;
    int32_t* xy = arenaArray<int32_t>(4);
    // Two vertices give opposite corners, (2, 1) and (6, 4). The far edges are exclusive, so
    // columns 2 to 5 of rows 1 to 3 are filled, 12 pixels in total.
    xy[0] = 2 * kOne;
    xy[1] = 1 * kOne;
    xy[2] = 6 * kOne;
    xy[3] = 4 * kOne;
    context->myPositions.set(xy, 2, VertexElement_Int32, 0, 0, 8);
    context->myVertexCount = 0;
    drawRects(*context, 0, 2, 0);
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            uint16_t v;
            std::memcpy(&v, target.colorRow(y) + 2 * x, 2);
            // Full red in 5-6-5 is 0xF800. The test never clears the target, so 0xA5A5 is the
            // value it expects untouched pixels to have kept from the target's creation.
            EXPECT_EQ(v, (x >= 2 && x < 6 && y >= 1 && y < 4) ? 0xF800 : 0xA5A5) << x << "," << y;
        }
    }
    testArena().free(xy);

    display->shutdown();
    for (uint32_t id : kSetIds) {
        EXPECT_FALSE(loaded(id)) << std::hex << id;
    }
    // Shutdown also drops the raster context, so the context pointer taken earlier must not be
    // used from here on.
    EXPECT_EQ(display->rasterContext(), nullptr);
    delete display;
}

}  // namespace
