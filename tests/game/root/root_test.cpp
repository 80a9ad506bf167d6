// The game root through the real host: start on a written archive and failed starts, the End
// key's quit, which events reach the controller and when, a screen-size change, and shutdown.
#include "root_fixture.h"

#include "core/runtime/GameLoop.h"
#include "platform/ceapi/ceDDraw.h"
#include "core/resources/ResourceManager.h"
#include "game/RenderFlags.h"
#include "renderer/DisplayDevice.h"
#include "surface/Surface.h"
#include "core/files/Properties.h"
#include "draw2d/Image.h"
#include "platform/ceapi/ceSystem.h"

namespace {

constexpr UINT kVirtualKeyEnd = 0x73;  // F4, the End key of the substitute

bool secondarySize(uint32_t& width, uint32_t& height)
{
    Resource* resource = nullptr;
    ResourceManager* manager = resourceManager();
    if (manager == nullptr || !manager->getByName("mySecondaryTarget", &resource) || resource == nullptr) {
        return false;
    }
    Surface* surface = dynamic_cast<Surface*>(static_cast<Object*>(resource->payload()));
    return surface != nullptr && surface->size(&width, &height);
}

TEST_F(RootTest, StartsOnASmallArchiveAndBuildsTheEngine)
{
    writeSmallArchive();
    bool checked = false;
    at(30, [&](GameRoot& root) {
        checked = true;
        EXPECT_EQ(gameRoot(), &root);
        EXPECT_NE(root.gameController(), nullptr);
        EXPECT_NE(resourceManager(), nullptr);
        EXPECT_NE(gameLoop(), nullptr);
        EXPECT_NE(listenerRegistry(), nullptr);
        ASSERT_NE(displayService(), nullptr);
        EXPECT_NE(displayService()->displaySurface(), nullptr);
        // The default display is 480 x 640: the logical screen and the target are half of it.
        EXPECT_EQ(root.gameController()->screenWidth(), 240);
        EXPECT_EQ(root.gameController()->screenHeight(), 320);
        EXPECT_EQ(root.gameController()->screenCenterX(), 120);
        EXPECT_EQ(root.gameController()->screenCenterY(), 160);
        uint32_t width = 0;
        uint32_t height = 0;
        ASSERT_TRUE(secondarySize(width, height));
        EXPECT_EQ(width, 240u);
        EXPECT_EQ(height, 320u);
        // Without device.conf and softkey.conf the defaults stand.
        EXPECT_TRUE(root.exitOnClamshell());
        EXPECT_EQ(root.keyRemapCount(), 0);
        EXPECT_EQ(root.lskPortraitX(), -1);
    });
    EXPECT_EQ(runProgram(60), 0);
    EXPECT_TRUE(checked);
    EXPECT_EQ(lastInitFailure(), InitFailure_None);
}

TEST_F(RootTest, EachFrameCopiesTheTargetDoubledToTheScreen)
{
    writeSmallArchive();
    // After the first frame (which cleared the target) a pattern goes into the target; the
    // frames after it show it on the screen with every pixel as a 2 x 2 block.
    auto pattern = [](int32_t x, int32_t y) { return static_cast<uint16_t>((x * 31 + y * 7) & 0xFFFF); };
    at(30, [&](GameRoot&) {
        Resource* resource = nullptr;
        ASSERT_TRUE(resourceManager()->getByName("mySecondaryTarget", &resource));
        auto* target = dynamic_cast<SurfaceBase*>(static_cast<Object*>(resource->payload()));
        ASSERT_NE(target, nullptr);
        ASSERT_EQ(target->pixelFormat(), TeskFormat_R5G6B5);
        void* data = nullptr;
        int32_t pitch = 0;
        ASSERT_TRUE(target->planeAddress(0, &data, &pitch, nullptr));
        for (int32_t y = 0; y < 320; ++y) {
            uint16_t* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(data) + y * pitch);
            for (int32_t x = 0; x < 240; ++x) {
                row[x] = pattern(x, y);
            }
        }
    });
    std::vector<uint16_t> screen;
    int32_t width = 0;
    int32_t height = 0;
    at(50, [&](GameRoot&) { ceHeadlessScreen(screen, width, height); });
    EXPECT_EQ(runProgram(60), 0);
    ASSERT_EQ(width, 480);
    ASSERT_EQ(height, 640);
    int32_t wrong = 0;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            wrong += screen[static_cast<size_t>(y * width + x)] != pattern(x / 2, y / 2) ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(RootTest, TheAppListenerForwardsItsFiftyOneEventsAndNoOthers)
{
    int32_t count = 0;
    while (GameAppEventIds[count] != 0) {
        ++count;
    }
    EXPECT_EQ(count, GameAppEventCount);
    writeSmallArchive();
    // An id of the list that nothing posts, the display's own reset, and an id nobody knows.
    at(30, [](GameRoot&) {
        windowHost()->eventQueue().post(0x8408F369u, 7, 8);
        windowHost()->eventQueue().post(EventId_DisplayReset, 0, 0);
        windowHost()->eventQueue().post(0x12345678u, 0, 0);
    });
    EXPECT_EQ(runProgram(60), 0);
    const std::vector<uint32_t> ids = myLog.eventIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x8408F369u), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), EventId_DisplayReset), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x12345678u), 0);
}

