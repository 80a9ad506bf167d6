// The game controller: events to key and pointer state, ticks and pause, the level view kept
// on a new screen size, the storage test and the save files on real files.
#include "game/GameController.h"
#include "game/KeyState.h"
#include "game/PointerState.h"
#include "game/PopupBox.h"
#include "game/SoundController.h"

#include "core/runtime/EventMessage.h"
#include "core/seams/KeyCodes.h"
#include "tests/game/controller/fake_level_world.h"
#include "tests/game/controller/files_fixture.h"
#include "tests/game/popup/popup_fixture.h"

namespace {

// Drives a real GameController through events, ticks, settings and saves, with a fake level world
// in place of the real one. Each test gets a data directory and a new controller; setting values
// on the controller, its flow values or myLevel puts the game in the wanted situation, and the
// effects are read from the same objects or from the files. The factory must be installed before
// the controller is built, because construction makes the level world, and it is put back only
// after the controller is gone. myLevel belongs to the current controller and must not be used
// after it is reset.
class ControllerTest : public RealDataDir {
protected:
    void SetUp() override
    {
        RealDataDir::SetUp();
        myPreviousFactory = setLevelWorldFactory(FakeLevelWorld::make);
        myController.reset(new GameController());
        myLevel = FakeLevelWorld::theLast;
        ASSERT_NE(myLevel, nullptr);
    }
    // Undoes SetUp in reverse order, so the controller goes while its data directory and the fake
    // factory are still in place.
    void TearDown() override
    {
        myController.reset();
        setLevelWorldFactory(myPreviousFactory);
        RealDataDir::TearDown();
    }

    KeyState& keys() { return *myController->keyState(); }
    PointerState& pointer() { return *myController->pointerState(); }

