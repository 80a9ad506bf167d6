// The game flow through the real host and root on the headless substitute: the boot sequence's
// trace tick by tick, the quit question, the options' save and the storage message, deleting
// the save files, the level sets and lists with progress, a level of the scripted level world
// with its pause menu, the power bit and its results, and the back stack's bound.
//
// A script drives each run: every step waits until the flow reaches its state, then presses
// keys through the host (one every 60 ms, so that each lands in a tick of its own and the menu
// has taken the selection before the next) or runs a check.
#include "root_fixture.h"

#include "core/files/SaveFile.h"
#include "draw2d/Image.h"
#include "platform/ceapi/ceDDraw.h"
#include "surface/Surface.h"
#include "draw2d/FontService.h"
#include "tests/draw2d/text_fixture.h"
#include "tools/writer/ImageWriter.h"
#include "platform/ceapi/ceapi.h"
#include "game/GameFlow.h"
#include "game/KeyState.h"
#include "game/PopupBox.h"
#include "tests/game/flow/flow_fixture.h"
#include "tests/game/root/loader_hold.h"
#include "tests/game/root/script_steps.h"

#include <array>
#include <map>
#include <sstream>

namespace {

struct FlowScript : ScriptSteps {
    // One entry before the first tick and one after each: state, popup kind, left and right
    // soft-key icons.
    std::vector<std::array<int32_t, 4>> myTrace;
};

FlowScript*& flowScript()
{
    static FlowScript* script = nullptr;
    return script;
}

class ScriptedController : public RecordingController {
public:
    bool tick(int32_t elapsedMs) override
    {
        FlowScript* script = flowScript();
        GameFlow* flow = gameFlow();
        // The entry before the first tick: the state the flow starts in.
        if (script != nullptr && flow != nullptr && script->myTrace.empty())
            script->myTrace.push_back(
                {flow->myState, popupBox()->myKind, keyState()->leftIcon(), keyState()->rightIcon()});
        // The test clock waits for the loading thread, which decodes in real time.
        holdWhileSoundLoads(this);
        const bool result = RecordingController::tick(elapsedMs);
        if (script == nullptr || flow == nullptr)
            return result;
        const int32_t state = flow->myState;
        const int32_t kind = popupBox() != nullptr ? popupBox()->myKind : -1;
        script->myTrace.push_back({state, kind, keyState()->leftIcon(), keyState()->rightIcon()});
        script->advance(*this, state, systemTickCount());
        return result;
    }
};

class ScriptedRoot : public GameRoot {
protected:
    GameController* createController() override { return new (std::nothrow) ScriptedController(); }
};

// A white image of the size at archive key, from a palettised BMP at bmpKey.
void addWhiteImage(ArchiveWriter& writer, uint16_t key, uint16_t bmpKey, int32_t width, int32_t height)
{
    BmpImage image;
    image.width = width;
    image.height = height;
    image.bitsPerPixel = 8;
    image.palette = {0x00FFFFFF};
    image.pixels.assign(static_cast<size_t>(width * height), 0);
    writer.addBmp(bmpKey, writeBmp(image));
    writer.addSurface(key, {{SurfaceAttr_ImageEntry, bmpKey}, {SurfaceAttr_ColorFormat, 0xFFFFFFFFu}});
}

// The program's archive: the span routines, every text of the flow, one splash screen, the
// title logo (100 x 40) and, when asked, the front end's font (every glyph a white 6 x 8 cell).
Bytes flowArchive(bool withFont = false)
{
    ArchiveWriter writer;
    EXPECT_TRUE(addImageSpanSets(writer, QV_SPAN_DIR));
    addFlowTexts(writer);
    writer.addIntList(0x102, {0x300});
    addWhiteImage(writer, 629, 0x600, 100, 40);
    if (withFont) {
        writer.addBlob(static_cast<uint16_t>(FontTable[0].myDataId & 0x7FFF), fixedFont().build());
        addWhiteImage(writer, static_cast<uint16_t>(FontTable[0].myImageId), 0x601, 6 * 64, 8);
    }
    return writer.build();
}

class FlowRootTest : public RootTest {
protected:
    void SetUp() override
    {
        RootTest::SetUp();
        setGameRootFactory([]() -> GameRootBase* { return new (std::nothrow) ScriptedRoot(); });
        flowScript() = &myScript;
        myPreviousFactory = setLevelWorldFactory(TestLevelWorld::make);
        writeAppFile("quorvel.big", flowArchive());
    }
    void TearDown() override
    {
        setLevelWorldFactory(myPreviousFactory);
        flowScript() = nullptr;
        ceClearFaults();
        RootTest::TearDown();
    }
    void step(int32_t state, std::vector<UINT> keys, std::function<void(GameController&)> action = nullptr,
              DWORD holdMs = 5)
    {
        myScript.mySteps.push_back(ScriptStep{state, std::move(keys), std::move(action), holdMs});
    }
    // Past the boot into the main menu: "no" to the sound question, a key for the logo and
    // the wipe, the left soft key on the splash screen.
    void bootToMenu()
    {
        step(GameFlowState_Confirm, {VkEnter});
        step(GameFlowState_LogoHold, {VkEnter});
        step(GameFlowState_LogoWipe, {VkEnter});
        step(GameFlowState_SplashScreen, {VkSoftLeft});
    }
    // The distinct entries of the trace, in order.
    std::string collapsedTrace() const
    {
        std::ostringstream out;
        const std::array<int32_t, 4>* last = nullptr;
        for (const auto& entry : myScript.myTrace) {
            if (last != nullptr && *last == entry)
                continue;
            out << entry[0] << ":" << entry[1] << ":" << entry[2] << ":" << entry[3] << " ";
            last = &entry;
        }
        return out.str();
    }
    bool appFileExists(const std::string& name) const { return std::filesystem::exists(appDir() / name); }