struct FailedStart {
    const char* myName;
    std::function<void()> myWrite;
    InitFailure myFailure;
};

TEST_F(RootTest, AFailedStartReturnsOneAndShutsDownCleanly)
{
    const std::vector<FailedStart> cases = {
        {"missing archive", [] {}, InitFailure_ArchiveMissing},
        {"bad header", [] { writeAppText("quorvel.big", std::string(64, 'x')); }, InitFailure_ArchiveOpen},
        {"no directory entry",
         [] {
             ArchiveWriter writer;
             writer.addBlob(5, Bytes{1, 2, 3});
             writeAppFile("quorvel.big", writer.build());
         },
         InitFailure_ArchiveDirectory},
    };
    for (const FailedStart& c : cases) {
        SCOPED_TRACE(c.myName);
        std::filesystem::remove(appDir() / "quorvel.big");
        c.myWrite();
        myLog.myCalls.clear();
        ASSERT_TRUE(ceInitialize(CeConfig()));
        EXPECT_EQ(runProgram(60), 1);
        EXPECT_EQ(lastInitFailure(), c.myFailure);
        const std::u16string path(lastArchivePath());
        EXPECT_NE(path.find(u"quorvel.big"), std::u16string::npos);
        // The host never ran the game: no event, no tick reached a controller.
        EXPECT_TRUE(myLog.myCalls.empty());
        EXPECT_EQ(gameRootBaseInstance(), nullptr);
    }
}

TEST_F(RootTest, ShutdownTwiceAndAfterAFailedInitFreesNothingTwice)
{
    {
        GameRoot root;
        EXPECT_EQ(root.init(), 1);  // no archive
        root.shutdown();
        root.shutdown();
    }
    EXPECT_EQ(gameRootBaseInstance(), nullptr);
    writeSmallArchive();
    ASSERT_TRUE(ceInitialize(CeConfig()));
    {
        GameRoot root;
        ASSERT_EQ(root.init(), 0);
        EXPECT_NE(findDisplayService(), nullptr);
        root.shutdown();
        EXPECT_EQ(findDisplayService(), nullptr);
        EXPECT_EQ(findSoundService(), nullptr);
        EXPECT_EQ(root.gameController(), nullptr);
        EXPECT_EQ(root.serviceMap(), nullptr);
        root.shutdown();
    }
}