    LevelWorldFactory myPreviousFactory = nullptr;
    std::unique_ptr<GameController> myController;
    FakeLevelWorld* myLevel = nullptr;
};

TEST_F(ControllerTest, ConstructionGivesEveryMemberAndTheStartingFlags)
{
    EXPECT_NE(myController->keyState(), nullptr);
    EXPECT_NE(myController->pointerState(), nullptr);
    EXPECT_NE(myController->timerBank(), nullptr);
    EXPECT_NE(myController->dataTables(), nullptr);
    EXPECT_NE(myController->soundController(), nullptr);
    EXPECT_EQ(myController->levelWorld(), myLevel);
    EXPECT_NE(myController->gameFlow(), nullptr);
    EXPECT_NE(myController->popupBox(), nullptr);
    EXPECT_TRUE(myController->myClearOnDraw);
    EXPECT_FALSE(myController->myClearOnTick);
    EXPECT_FALSE(myController->myPaused);
    EXPECT_EQ(myController->myClearColor, 0u);
    EXPECT_EQ(myController->screenWidth(), 0);
    // The flag asks for a single clear: it is set from the start, and the first draw uses it up.
    EXPECT_TRUE(myController->draw());
    EXPECT_FALSE(myController->myClearOnDraw);
}

TEST_F(ControllerTest, KeyAndPointerEventsReachTheirStates)
{
    EXPECT_TRUE(myController->onEvent(EventId_KeyDown, KeyCode_Select, 0));
    EXPECT_TRUE(keys().isHeld(KeyBit_Fire | KeyBit_Confirm));
    // A key counts as held at once, but its press is only latched until the next tick. That tick
    // reports it, and the one after no longer does, although the key is still down.
    EXPECT_FALSE(keys().wasPressed(KeyBit_Fire));
    EXPECT_TRUE(myController->tick(20));
    EXPECT_TRUE(keys().wasPressed(KeyBit_Fire | KeyBit_Confirm));
    myController->tick(20);
    EXPECT_FALSE(keys().wasPressed(KeyBit_Fire));
    EXPECT_TRUE(myController->onEvent(EventId_KeyUp, KeyCode_Select, 0));
    EXPECT_EQ(keys().held(), 0u);

    struct Case {
        uint32_t myPacked;
        int32_t myX;
        // The low half is x and the high half y, each divided by 2 and rounded down: 101 gives 50
        // and 57 gives 28.
        int32_t myY;
    } cases[] = {
        {(57u << 16) | 101u, 50, 28},
        {0xFFFFFFFFu, 0x7FFF, 0x7FFF},  // both halves unsigned: no negative positions
        {0x80000000u | 0x8000u, 0x4000, 0x4000},
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        myController->onEvent(EventId_PointerDown, 0, static_cast<int32_t>(c.myPacked));
        EXPECT_EQ(pointer().pressX(), c.myX) << std::hex << c.myPacked;
        EXPECT_EQ(pointer().pressY(), c.myY) << std::hex << c.myPacked;
        EXPECT_EQ(pointer().heldX(), c.myX);
        EXPECT_EQ(pointer().heldY(), c.myY);
    }
    myController->onEvent(EventId_PointerUp, 0, 0);
    // -1 means no pointer is down, which cannot be mistaken for a position because real ones start
    // at 0.
    EXPECT_EQ(pointer().pressX(), -1);
    EXPECT_EQ(pointer().heldY(), -1);

    // Other events change nothing and still answer true.
    for (uint32_t id :
         {EventId_PointerMove, EventId_PointerDoubleClick, EventId_Repaint, EventId_DisplayReset, 0x12345678u}) {
        // The arguments would leave a trace if an event were taken for another kind: read as a
        // pointer press, 0x00100010 would give the position 8, 8.
        EXPECT_TRUE(myController->onEvent(id, KeyCode_Back, 0x00100010));
    }
    EXPECT_EQ(keys().held(), 0u);
    EXPECT_EQ(pointer().pressX(), -1);
}

TEST_F(ControllerTest, PauseStopsInputAndTheFlowAndResumeGivesTheKeysBack)
{
    keys().onKey(KeyCode_Left, true);
    // State 102 counts as being in a level, which is why the pause is passed on to the level world
    // as well.
    myController->flowValues()->myState = 102;
    myController->onEvent(EventId_Pause, 0, 0);
    EXPECT_TRUE(myController->myPaused);
    EXPECT_TRUE(myController->mySoundPaused);
    EXPECT_TRUE(myController->myClearOnDraw);
    EXPECT_TRUE(myController->myClearOnTick);
    EXPECT_TRUE(myLevel->myPauseRequest);
    EXPECT_EQ(keys().held(), 0u);  // every held key is forgotten

    // A key pressed while paused is latched; the paused tick does not move it but still clears.
    keys().onKey('7', true);
    myController->tick(20);
    EXPECT_FALSE(myController->myClearOnTick);
    EXPECT_FALSE(keys().wasPressed(KeyBit_Num7));

    // A second pause only asks for the clear.
    myController->myClearOnDraw = false;
    myLevel->myPauseRequest = false;
    myController->onEvent(EventId_Pause, 0, 0);
    EXPECT_TRUE(myController->myClearOnTick);
    EXPECT_FALSE(myController->myClearOnDraw);
    EXPECT_FALSE(myLevel->myPauseRequest);

    myController->onEvent(EventId_Resume, 0, 0);
    EXPECT_FALSE(myController->myPaused);
    EXPECT_FALSE(myController->mySoundPaused);
    // The press made during the pause was kept, and the first tick after resuming reports it for
    // one tick as usual.
    myController->tick(20);
    EXPECT_TRUE(keys().wasPressed(KeyBit_Num7));
    myController->tick(20);
    EXPECT_FALSE(keys().wasPressed(KeyBit_Num7));
}

TEST_F(ControllerTest, PauseOutsideALevelLeavesTheLevelAloneAndKeepsAPendingTrack)
{
    // State 21 is not a level, so pausing must not send the level a request. The track waiting to
    // be played has to survive the pause.
    myController->flowValues()->myState = 21;
    myController->flowValues()->myPendingTrack = 3;
    myController->pause();
    EXPECT_FALSE(myLevel->myPauseRequest);
    EXPECT_EQ(myController->flowValues()->myPendingTrack, 3);
    myController->resume();
    myController->resume();  // resuming twice is harmless
    EXPECT_FALSE(myController->myPaused);
}

TEST_F(ControllerTest, ANewScreenSizeKeepsTheViewInTheLevelAndTheCursorOnTheScreen)
{
    struct Case {
        int32_t myState;
        bool myLocked;
        int32_t myViewX, myViewY, myCursorX, myCursorY;
        int32_t myWantViewX, myWantViewY, myWantCursorX, myWantCursorY;
    } cases[] = {
        // Level 400 x 300 on a 320 x 240 screen.
        {100, false, 200, 100, 310, 300, 80, 60, 305, 225},
        {100, false, 10, 20, -5, -20, 10, 20, 0, 0},
        {120, true, 200, 100, 310, 300, 80, 60, 310, 300},    // a locked cursor stays
        {99, false, 200, 100, 310, 300, 200, 100, 310, 300},  // not playing: nothing moves
    };
    for (const Case& c : cases) {
        // Every value is set again for each case, because the same controller and level are used
        // throughout and the event changes them.
        myController->myScreenWidth = 320;
        myController->myScreenHeight = 240;
        myController->flowValues()->myState = c.myState;
        myLevel->myLevelWidth = 400;
        myLevel->myLevelHeight = 300;
        myLevel->myLocked = c.myLocked;
        myLevel->setView(c.myViewX, c.myViewY);
        myLevel->setCursor(c.myCursorX, c.myCursorY);
        myController->onEvent(EventId_ScreenSizeChanged, 0, 0);
        EXPECT_EQ(myLevel->myViewX, c.myWantViewX) << "state " << c.myState;
        EXPECT_EQ(myLevel->myViewY, c.myWantViewY) << "state " << c.myState;
        EXPECT_EQ(myLevel->myCursorX, c.myWantCursorX) << "state " << c.myState;
        EXPECT_EQ(myLevel->myCursorY, c.myWantCursorY) << "state " << c.myState;
    }
    // A level smaller than the screen puts the view at 0.
    myLevel->myLevelWidth = 100;
    myLevel->myLevelHeight = 100;
    myLevel->myLocked = false;
    myController->flowValues()->myState = 100;
    myLevel->setView(30, 40);
    myController->onEvent(EventId_ScreenSizeChanged, 0, 0);
    EXPECT_EQ(myLevel->myViewX, 0);
    EXPECT_EQ(myLevel->myViewY, 0);
}

// A copy of the box's position, size and layout flags, so that states before and after a turn can
// be compared as one value. The stream operator lets a failed comparison print them.
struct BoxRect {
    int32_t myX, myY, myWidth, myHeight;
    uint32_t myFlags;
    bool operator==(const BoxRect& o) const
    {
        return myX == o.myX && myY == o.myY && myWidth == o.myWidth && myHeight == o.myHeight && myFlags == o.myFlags;
    }
};

std::ostream& operator<<(std::ostream& out, const BoxRect& r)
{
    return out << r.myX << "," << r.myY << " " << r.myWidth << "x" << r.myHeight << " flags " << r.myFlags;
}

BoxRect rectOf(const PopupBox& box) { return BoxRect{box.myX, box.myY, box.myWidth, box.myHeight, box.myLayoutFlags}; }

TEST_F(ControllerTest, AShownPopupIsLaidOutAgainForANewScreenSize)
{
    FakePopupHost host;
    PopupFont font;
    PopupBox& box = *myController->popupBox();
    box.setHost(&host);
    box.myFont = &font.myFont;
    // Host, controller size and centre are all set before the event, since the new layout is
    // worked out from them while the event is handled.
    auto turn = [&](int32_t width, int32_t height) {
        host.myWidth = myController->myScreenWidth = width;
        host.myHeight = myController->myScreenHeight = height;
        myController->myScreenCenterX = width >> 1;
        myController->myScreenCenterY = height >> 1;
        myController->onEvent(EventId_ScreenSizeChanged, 0, 0);
    };

    // A message with a layout stored for the other orientation follows every turn.
    turn(240, 320);
    box.showMessage(ValueString(u"A MESSAGE THAT WRAPS OVER LINES"), ValueString(), ValueString());
    // The first layout is for the current 240 x 320 screen and the second for 320 x 240. Each size
    // change swaps the two, so turning back must give exactly the first rectangle again.
    box.setLayout(120, 160, 200, 0, 0xB0);
    box.setResizeLayout(160, 120, 280, 0, 0xB0);
    // The test marks the box as shown itself, because a hidden box is not laid out again.
    box.myShown = true;
    const BoxRect portrait = rectOf(box);
    turn(320, 240);
    const BoxRect landscape = rectOf(box);
    EXPECT_EQ(landscape.myWidth, 280);
    EXPECT_FALSE(landscape == portrait);
    turn(240, 320);
    EXPECT_EQ(rectOf(box), portrait);
    turn(320, 240);
    EXPECT_EQ(rectOf(box), landscape);

    // A message during a level's intro takes the intro's layout; not for a tutorial level.
    myController->flowValues()->myState = 100;
    myLevel->myIntroShowing = true;
    turn(240, 320);
    // The intro's layout is 190 wide on a screen of 240, 50 less, and 120 - 190 / 2 = 25 is its
    // left edge. The same margin on a screen of 320 would give 270, the width a tutorial level
    // must not get.
    EXPECT_EQ(box.myWidth, 190);
    EXPECT_EQ(box.myX, 25);  // centred on x = 120
    myLevel->myTutorialLevel = true;
    turn(320, 240);
    EXPECT_NE(box.myWidth, 270);  // swapped instead

    // A full-screen image is centred again; a plain box and a hidden box stay as they are.
    box.showImage(nullptr, -1);
    box.myShown = true;
    turn(240, 320);
    EXPECT_EQ(box.myX, 120);  // no picture: a box of no size at the centre
    EXPECT_EQ(box.myY, 160);
    box.showPlain(ValueString(u"TITLE"), ValueString());
    box.setLayout(10, 20, 30, 40, 0);
    box.myShown = true;
    const BoxRect plain = rectOf(box);
    turn(320, 240);
    EXPECT_EQ(rectOf(box), plain);
    // The kind is changed to an image, which would be centred again if the box were shown. Its
    // unchanged rectangle shows that being hidden is enough to leave it alone.
    box.myShown = false;
    box.myKind = PopupKind_Image;
    turn(240, 320);
    EXPECT_EQ(rectOf(box), plain);

    // Pause and resume both let the box draw again.
    box.myDrawEnabled = false;
    myController->pause();
    EXPECT_TRUE(box.myDrawEnabled);
    box.myDrawEnabled = false;
    myController->resume();
    EXPECT_TRUE(box.myDrawEnabled);
    // The host is a local of this test while the box lives until TearDown, so the box has to let
    // go of it here.
    box.setHost(nullptr);
}

TEST_F(ControllerTest, TheBootStepTestsStorageAndLeavesNoFileBehind)
{
    // Starts as false, so a true value afterwards can only come from the test that init makes.
    myController->flowValues()->myStorageWritable = false;
    myController->init();
    EXPECT_TRUE(myController->flowValues()->myStorageWritable);
    EXPECT_EQ(listing(), std::set<std::string>());
    EXPECT_TRUE(myController->myVersionText.equalsWide(u"9.0.0"));  // no "device.conf" version
    EXPECT_FALSE(keys().softKeysSwapped());

    // The store refuses: the test says so and still leaves nothing.
    for (CeCall call : {CeCall_CreateFile, CeCall_WriteFile, CeCall_FlushFileBuffers, CeCall_MoveFile}) {
        ceInjectFault(call, 5 /* access denied */, -1);
        myController->init();
        // The faults are removed before the directory is listed, so the check and the next round
        // work on normal file calls.
        ceClearFaults();
        EXPECT_FALSE(myController->flowValues()->myStorageWritable) << "call " << call;
        EXPECT_EQ(listing(), std::set<std::string>()) << "call " << call;
    }
    // A "temp" from an earlier run is gone afterwards either way, and so is what saves of the
    // slots cut short left, while the slots themselves stay.
    plant("temp", Bytes(3, 7));
    plant("save0", Bytes(8, 1));
    for (const char* leftover : {"save0.tmp", "save1.tmp", "save3.tmp"})
        plant(leftover, Bytes(2, 9));
    EXPECT_TRUE(GameController::storageWritable());
    EXPECT_EQ(listing(), std::set<std::string>{"save0"});
}

TEST_F(ControllerTest, AnUnwritableDataDirectoryFailsTheStorageTest)
{
    std::filesystem::remove_all(myDir);
    // A plain file takes the directory's name, so nothing can be created inside it, without
    // relying on access rights.
    std::ofstream(myDir.string()) << "a file where the directory should be";
    EXPECT_FALSE(GameController::storageWritable());
    std::filesystem::remove(myDir);
    // Where a backslash is an ordinary character in file names, a path joined this way would make
    // a file beside the directory, and this check would find it.
    EXPECT_FALSE(std::filesystem::exists(myDir.string() + "\\temp"));
}

TEST_F(ControllerTest, SettingsRoundTripThroughTheMembers)
{
    // Byte 0 is vibration and byte 1 the control mode. Then come three bytes for completed themes
    // and three for mastered ones, each group with theme 2 in the middle: 1, 0, 1 sets themes 0
    // and 1 as completed, and 0, 1, 0 sets theme 2 as mastered.
    plant("save0", {0, 1, 1, 0, 1, 0, 1, 0});
    myController->loadSettings();
    EXPECT_FALSE(myController->soundController()->vibrationOn());
    EXPECT_FALSE(myController->soundController()->isVibrationEnabled());
    EXPECT_EQ(myLevel->myControlMode, 1);
    const GameFlowValues& flow = *myController->flowValues();
    EXPECT_TRUE(flow.myCompletedTheme0);
    EXPECT_FALSE(flow.myCompletedTheme2);
    EXPECT_TRUE(flow.myCompletedTheme1);
    EXPECT_FALSE(flow.myMasteredTheme0);
    EXPECT_TRUE(flow.myMasteredTheme2);
    EXPECT_FALSE(flow.myMasteredTheme1);

    myController->flowValues()->myMasteredTheme1 = true;
    myLevel->myControlMode = 0;
    myController->saveSettings();
    // Against the planted bytes only two differ: byte 1 for the control mode, now 0, and byte 7
    // for mastered theme 1, now 1.
    EXPECT_EQ(contents("save0"), Bytes({0, 0, 1, 0, 1, 0, 1, 1}));
    EXPECT_EQ(listing(), std::set<std::string>({"save0"}));
}

TEST_F(ControllerTest, ProgressFollowsTheChosenSetAndTheHiddenUnlockNeverReachesAFile)
{
    GameFlowValues& flow = *myController->flowValues();
    // The number of levels is taken from this list, so it must be filled before the progress is
    // loaded.
    flow.myLevelDescriptionIds.resize(13);
    // No file exists yet, so the starting values apply: the first three levels are open and the
    // fourth is locked.
    myController->loadProgress(2);
    ASSERT_EQ(flow.myLevelUnlocked.length(), 13);
    EXPECT_EQ(*flow.myLevelUnlocked.at(2), 1);
    EXPECT_EQ(*flow.myLevelUnlocked.at(3), 0);
    *flow.myLevelCompleted.at(0) = 1;
    *flow.myLevelUnlocked.at(3) = 1;
    myController->saveProgress(2);
    // Three blocks of 13 bytes: completed, unlocked, mastered. Level 0 completed is byte 0, and
    // bytes 13 to 16 are the three levels open from the start plus level 3, opened above. Set 2 is
    // kept in "save3".
    Bytes expected(39, 0);
    expected[0] = 1;
    expected[13] = expected[14] = expected[15] = expected[16] = 1;
    EXPECT_EQ(contents("save3"), expected);

    // With every level unlocked this way, saving must leave the file as it was. The mastered mark
    // on level 5 would be byte 31, so its absence shows that the other progress is held back too,
    // not just the unlocks.
    flow.myAllLevelsUnlocked = true;
    *flow.myLevelMastered.at(5) = 1;
    myController->saveProgress(2);
    EXPECT_EQ(contents("save3"), expected);
}

}  // namespace
