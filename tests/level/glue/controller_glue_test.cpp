// The level world over the real game controller: the host reaches the controller's members (the
// game flow's back stack and level lists, the popup box, the data tables, the sound controller's
// loading thread) and the link forwards to the level world, with what comes from the settings
// file or the flow kept inside the level world's ranges.
#include "game/GameController.h"
#include "game/GameFlow.h"
#include "game/PopupBox.h"
#include "game/SoundController.h"
#include "level/ControllerLevelWorld.h"
#include "platform/ceapi/ceSystem.h"
#include "platform/wince/WinCEThreads.h"
#include "tests/support/TestRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

// The platform's threads; quitting is not part of these tests.
class ThreadsOnly : public WinCEThreads {
public:
    void quit(int32_t) override {}
};

class ControllerGlueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        myController.reset(new GameController());
        myController->myScreenWidth = 240;
        myController->myScreenHeight = 320;
        ASSERT_NE(myController->gameFlow(), nullptr);
        myLevel.reset(new ControllerLevelWorld(myController.get()));
    }
    void TearDown() override
    {
        myLevel.reset();
        myController.reset();
    }

    GameFlow* flow() { return myController->gameFlow(); }
    PopupBox* popup() { return myController->popupBox(); }
    ControllerLevelHost& host() { return myLevel->host(); }

    TestRoot myRoot;
    std::unique_ptr<GameController> myController;
    std::unique_ptr<ControllerLevelWorld> myLevel;
};

}  // namespace

TEST_F(ControllerGlueTest, PushingPlayPutsItOnTheFlowsBackStackAndKeepsTheCurrentState)
{
    flow()->myState = GameFlowState_Playing;
    flow()->myBackDepth = 0;
    host().pushFlowState(PlayState_Running);
    EXPECT_EQ(flow()->myState, GameFlowState_Playing);
    ASSERT_EQ(flow()->myBackDepth, 1);
    EXPECT_EQ(*flow()->myBackStack.at(0) & 0xFFFF, PlayState_Running);

    // Leaving play: the flow's own font on the popup box, no plain frame.
    popup()->myPlainFrame = true;
    popup()->myFont = nullptr;
    host().leavePlay();
    EXPECT_FALSE(popup()->myPlainFrame);
    EXPECT_EQ(popup()->myFont, flow()->myFont);
}

TEST_F(ControllerGlueTest, LevelIdsComeFromTheFlowsListsWithinTheirBounds)
{
    flow()->myLevelDescriptionIds.resize(2);
    flow()->myLevelObjectIds.resize(2);
    flow()->myLevelMaskIds.resize(1);  // a shorter list bounds the index too
    *flow()->myLevelDescriptionIds.at(0) = 11;
    *flow()->myLevelObjectIds.at(0) = 12;
    *flow()->myLevelMaskIds.at(0) = 13;
    int32_t d = 0, o = 0, m = 0;
    ASSERT_TRUE(host().levelResourceIds(0, &d, &o, &m));
    EXPECT_EQ(d, 11);
    EXPECT_EQ(o, 12);
    EXPECT_EQ(m, 13);
    EXPECT_FALSE(host().levelResourceIds(1, &d, &o, &m));
    EXPECT_FALSE(host().levelResourceIds(-1, &d, &o, &m));

    // An index the level world cannot hold names no level, even where its low byte would.
    for (IntArray* list : {&flow()->myLevelDescriptionIds, &flow()->myLevelObjectIds, &flow()->myLevelMaskIds})
        list->resize(45);
    myLevel->setLevelIndex(300);  // 300 & 0xFF is 44
    myLevel->preparePlay();
    EXPECT_EQ(myLevel->loadStep(myLevel->levelIndex()), LevelLoadProgress_Refused);
    EXPECT_EQ(myLevel->world().loadResult(), LevelLoad_NoSuchLevel);
}

TEST_F(ControllerGlueTest, TheWaterZoneRowComesFromTheDataTablesAndUnknownGroupsGiveNothing)
{
    IntArray row;
    ASSERT_TRUE(host().copyDataGroupRow(DataGroup_LevelSetup, &row));
    EXPECT_EQ(row.length(), 12);
    IntArray none;
    EXPECT_FALSE(host().copyDataGroupRow(12345, &none));
    EXPECT_EQ(host().dataTableList(85), nullptr);
    EXPECT_EQ(host().dataTableList(-1), nullptr);
}

TEST_F(ControllerGlueTest, WithoutALoadingThreadTheLoaderSeesNoneAndASettingOutsideTheModesIsStylus)
{
    EXPECT_EQ(host().soundThreadState(), SoundThread_None);
    myLevel->setControlMode(1);
    EXPECT_EQ(myLevel->controlMode(), 1);
    myLevel->setControlMode(7);
    EXPECT_EQ(myLevel->controlMode(), 0);
    // The pause request travels both ways.
    myLevel->requestPause();
    EXPECT_TRUE(myLevel->pauseRequested());
    EXPECT_EQ(myLevel->world().myPauseRequest, 1);
    myLevel->clearPauseRequest();
    EXPECT_FALSE(myLevel->pauseRequested());
}

TEST_F(ControllerGlueTest, TheLoadersOwnThreadIsReportedEndedOnceAndAJoinedOneNever)
{
    // The platform's threads, and the sound table (no archive: every decode ends at once
    // without a sound).
    ceShutdown();
    ASSERT_TRUE(ceInitialize(CeConfig()));
    ThreadsOnly threads;
    setPlatformServices(&threads);
    SoundController* sound = myController->soundController();
    ASSERT_NE(sound, nullptr);
    sound->load();

    // Left to end on its own: running, then ended until the loader closes it.
    ASSERT_TRUE(host().startSoundThread(3));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    SoundThreadState state = host().soundThreadState();
    while (state == SoundThread_Running && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state = host().soundThreadState();
    }
    EXPECT_EQ(state, SoundThread_Ended);
    EXPECT_FALSE(host().hasSound(3));
    host().closeSoundThread();
    EXPECT_EQ(host().soundThreadState(), SoundThread_None);

    // Joined by a reset (Back during the load): the next load does not take it for its own.
    ASSERT_TRUE(host().startSoundThread(3));
    myLevel->reset();
    EXPECT_FALSE(sound->loaderRunning());
    EXPECT_EQ(host().soundThreadState(), SoundThread_None);
    setPlatformServices(nullptr);
    ceShutdown();
}