TEST_F(RootTest, TheEndKeyAsksToQuitAndTheNextFrameNoLongerTicksTheController)
{
    writeSmallArchive();
    ceHeadlessKey(50, kVirtualKeyEnd, true);
    bool quitSeen = false;
    myLog.myOnEvent = [&](const ControllerCall& call) {
        if (call.myId == EventId_KeyDown && call.myA == KeyCode_End) {
            quitSeen = dynamic_cast<GameRoot*>(hostGameRoot())->quitRequested();
        }
    };
    // No close is scheduled: only the quit ends the run.
    EXPECT_EQ(runProgram(0), 0);
    EXPECT_TRUE(quitSeen);
    const std::vector<uint32_t> ticks = myLog.tickTimes();
    ASSERT_FALSE(ticks.empty());
    // The key came with the pump at 60; that frame asked to quit instead of ticking.
    EXPECT_EQ(ticks.back(), 40u);
}

TEST_F(RootTest, StartStaysWithTheRootWhilePauseAndResumeReachTheControllerAfterTheSound)
{
    writeSmallArchive();
    at(30, [](GameRoot&) {
        SoundService* sound = soundService();
        ASSERT_NE(sound, nullptr);
        sound->setVibrationEnabled(true);
        EXPECT_NE(sound->vibrate(5000, 1), 0u);
    });
    ceHeadlessActivate(50, false);
    ceHeadlessActivate(90, true);
    EXPECT_EQ(runProgram(150), 0);

    const std::vector<uint32_t> ids = myLog.eventIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), EventId_Start), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), EventId_Shutdown), 0);
    const auto pause = std::find_if(myLog.myCalls.begin(), myLog.myCalls.end(), [](const ControllerCall& call) {
        return call.myKind == ControllerCall::Event && call.myId == EventId_Pause;
    });
    ASSERT_NE(pause, myLog.myCalls.end());
    // The sound service paused (which stops the vibration) before the controller saw the pause.
    EXPECT_FALSE(pause->myVibrating);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), EventId_Resume), 1);
}

TEST_F(RootTest, AScreenSizeChangeRecreatesTheTargetAfterTheControllerSawIt)
{
    writeSmallArchive();
    uint32_t widthAtEvent = 0;
    uint32_t heightAtEvent = 0;
    myLog.myOnEvent = [&](const ControllerCall& call) {
        if (call.myId == EventId_ScreenSizeChanged) {
            secondarySize(widthAtEvent, heightAtEvent);
        }
    };
    at(30, [](GameRoot&) { renderFlags()->setSkipDraw(1); });
    ceHeadlessScreenSize(50, 640, 480);
    bool checked = false;
    at(70, [&](GameRoot& root) {
        checked = true;
        uint32_t width = 0;
        uint32_t height = 0;
        ASSERT_TRUE(secondarySize(width, height));
        EXPECT_EQ(width, 320u);
        EXPECT_EQ(height, 240u);
        EXPECT_EQ(root.gameController()->screenWidth(), 320);
        EXPECT_EQ(root.gameController()->screenHeight(), 240);
        EXPECT_EQ(renderFlags()->skipDraw(), 0);
    });
    EXPECT_EQ(runProgram(90), 0);
    EXPECT_TRUE(checked);
    // Skipped frames ran without draws until the change cleared the flag.
    const std::vector<uint32_t> draws = myLog.drawTimes();
    EXPECT_EQ(std::count_if(draws.begin(), draws.end(), [](uint32_t t) { return t == 40; }), 0);
    EXPECT_EQ(std::count_if(draws.begin(), draws.end(), [](uint32_t t) { return t == 60; }), 1);
    EXPECT_EQ(widthAtEvent, 240u);
    EXPECT_EQ(heightAtEvent, 320u);
}

TEST_F(RootTest, WithoutAScreenTheGameRunsOnAndNothingTouchesAMissingTarget)
{
    writeSmallArchive();
    // No DirectDraw: the display cannot make its surface and init fails; the root carries on.
    ceInjectFault(CeCall_DirectDrawCreate, 1, -1);
    bool checked = false;
    at(50, [&](GameRoot& root) {
        checked = true;
        ASSERT_NE(displayService(), nullptr);
        EXPECT_EQ(displayService()->displaySurface(), nullptr);
        uint32_t width = 0;
        uint32_t height = 0;
        EXPECT_FALSE(secondarySize(width, height));
        EXPECT_EQ(root.gameController()->screenWidth(), 0);
    });
    ceHeadlessScreenSize(70, 640, 480);
    ceHeadlessActivate(90, false);
    ceHeadlessActivate(110, true);
    EXPECT_EQ(runProgram(150), 0);
    ceClearFaults();
    EXPECT_TRUE(checked);
    EXPECT_GE(myLog.tickTimes().size(), 4u);
    const std::vector<uint32_t> ids = myLog.eventIds();
    for (const uint32_t id : {EventId_ScreenSizeChanged, EventId_Pause, EventId_Resume}) {
        EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 1) << std::hex << id;
    }
}