    FlowScript myScript;
    LevelWorldFactory myPreviousFactory = nullptr;
};

TEST_F(FlowRootTest, TheBootRunsFromTheFirstSplashThroughTheSoundQuestionToTheMainMenu)
{
    bootToMenu();
    bool reached = false;
    step(GameFlowState_MainMenu, {}, [&](GameController& controller) {
        reached = true;
        // The boot's system step read the directory's languages and the storage test.
        ASSERT_EQ(controller.gameFlow()->myLanguageNames.length(), 1);
        EXPECT_TRUE(controller.gameFlow()->myLanguageNames.at(0)->equals(ValueString(u"English")));
        EXPECT_TRUE(controller.gameFlow()->myStorageWritable);
        EXPECT_FALSE(appFileExists("temp"));
        EXPECT_TRUE(controller.gameFlow()->myMenuEntered);
        EXPECT_FALSE(controller.soundController()->soundOn());
        EXPECT_EQ(controller.gameFlow()->myBackDepth, 0);
    });
    EXPECT_EQ(runProgram(6000), 0);
    EXPECT_TRUE(reached);
    EXPECT_TRUE(myScript.mySteps.empty());
    // A key ends the hold and the wipe at once, the left soft key the splash screen.
    std::map<int32_t, int32_t> ticks;
    for (const auto& entry : myScript.myTrace)
        ++ticks[entry[0]];
    EXPECT_LE(ticks[GameFlowState_LogoHold], 3);
    EXPECT_LE(ticks[GameFlowState_LogoWipe], 3);
    EXPECT_LE(ticks[GameFlowState_SplashScreen], 4);
    // state:popup kind:left icon:right icon, one entry per change, from before the first tick.
    // State 2 ends within the first tick and 3 within the second, before any labels were set
    // (both icons 0); the later boot steps show no labels; the sound question has select; the logo states none; the splash screen select;
    // the main menu select and no back.
    EXPECT_EQ(collapsedTrace(),
              "2:0:0:0 3:0:0:0 4:0:-1:-1 5:0:-1:-1 8:0:-1:-1 34:1:0:-1 11:1:-1:-1 12:1:-1:-1 13:1:-1:-1 14:1:-1:-1 "
              "15:3:-1:-1 16:3:-1:-1 17:4:0:-1 17:6:0:-1 20:6:-1:-1 21:1:0:-1 ");
}

TEST_F(FlowRootTest, TheBootStepsTakeTheirTimesWithoutKeys)
{
    // Yes to the sound question; then no key until the main menu.
    step(GameFlowState_Confirm, {VkUp, VkEnter});
    bool reached = false;
    step(GameFlowState_MainMenu, {}, [&](GameController& controller) {
        reached = true;
        EXPECT_TRUE(controller.soundController()->soundOn());
    });
    EXPECT_EQ(runProgram(12000), 0);
    ASSERT_TRUE(reached);
    std::map<int32_t, int32_t> ticks;
    for (const auto& entry : myScript.myTrace)
        ++ticks[entry[0]];
    EXPECT_GT(ticks[GameFlowState_SoundYes], 0);
    EXPECT_EQ(ticks[GameFlowState_SoundNo], 0);
    // Three reveal steps of 250 ms, the 800 ms hold, the 1000 ms wipe and the 3000 ms splash,
    // 20 ms a tick (a tick or two more at each edge).
    EXPECT_NEAR(ticks[GameFlowState_LogoReveal], 750 / 20, 2);
    EXPECT_NEAR(ticks[GameFlowState_LogoHold], 800 / 20, 2);
    EXPECT_NEAR(ticks[GameFlowState_LogoWipe], 1000 / 20, 2);
    EXPECT_NEAR(ticks[GameFlowState_SplashScreen], 3000 / 20, 3);
}

TEST_F(FlowRootTest, TheIntroTextStaysUntilTheLeftSoftKeyIsHeldAndIsShownOnlyOnce)
{
    writeAppText("device.conf", "N=0\nAPP_INTRO_TEXT=Welcome\n");
    // Select, a tap on the left soft-key area and a short left soft key leave it up.
    step(GameFlowState_Intro, {VkEnter}, [](GameController& controller) {
        EXPECT_EQ(controller.popupBox()->myKind, PopupKind_Message);
        EXPECT_TRUE(controller.popupBox()->myShown);
        EXPECT_EQ(controller.keyState()->leftIcon(), 0);
    });
    step(GameFlowState_Intro, {}, [](GameController&) {
        ceHeadlessStylus(systemTickCount() + 10, CeStylus_Down, 4, 630);
        ceHeadlessStylus(systemTickCount() + 15, CeStylus_Up, 4, 630);
    });
    step(GameFlowState_Intro, {VkSoftLeft});
    step(
        GameFlowState_Intro, {VkSoftLeft}, [](GameController&) { EXPECT_FALSE(saveSlotExists(0)); }, 100);
    bool on = false;
    step(GameFlowState_Confirm, {VkEnter}, [&](GameController&) {
        on = true;
        EXPECT_TRUE(saveSlotExists(0));
    });
    EXPECT_EQ(runProgram(10000), 0);
    EXPECT_TRUE(on);
    std::map<int32_t, int32_t> ticks;
    for (const auto& entry : myScript.myTrace)
        ++ticks[entry[0]];
    // Three inputs 300 ms apart found it still up.
    EXPECT_TRUE(myScript.mySteps.empty());
    EXPECT_GE(ticks[GameFlowState_Intro], 900 / 20);

    // The next start has the settings file: no intro.
    myScript = FlowScript();
    ceShutdown();
    ASSERT_TRUE(ceInitialize(CeConfig()));
    bool asked = false;
    step(GameFlowState_Confirm, {}, [&](GameController&) { asked = true; });
    EXPECT_EQ(runProgram(3000), 0);
    EXPECT_TRUE(asked);
    ticks.clear();
    for (const auto& entry : myScript.myTrace)
        ++ticks[entry[0]];
    EXPECT_LE(ticks[GameFlowState_Intro], 1);
}

TEST_F(FlowRootTest, TheIntroTextBoxFollowsTheScreenWhenItTurns)
{
    writeAppText("device.conf", "N=0\nAPP_INTRO_TEXT=Welcome\n");
    auto layout = [](GameController& controller) {
        const PopupBox* popup = controller.popupBox();
        return std::vector<int32_t>(popup->myLastLayout, popup->myLastLayout + 5);
    };
    std::vector<std::vector<int32_t>> layouts;
    std::vector<int32_t> sizes;
    auto record = [&](GameController& controller) {
        layouts.push_back(layout(controller));
        sizes.push_back(controller.popupBox()->myWidth);
        sizes.push_back(controller.popupBox()->myHeight);
    };
    // Shown on 240 x 320, turned to 320 x 240 and back.
    step(GameFlowState_Intro, {}, [&](GameController& controller) {
        record(controller);
        ceHeadlessScreenSize(systemTickCount() + 10, 640, 480);
    });
    step(GameFlowState_Intro, {}, [&](GameController& controller) {
        record(controller);
        ceHeadlessScreenSize(systemTickCount() + 10, 480, 640);
    });
    step(GameFlowState_Intro, {}, record);
    EXPECT_EQ(runProgram(3000), 0);
    ASSERT_EQ(layouts.size(), 3u);
    EXPECT_EQ(layouts[0], (std::vector<int32_t>{120, 215, 190, 160, 0xB0}));
    EXPECT_EQ(layouts[1], (std::vector<int32_t>{160, 175, 270, 120, 0xB0}));
    EXPECT_EQ(layouts[2], layouts[0]);
    for (int32_t size : sizes)
        EXPECT_GT(size, 0);
}

TEST_F(FlowRootTest, TheLogoGrowsInThreeWidthsCentredAndIsCentredAgainOnANewScreenSize)
{
    step(GameFlowState_Confirm, {VkEnter});
    std::vector<int32_t> widths;
    step(GameFlowState_LogoReveal, {}, [&](GameController& controller) {
        GameFlow* flow = controller.gameFlow();
        ASSERT_NE(flow->myTitleImage, nullptr);
        EXPECT_EQ(flow->myTitleImage->width(), 100);
        EXPECT_EQ(flow->myTitleX, 70);
        EXPECT_EQ(flow->myTitleY, 140);
        ASSERT_EQ(flow->mySplashCount, 3);
        for (int32_t i = 0; i < 3; ++i)
            widths.push_back(flow->mySplashImages[i]->width());
        EXPECT_EQ(flow->mySplashImages[2], flow->myTitleImage);
    });
    // A rotation during the hold: the logo is centred on the new logical screen (320 x 240).
    step(GameFlowState_LogoHold, {}, [](GameController&) { ceHeadlessScreenSize(systemTickCount() + 10, 640, 480); });
    bool centred = false;
    step(GameFlowState_LogoHold, {VkEscape}, [&](GameController& controller) {
        centred = true;
        EXPECT_EQ(controller.gameFlow()->myTitleX, 110);
        EXPECT_EQ(controller.gameFlow()->myTitleY, 100);
        EXPECT_EQ(controller.gameFlow()->mySplashImage, controller.gameFlow()->myTitleImage);
    });
    EXPECT_EQ(runProgram(8000), 0);
    EXPECT_EQ(widths, (std::vector<int32_t>{60, 79, 100}));
    EXPECT_TRUE(centred);
}

TEST_F(FlowRootTest, TheWipeDrawsTenBandsOfBlindsThatThickenOverTheLogo)
{
    step(GameFlowState_Confirm, {VkEnter});
    // Between frames, 400 ms into the wipe: the screen shows the frame of the current step.
    std::vector<uint16_t> screen;
    int32_t width = 0;
    int32_t height = 0;
    int32_t wipeStep = -1;
    step(GameFlowState_LogoWipe, {}, [&](GameController&) {
        at(systemTickCount() + 410, [&](GameRoot& root) {
            GameFlow* flow = root.gameController()->gameFlow();
            ASSERT_EQ(flow->myState, GameFlowState_LogoWipe);
            wipeStep = flow->mySplashStep;
            ASSERT_TRUE(ceHeadlessScreen(screen, width, height));
        });
    });
    EXPECT_EQ(runProgram(6000), 0);
    ASSERT_GT(wipeStep, 300);
    ASSERT_EQ(width, 480);
    // Lines per band: ((h * step * 4) / 1000 / 10) / 3 + 1 with h = 40; a band is 4 rows.
    const int32_t lines = ((40 * wipeStep * 4) / 1000 / 10) / 3 + 1;
    ASSERT_LT(lines, 4);
    // Logical column 120 of the logo at (70, 140); the screen shows it doubled.
    auto logical = [&](int32_t y) { return screen[static_cast<size_t>(2 * y) * 480 + 2 * 120]; };
    for (int32_t band = 0; band < 10; ++band) {
        for (int32_t row = 0; row < 4; ++row) {
            const uint16_t expected = row < lines ? 0x0000 : 0xFFFF;
            EXPECT_EQ(logical(140 + 4 * band + row), expected) << band << " " << row;
        }
    }
}

TEST_F(FlowRootTest, WithoutTheLoadingThreadTheBootGoesOnWithoutTheFirstSound)
{
    at(1, [](GameRoot&) { ceInjectFault(CeCall_CreateThread, 8, -1); });
    bool asked = false;
    step(GameFlowState_Confirm, {}, [&](GameController& controller) {
        asked = true;
        EXPECT_FALSE(controller.soundController()->loaderRunning());
    });
    EXPECT_EQ(runProgram(3000), 0);
    EXPECT_TRUE(asked);
    std::map<int32_t, int32_t> ticks;
    for (const auto& entry : myScript.myTrace)
        ++ticks[entry[0]];
    EXPECT_EQ(ticks[GameFlowState_LoadSounds], 1);
}

TEST_F(FlowRootTest, BackDuringTheBootQuits)
{
    for (int32_t state : {GameFlowState_Confirm, GameFlowState_LogoReveal, GameFlowState_SplashScreen}) {
        SCOPED_TRACE(state);
        myScript = FlowScript();
        myLog.myCalls.clear();
        ceShutdown();
        ASSERT_TRUE(ceInitialize(CeConfig()));
        if (state != GameFlowState_Confirm)
            step(GameFlowState_Confirm, {VkEnter});
        step(state, {VkEscape});
        EXPECT_EQ(runProgram(10000), 0);
        ASSERT_FALSE(myScript.myTrace.empty());
        EXPECT_TRUE(myScript.mySteps.empty());
        EXPECT_LE(myScript.myTrace.back()[0], state);
        EXPECT_LT(myLog.tickTimes().back(), 8000u);
    }
}

TEST_F(FlowRootTest, TheQuitQuestionGoesBackOnNoAndQuitsOnYes)
{
    bootToMenu();
    step(GameFlowState_MainMenu, {VkEscape});
    step(GameFlowState_Confirm, {VkEnter});
    bool back = false;
    step(GameFlowState_MainMenu, {VkEscape}, [&](GameController& controller) {
        back = true;
        EXPECT_EQ(controller.gameFlow()->myBackDepth, 0);
    });
    step(GameFlowState_Confirm, {VkUp, VkEnter});
    EXPECT_EQ(runProgram(20000), 0);
    EXPECT_TRUE(back);
    EXPECT_EQ(myScript.myTrace.back()[0], GameFlowState_Quit);
    EXPECT_LT(myLog.tickTimes().back(), 18000u);
}

TEST_F(FlowRootTest, LeavingTheOptionsSavesTheSettingsAndDeletingTheSavesRemovesThem)
{
    for (const char* name : {"save1", "save2", "save3"})
        writeAppFile(name, Bytes(6, 1));
    bootToMenu();
    step(GameFlowState_MainMenu, {VkDown, VkEnter});
    // Options: down to the delete entry, yes.
    step(GameFlowState_Options, {VkDown, VkEnter});
    step(GameFlowState_Confirm, {VkUp, VkEnter});
    bool deleted = false;
    step(GameFlowState_Options, {VkSoftRight}, [&](GameController&) {
        deleted = true;
        for (const char* name : {"save0", "save1", "save2", "save3"})
            EXPECT_FALSE(appFileExists(name)) << name;
    });
    bool saved = false;
    step(GameFlowState_MainMenu, {}, [&](GameController&) {
        saved = true;
        EXPECT_TRUE(appFileExists("save0"));
    });
    EXPECT_EQ(runProgram(20000), 0);
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(saved);
}

TEST_F(FlowRootTest, UnwritableStorageShowsTheStorageMessageWhenLeavingTheOptions)
{
    // Every file write fails from the start: the boot's storage test finds it out.
    at(1, [](GameRoot&) { ceInjectFault(CeCall_WriteFile, 5, -1); });
    bootToMenu();
    step(GameFlowState_MainMenu, {VkDown, VkEnter});
    step(GameFlowState_Options, {VkEscape});
    bool asked = false;
    step(GameFlowState_Confirm, {VkEnter}, [&](GameController& controller) {
        asked = true;
        EXPECT_FALSE(controller.gameFlow()->myStorageWritable);
        EXPECT_TRUE(controller.gameFlow()->questionIsStorageMessage());
    });
    bool back = false;
    step(GameFlowState_MainMenu, {}, [&](GameController&) { back = true; });
    EXPECT_EQ(runProgram(20000), 0);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(back);
    EXPECT_FALSE(appFileExists("save0"));
}

TEST_F(FlowRootTest, LevelSetsAndListsShowTheSavedProgress)
{
    // Set 0 (14 levels): level 0 won and mastered, level 1 won, five open.
    Bytes progress(3 * 14, 0);
    progress[0] = progress[1] = 1;
    for (int i = 0; i < 5; ++i)
        progress[14 + i] = 1;
    progress[28] = 1;
    writeAppFile("save1", progress);
    bootToMenu();
    step(GameFlowState_MainMenu, {VkEnter});
    step(GameFlowState_LevelSetMenu, {VkDown, VkEnter});
    bool listed = false;
    step(GameFlowState_LevelList, {VkEscape}, [&](GameController& controller) {
        listed = true;
        PopupHost* host = controller.popupBox()->host();
        ASSERT_NE(host, nullptr);
        const PopupLevelState first = host->levelState(0);
        EXPECT_TRUE(first.myUnlocked && first.myCompleted && first.myMastered);
        const PopupLevelState second = host->levelState(1);
        EXPECT_TRUE(second.myUnlocked && second.myCompleted && !second.myMastered);
        EXPECT_TRUE(host->levelState(4).myUnlocked);
        EXPECT_FALSE(host->levelState(5).myUnlocked);
        EXPECT_EQ(controller.popupBox()->myRows.length(), 14);
    });
    bool back = false;
    step(GameFlowState_LevelSetMenu, {VkEscape}, [&](GameController&) { back = true; });
    step(GameFlowState_MainMenu, {VkEscape});
    step(GameFlowState_Confirm, {VkUp, VkEnter});
    EXPECT_EQ(runProgram(20000), 0);
    EXPECT_TRUE(listed);
    EXPECT_TRUE(back);
    EXPECT_EQ(myScript.myTrace.back()[0], GameFlowState_Quit);
}

TEST_F(FlowRootTest, ALevelLoadsPausesOnThePowerBitAndEndsInItsResults)
{
    bootToMenu();
    step(GameFlowState_MainMenu, {VkEnter});
    step(GameFlowState_LevelSetMenu, {VkDown, VkEnter});
    step(GameFlowState_LevelList, {VkEnter}, [](GameController& controller) {
        auto* level = static_cast<TestLevelWorld*>(controller.levelWorld());
        level->myOutcome.myCreatureCount = 10;
        level->myOutcome.mySaveTarget = 5;
        level->myOutcome.myBonusTarget = 9;
        level->myOutcome.myTimeLeft = 20;
        level->myOutcome.myTheme = 0;
    });
    // Playing: the power notification opens the pause menu.
    step(GameFlowState_Playing, {}, [](GameController&) { ceHeadlessPower(systemTickCount() + 10, 0x400000u); });
    bool paused = false;
    step(GameFlowState_PauseMenu, {VkEscape}, [&](GameController& controller) {
        paused = true;
        EXPECT_EQ(controller.popupBox()->myKind, PopupKind_Menu);
    });
    // Back in play: the level answers the results (all saved).
    step(GameFlowState_Playing, {}, [](GameController& controller) {
        auto* level = static_cast<TestLevelWorld*>(controller.levelWorld());
        level->myOutcome.myCreaturesSaved = 6;
        level->myTickAnswers = {GameFlowState_LevelResults};
    });
    bool results = false;
    step(GameFlowState_LevelResults, {VkEnter}, [&](GameController& controller) {
        results = true;
        EXPECT_EQ(*controller.gameFlow()->myLevelCompleted.at(0), 1);
        EXPECT_EQ(*controller.gameFlow()->myLevelUnlocked.at(3), 1);
    });
    bool listed = false;
    step(GameFlowState_LevelList, {}, [&](GameController& controller) {
        listed = true;
        EXPECT_FALSE(static_cast<TestLevelWorld*>(controller.levelWorld())->myLoaded);
    });
    EXPECT_EQ(runProgram(30000), 0);
    EXPECT_TRUE(paused);
    EXPECT_TRUE(results);
    EXPECT_TRUE(listed);
    EXPECT_TRUE(appFileExists("save1"));
}

TEST_F(FlowRootTest, LeavingALevelFromItsPauseMenuDropsItAndReturnsToTheMainMenu)
{
    bootToMenu();
    step(GameFlowState_MainMenu, {VkEnter});
    step(GameFlowState_LevelSetMenu, {VkDown, VkEnter});
    step(GameFlowState_LevelList, {VkEnter}, [](GameController& controller) {
        auto* level = static_cast<TestLevelWorld*>(controller.levelWorld());
        level->myOutcome.myCreatureCount = 10;
        level->myOutcome.myTheme = 2;
    });
    // The level's own pause request: it pushes the running state and answers the pause menu.
    step(GameFlowState_Playing, {}, [](GameController& controller) {
        auto* level = static_cast<TestLevelWorld*>(controller.levelWorld());
        EXPECT_EQ(controller.gameFlow()->myModeTrack, 7);
        level->myPauseRequest = true;
        controller.gameFlow()->pushHistory();
        level->myTickAnswers = {GameFlowState_PauseMenu};
    });
    // Up wraps to the last entry: leave the level; yes.
    step(GameFlowState_PauseMenu, {VkUp, VkEnter});
    step(GameFlowState_Confirm, {VkUp, VkEnter}, [](GameController& controller) {
        EXPECT_TRUE(controller.gameFlow()->myCustomTexts.at(0)->equals(ValueString::fromTextId(TextId_LeaveQuestion)));
    });
    bool left = false;
    step(GameFlowState_MainMenu, {}, [&](GameController& controller) {
        left = true;
        EXPECT_FALSE(static_cast<TestLevelWorld*>(controller.levelWorld())->myLoaded);
        EXPECT_EQ(controller.gameFlow()->myBackDepth, 0);
        EXPECT_EQ(controller.keyState()->rightIcon(), -1);
    });
    EXPECT_EQ(runProgram(20000), 0);
    EXPECT_TRUE(left);
}

TEST_F(FlowRootTest, TheBootAndLoadingScreensShowTheirTextsInTheFrontEndFont)
{
    writeAppFile("quorvel.big", flowArchive(true));
    // "..." on the boot screen (in the state after the settings), then the loading text.
    std::vector<uint16_t> boot;
    std::vector<uint16_t> loading;
    int32_t width = 0;
    int32_t height = 0;
    auto capture = [&](std::vector<uint16_t>& out) {
        at(systemTickCount() + 5, [&](GameRoot&) { ASSERT_TRUE(ceHeadlessScreen(out, width, height)); });
    };
    step(GameFlowState_InitSystem, {}, [&](GameController&) { capture(boot); });
    step(GameFlowState_Confirm, {VkEnter});
    step(GameFlowState_LogoHold, {VkEnter});
    step(GameFlowState_LogoWipe, {VkEnter});
    step(GameFlowState_SplashScreen, {VkSoftLeft});
    step(GameFlowState_MainMenu, {VkEnter});
    step(GameFlowState_LevelSetMenu, {VkDown, VkEnter});
    step(GameFlowState_LevelList, {VkEnter},
         [](GameController& controller) { static_cast<TestLevelWorld*>(controller.levelWorld())->myLoadSteps = 20; });
    step(GameFlowState_LoadLevel, {}, [&](GameController&) { capture(loading); });
    EXPECT_EQ(runProgram(20000), 0);
    ASSERT_EQ(width, 480);
    ASSERT_EQ(boot.size(), loading.size());
    ASSERT_FALSE(boot.empty());
    auto at2 = [&](const std::vector<uint16_t>& screen, int32_t x, int32_t y) {
        return screen[static_cast<size_t>(2 * y) * 480 + static_cast<size_t>(2 * x)];
    };
    // "...": three cells of 6, centred on x 120 from y 160 on a black screen.
    EXPECT_EQ(at2(boot, 111, 160), 0xFFFF);
    EXPECT_EQ(at2(boot, 128, 167), 0xFFFF);
    EXPECT_EQ(at2(boot, 110, 163), 0x0000);
    EXPECT_EQ(at2(boot, 129, 163), 0x0000);
    EXPECT_EQ(at2(boot, 120, 159), 0x0000);
    EXPECT_EQ(at2(boot, 120, 168), 0x0000);
    // The loading text "T2B4": four cells, left edge at 120 - 12.
    EXPECT_EQ(at2(loading, 108, 160), 0xFFFF);
    EXPECT_EQ(at2(loading, 131, 167), 0xFFFF);
    EXPECT_EQ(at2(loading, 107, 163), 0x0000);
    EXPECT_EQ(at2(loading, 132, 163), 0x0000);
}

TEST_F(FlowRootTest, DeactivatingTheWindowDuringPlayLeavesToThePauseMenu)
{
    bootToMenu();
    step(GameFlowState_MainMenu, {VkEnter});
    step(GameFlowState_LevelSetMenu, {VkDown, VkEnter});
    step(GameFlowState_LevelList, {VkEnter});
    step(GameFlowState_Playing, {}, [](GameController&) {
        ceHeadlessActivate(systemTickCount() + 10, false);
        ceHeadlessActivate(systemTickCount() + 200, true);
    });
    bool paused = false;
    step(GameFlowState_PauseMenu, {}, [&](GameController& controller) {
        paused = true;
        EXPECT_FALSE(controller.myPaused);
        EXPECT_EQ(controller.popupBox()->myKind, PopupKind_Menu);
    });
    EXPECT_EQ(runProgram(20000), 0);
    EXPECT_TRUE(paused);
}

// Writes one message of the given bytes into the host's power queue.
void writePowerMessage(const std::vector<uint8_t>& bytes)
{
    MSGQUEUEOPTIONS options = {};
    options.dwSize = sizeof(MSGQUEUEOPTIONS);
    options.cbMaxMessage = 1024;
    options.bReadAccess = FALSE;
    HANDLE writer = CreateMsgQueue(u"powerMsgQueue", &options);
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(WriteMsgQueue(writer, const_cast<uint8_t*>(bytes.data()), static_cast<DWORD>(bytes.size()), 0, 0));
    CloseMsgQueue(writer);
}

TEST_F(FlowRootTest, APowerMessageTooShortForItsFlagsWordIsDropped)
{
    bootToMenu();
    step(GameFlowState_MainMenu, {VkEnter});
    step(GameFlowState_LevelSetMenu, {VkDown, VkEnter});
    step(GameFlowState_LevelList, {VkEnter});
    // A whole message with the pause bit, then after resuming a short one.
    step(GameFlowState_Playing, {}, [](GameController&) { writePowerMessage({0, 0, 0, 0, 0, 0, 0x40, 0}); });
    step(GameFlowState_PauseMenu, {VkEscape});
    int32_t ticksAfter = 0;
    step(GameFlowState_Playing, {}, [&](GameController&) { writePowerMessage({0, 0, 0, 0, 0, 0}); });
    EXPECT_EQ(runProgram(12000), 0);
    EXPECT_TRUE(myScript.mySteps.empty());
    // After the short message play went on to the end.
    for (auto it = myScript.myTrace.rbegin(); it != myScript.myTrace.rend() && (*it)[0] == GameFlowState_Playing; ++it)
        ++ticksAfter;
    EXPECT_GT(ticksAfter, 50);
    EXPECT_EQ(myScript.myTrace.back()[0], GameFlowState_Playing);
}

TEST_F(FlowRootTest, AFailedLevelOffersARetryThatLoadsItAgainOrLeavesToTheList)
{
    bootToMenu();
    step(GameFlowState_MainMenu, {VkEnter});
    step(GameFlowState_LevelSetMenu, {VkDown, VkEnter});
    step(GameFlowState_LevelList, {VkEnter}, [](GameController& controller) {
        auto* level = static_cast<TestLevelWorld*>(controller.levelWorld());
        level->myOutcome.myCreatureCount = 10;
        level->myOutcome.mySaveTarget = 5;
        level->myOutcome.myTimeLeft = 0;
        level->myOutcome.myCreaturesSaved = 1;
    });
    step(GameFlowState_Playing, {}, [](GameController& controller) {
        static_cast<TestLevelWorld*>(controller.levelWorld())->myTickAnswers = {GameFlowState_LevelResults};
    });
    step(GameFlowState_LevelResults, {VkEnter});
    // Yes: the level loads again.
    step(GameFlowState_Confirm, {VkUp, VkEnter});
    step(GameFlowState_Playing, {}, [](GameController& controller) {
        static_cast<TestLevelWorld*>(controller.levelWorld())->myTickAnswers = {GameFlowState_LevelResults};
    });
    step(GameFlowState_LevelResults, {VkEnter});
    // No: the level list.
    step(GameFlowState_Confirm, {VkEnter});
    bool listed = false;
    step(GameFlowState_LevelList, {}, [&](GameController& controller) {
        listed = true;
        const std::string& log = static_cast<TestLevelWorld*>(controller.levelWorld())->myLog;
        size_t prepares = 0;
        for (size_t at = log.find("prepare"); at != std::string::npos; at = log.find("prepare", at + 1))
            ++prepares;
        EXPECT_EQ(prepares, 2u);
    });
    EXPECT_EQ(runProgram(30000), 0);
    EXPECT_TRUE(listed);
    EXPECT_FALSE(appFileExists("save1"));
}

TEST_F(FlowRootTest, RoundTripsBetweenTheLevelSetsAndAListStayWithinTheBackStack)
{
    bootToMenu();
    step(GameFlowState_MainMenu, {VkEnter});
    for (int trip = 0; trip < 12; ++trip) {
        step(GameFlowState_LevelSetMenu, {VkEnter});
        step(GameFlowState_LevelList, {VkEscape});
    }
    bool checked = false;
    step(GameFlowState_LevelSetMenu, {VkEscape}, [&](GameController& controller) {
        checked = true;
        EXPECT_EQ(controller.gameFlow()->myBackDepth, BackStackSize);
    });
    bool menu = false;
    step(GameFlowState_MainMenu, {}, [&](GameController& controller) {
        menu = true;
        EXPECT_EQ(controller.gameFlow()->myBackDepth, 0);
    });
    EXPECT_EQ(runProgram(40000), 0);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(menu);
}

}  // namespace