TEST_F(RootTest, PropertiesComeFromTheApplicationDirectoryElseFromTheArchive)
{
    struct Case {
        const char* myName;
        bool myFile;
        bool myArchiveEntry;
        bool myLocalisationTest;
    };
    const std::vector<Case> cases = {
        {"file beside the program", true, false, true},
        {"archive entry 0 when the file is missing", false, true, true},
        {"neither", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.myName);
        std::filesystem::remove(appDir() / "properties.dat");
        ArchiveWriter writer;
        ASSERT_TRUE(addImageSpanSets(writer, QV_SPAN_DIR));
        if (c.myArchiveEntry) {
            const std::string text = "Zuvo-Test-Localisation=true\n";
            writer.addBlob(0, Bytes(text.begin(), text.end()));
        }
        writer.addDirectory(DirectoryWriter());
        writeAppFile("quorvel.big", writer.build());
        if (c.myFile) {
            writeAppText("properties.dat", "# the test's own\nZuvo-Test-Localisation=true\n");
        }
        ASSERT_TRUE(ceInitialize(CeConfig()));
        bool seen = false;
        at(30, [&](GameRoot&) { seen = resourceManager()->localisationTest(); });
        EXPECT_EQ(runProgram(50), 0);
        EXPECT_EQ(seen, c.myLocalisationTest);
    }
}

TEST_F(RootTest, AClamshellEventQuitsUnlessTheSwitchIsOff)
{
    for (const bool switchOff : {false, true}) {
        SCOPED_TRACE(switchOff ? "EXIT_ON_CLAMSHELL=0" : "default");
        writeSmallArchive();
        if (switchOff) {
            writeAppText("device.conf", "N=0\nEXIT_ON_CLAMSHELL=0\n");
        }
        ASSERT_TRUE(ceInitialize(CeConfig()));
        myLog.myCalls.clear();
        at(30, [](GameRoot&) { windowHost()->eventQueue().post(EventId_Clamshell, 0, 0); });
        // Without the quit the window closes at 200.
        EXPECT_EQ(runProgram(200), 0);
        const std::vector<uint32_t> ids = myLog.eventIds();
        EXPECT_EQ(std::count(ids.begin(), ids.end(), EventId_Clamshell), 1);
        // With the quit the frame at 40 no longer ticks the controller.
        if (switchOff) {
            EXPECT_GT(myLog.tickTimes().back(), 100u);
        } else {
            EXPECT_EQ(myLog.tickTimes().back(), 20u);
        }
    }
}

TEST_F(RootTest, SurfacesStillHeldAtShutdownDieWithTheResourceManagerAfterTheDisplay)
{
    // A surface resource and an image handle are still loaded when the run ends: the manager
    // deletes them after the display and the graphics context are gone (ASan sees any touch).
    ArchiveWriter writer;
    ASSERT_TRUE(addImageSpanSets(writer, QV_SPAN_DIR));
    writer.addSurface(0x10, {{SurfaceAttr_ColorFormat, 0}, {SurfaceAttr_Width, 8}, {SurfaceAttr_Height, 4}});
    writer.addDirectory(DirectoryWriter());
    writeAppFile("quorvel.big", writer.build());
    Image* image = nullptr;
    at(30, [&](GameRoot&) {
        image = new Image(0x03000010u);
        EXPECT_EQ(image->width(), 8);
    });
    EXPECT_EQ(runProgram(50), 0);
    // The handle outlived the root; deleting it now releases nothing (the manager is gone).
    delete image;
}

}  // namespace
