// Fixtures of the game-flow suite: a real controller (with its game flow, popup box, key and
// pointer state, timers, tables and sound controller) over a test root whose service map holds
// a file system in memory, a sound service that records what it plays, and a resource manager
// on a written archive with a text for every id the flow names; a platform that counts quit
// requests; a popup host that reads this controller; and a small level world that plays a
// scripted level.
#pragma once

#include "core/runtime/EventMessage.h"
#include "core/seams/KeyCodes.h"
#include "core/seams/PlatformServices.h"
#include "core/seams/PowerNotifications.h"
#include "core/math/Random.h"
#include "core/resources/ResourceArchive.h"
#include "core/resources/ResourceManager.h"
#include "core/resources/ResourceTypes.h"
#include "core/seams/SoundService.h"
#include "draw2d/FontService.h"
#include "game/DataTables.h"
#include "game/GameController.h"
#include "game/GameFlow.h"
#include "game/GameServices.h"
#include "game/KeyState.h"
#include "game/LevelWorldLink.h"
#include "game/PointerState.h"
#include "game/SoundController.h"
#include "game/TimerBank.h"
#include "tools/writer/ArchiveWriter.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/TestRoot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

// Every text the flow names, as "T" and the low 16 bits in hex.
inline std::vector<uint16_t> flowTextKeys()
{
    return {0x128, 0x1F2, 0x12E, 0x272, 0x1A3, 0x21B, 0x2E7, 0x2FA, 0x245, 0x1DB, 0x25B, 0x31F, 0x135, 0x354,
            0x29C, 0x33E, 0x233, 0x240, 0x1F6, 0x380, 0x321, 0x29D, 0x2B4, 0x2A3, 0x2C0, 0x33C, 0x307, 0x22B,
            0x387, 0x289, 0x2F9, 0x231, 0x1F4, 0x201, 0x17D, 0x375, 0x259, 0x2D3, 0x304, 0x1CE, 0x11E, 0x17A,
            0x2F2, 0x21D, 0x151, 0x2AF, 0x273, 0x334, 0x34C, 0x325, 0x2B8, 0x30D, 0x1E8, 0x1AE, 0x209, 0x168,
            0x1C7, 0x1BF, 0x378, 0x146, 0x336, 0x237, 0x1D7, 0x191, 0x2BD, 0x119, 0x2FB};
}

inline std::u16string flowText(uint16_t key)
{
    // Upper case: the engine upper-cases every localised text.
    static const char16_t digits[] = u"0123456789ABCDEF";
    std::u16string text = u"T";
    for (int shift = 8; shift >= 0; shift -= 4)
        text += digits[(key >> shift) & 0xF];
    return text;
}

inline std::u16string flowText(int32_t textId) { return flowText(static_cast<uint16_t>(textId & 0xFFFF)); }

// The archive's language pack and directory with every flow text; the about text carries the
// placeholders of its first two arguments.
inline void addFlowTexts(ArchiveWriter& writer)
{
    PackWriter english;
    for (uint16_t key : flowTextKeys()) {
        if (key == 0x34C)
            english.addText(key, u"about %0S %1S.", false);
        else
            english.addText(key, flowText(key), false);
    }
    DirectoryWriter directory;
    directory.language(0x0A000030u, u"English").pack(0x0A000030u);
    writer.addDirectory(directory).addPack(0x30, english);
}

class CountingPlatform : public PlatformServices {
public:
    CountingPlatform()
    {
        mySoundAllowed = true;
        myVibrationAllowed = true;
        myPrevious = platformServices();
        setPlatformServices(this);
    }
    ~CountingPlatform() override { setPlatformServices(myPrevious); }
    void quit(int32_t) override { ++myQuits; }
    void allowSound(bool on) { mySoundAllowed = on; }

    int32_t myQuits = 0;
    PlatformServices* myPrevious;
};

// Voice 0 plays what was last started until stop; the test ends a track with finish().
class RecordingSound : public SoundService {
public:
    void setSoundEnabled(bool on) override { mySound = on; }
    void setVibrationEnabled(bool on) override { myVibration = on; }
    void setVolume(uint8_t) override {}
    bool isSoundEnabled() const override { return mySound; }
    bool isVibrationEnabled() const override { return myVibration; }
    uint8_t volume() const override { return 10; }
    bool isPlaying(uint32_t) const override { return myPlaying; }
    bool isVibrating(uint32_t) const override { return false; }
    uint32_t play(const DataBlob*, uint32_t, uint8_t) override
    {
        ++myPlays;
        myPlaying = true;
        return 0;
    }
    void stop(uint32_t) override { myPlaying = false; }
    uint32_t vibrate(uint32_t, uint8_t) override { return 0; }
    void stopVibration(uint32_t) override {}
    void pause() override {}
    void resume() override {}
    void update(int32_t) override {}
    void finish() { myPlaying = false; }

    bool mySound = false;
    bool myVibration = false;
    bool myPlaying = false;
    int32_t myPlays = 0;
};

// A level that loads in a given number of steps and then runs; its tick answers what the test
// scripts (0 stays, the pause menu while a pause is requested). It records what the flow asks of it.
class TestLevelWorld : public LevelWorldLink {
public:
    TestLevelWorld() { theLast = this; }
    ~TestLevelWorld() override
    {
        if (theLast == this)
            theLast = nullptr;
    }
    static LevelWorldLink* make() { return new TestLevelWorld(); }
    static TestLevelWorld* theLast;

    int32_t controlMode() const override { return myControlMode; }
    void setControlMode(int32_t mode) override { myControlMode = mode; }
    void requestPause() override { myPauseRequest = true; }
    bool introShowing() const override { return myIntroShowing; }
    bool tutorialLevel() const override { return myTutorial; }
    int32_t viewX() const override { return 0; }
    int32_t viewY() const override { return 0; }
    void setView(int32_t, int32_t) override {}
    int32_t levelWidth() const override { return 0; }
    int32_t levelHeight() const override { return 0; }
    int32_t cursorX() const override { return 0; }
    int32_t cursorY() const override { return 0; }
    void setCursor(int32_t, int32_t) override {}
    bool creatureLocked() const override { return false; }
    PtrArray* animationCache() override { return nullptr; }

    int32_t creatureCount() const override { return myLoaded ? myOutcome.myCreatureCount : 0; }
    int32_t levelIndex() const override { return myLevelIndex; }
    void setLevelIndex(int32_t index) override { myLevelIndex = index; }
    void setTutorialLevel(bool tutorial) override { myTutorial = tutorial; }
    bool pauseRequested() const override { return myPauseRequest; }
    void clearPauseRequest() override { myPauseRequest = false; }
    void preparePlay() override
    {
        myLog += "prepare,";
        myStepsDone = 0;
    }
    LevelLoadProgress loadStep(int32_t index) override
    {
        myLog += "load" + std::to_string(index) + ",";
        if (myRefuse) {
            myLoaded = false;
            return LevelLoadProgress_Refused;
        }
        myLoaded = true;
        return ++myStepsDone >= myLoadSteps ? LevelLoadProgress_Done : LevelLoadProgress_Loading;
    }
    void reset() override
    {
        myLog += "reset,";
        myLoaded = false;
    }
    void unload() override
    {
        myLog += "unload,";
        myLoaded = false;
    }
    // The play states enter each other through the flow, as the level does: 100 goes to 101
    // and 101 to 102.
    void enterPlayState(int32_t state) override
    {
        myLog += "enter" + std::to_string(state) + ",";
        GameController* controller = myController != nullptr ? myController : gameController();
        if (controller == nullptr || controller->gameFlow() == nullptr)
            return;
        if (state == 100)
            controller->gameFlow()->setState(101);
        else if (state == 101)
            controller->gameFlow()->setState(102);
    }
    // A scripted answer first; else a pause request leads to the pause menu, as the level does.
    int32_t tick(int32_t) override
    {
        ++myTicks;
        if (myTickAnswers.empty())
            return myPauseRequest ? 33 : 0;
        const int32_t next = myTickAnswers.front();
        myTickAnswers.pop_front();
        return next;
    }
    void setCursorFromPointer(int32_t x, int32_t y) override
    {
        myLog += "cursor" + std::to_string(x) + ":" + std::to_string(y) + ",";
    }
    void applySkillAtCursor() override { myLog += "skill,"; }
    LevelOutcome outcome() const override { return myOutcome; }
    bool nukeStarted() const override { return myNuke; }
    void startNuke() override { myNuke = true; }
    void setIntroShowing(bool showing) override { myIntroShowing = showing; }
    int32_t releaseCount() const override { return myReleaseCount; }
    bool fastForward() const override { return myFastForward; }
    void setFastForward(bool on) override { myFastForward = on; }
    bool panelOpen() const override { return myPanelOpen; }
    void setPanelOpen(bool open) override { myPanelOpen = open; }
    bool tutorialShowing() const override { return myTutorialShowing; }
    void showTutorialStepAgain() override { myLog += "tutorialstep,"; }
    Font* hudFont() const override { return myHudFont; }

    GameController* myController = nullptr;
    std::string myLog;
    int32_t myControlMode = 0;
    bool myPauseRequest = false;
    bool myIntroShowing = false;
    bool myTutorial = false;
    bool myTutorialShowing = false;
    bool myLoaded = false;
    bool myRefuse = false;
    int32_t myLevelIndex = 0;
    int32_t myLoadSteps = 3;
    int32_t myStepsDone = 0;
    int32_t myTicks = 0;
    std::deque<int32_t> myTickAnswers;
    LevelOutcome myOutcome;
    bool myNuke = false;
    int32_t myReleaseCount = 0;
    bool myFastForward = false;
    bool myPanelOpen = false;
    Font* myHudFont = nullptr;
};

inline TestLevelWorld* TestLevelWorld::theLast = nullptr;

// The popup box's view of the controller under test.
class ControllerPopupHost : public PopupHost {
public:
    explicit ControllerPopupHost(GameController* controller) : myController(controller) {}
    int32_t screenWidth() const override { return myController->myScreenWidth; }
    int32_t screenHeight() const override { return myController->myScreenHeight; }
    int32_t screenCenterX() const override { return myController->myScreenCenterX; }
    int32_t flowState() const override { return myController->gameFlow()->myState; }
    bool headerDrawn() const override { return myController->gameFlow()->myHeaderDrawn; }
    bool wasPressed(uint32_t bits) const override { return myController->keyState()->wasPressed(bits); }
    bool isTimerActive(int32_t timer) const override { return myController->timerBank()->isActive(timer); }
    void startTimer(int32_t timer, int32_t ms) override { myController->timerBank()->start(timer, ms); }
    bool tickTimer(int32_t timer, int32_t ms) override { return myController->timerBank()->tick(timer, ms); }
    void confirmTap() override { myController->gameFlow()->myConfirm = true; }
    const PopupImages* images() const override
    {
        myImages = myController->gameFlow()->popupImages();
        return &myImages;
    }
    void loadFrameImages() override { myController->gameFlow()->loadFrameImages(); }
    PopupLevelState levelState(int32_t level) const override
    {
        PopupLevelState state;
        const GameFlow* flow = myController->gameFlow();
        if (level < 0 || level >= flow->myLevelUnlocked.length())
            return state;
        state.myKnown = true;
        state.myUnlocked = *flow->myLevelUnlocked.at(level) != 0;
        return state;
    }
    bool tutorialLevel() const override { return false; }

private:
    GameController* myController;
    mutable PopupImages myImages;
};

// Power notifications the test queues.
struct PowerQueue {
    std::deque<uint32_t> myFlags;
    PowerQueue() { setPowerNotificationReader(read, this); }
    ~PowerQueue() { setPowerNotificationReader(nullptr, nullptr); }
    static bool read(uint32_t* flags, void* user)
    {
        auto* queue = static_cast<PowerQueue*>(user);
        if (queue->myFlags.empty())
            return false;
        *flags = queue->myFlags.front();
        queue->myFlags.pop_front();
        return true;
    }
};

class FlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerResourceTypes();
        myFiles = new MemoryFileSystem();  // registered in the root's service map, which deletes it
        mySound = new RecordingSound();
        ArchiveWriter writer;
        addFlowTexts(writer);
        extraArchive(writer);
        myFiles->put(u"test.big", writer.build());
        ASSERT_TRUE(myArchive.open(u"test.big", myFiles));
        myManager = new ResourceManager();
        myRoot.setResourceManager(myManager);
        ASSERT_TRUE(myManager->open(&myArchive, 500, 33, true));
        ASSERT_TRUE(myManager->selectLanguage(0));

        myPreviousFactory = setLevelWorldFactory(TestLevelWorld::make);
        myController.reset(new GameController());
        myLevel = TestLevelWorld::theLast;
        ASSERT_NE(myLevel, nullptr);
        myLevel->myController = myController.get();
        myController->myScreenWidth = 240;
        myController->myScreenHeight = 320;
        myController->myScreenCenterX = 120;
        myController->myScreenCenterY = 160;
        ASSERT_NE(flow(), nullptr);
        ASSERT_NE(popup(), nullptr);
        myHost.reset(new ControllerPopupHost(myController.get()));
        popup()->setHost(myHost.get());
        myController->soundController()->setSoundEnabled(true);
    }
    void TearDown() override
    {
        myController.reset();
        myHost.reset();
        setLevelWorldFactory(myPreviousFactory);
        delete findFontService();
        if (myManager != nullptr) {
            myManager->close();
            myRoot.setResourceManager(nullptr);
            delete myManager;
        }
        unregisterResourceTypes();
    }
    // More entries for a test's archive.
    virtual void extraArchive(ArchiveWriter&) {}

    GameFlow* flow() { return myController->gameFlow(); }
    PopupBox* popup() { return myController->popupBox(); }
    KeyState* keys() { return myController->keyState(); }

    // The menu reached as the player would, past the boot.
    void enterMenu(int32_t state)
    {
        flow()->myMenuEntered = true;
        flow()->setState(state);
    }
    // One tick with the key codes pressed (and released) just before it.
    void tick(std::initializer_list<int32_t> keyCodes = {}, int32_t ms = 20)
    {
        for (int32_t code : keyCodes) {
            myController->onEvent(EventId_KeyDown, code, 0);
            myController->onEvent(EventId_KeyUp, code, 0);
        }
        myController->tick(ms);
    }
    void tap(int32_t logicalX, int32_t logicalY)
    {
        myController->pointerState()->press(logicalX * 2, logicalY * 2);
        myController->tick(20);
        myController->pointerState()->release();
    }
    // Moves the menu selection to the item (by pressing down) and confirms it. The menu list
    // takes the popup box's selection at the tick after a key moved it.
    void choose(int32_t item)
    {
        tick();
        for (int32_t i = 0; i < 40 && selectedItemId() != item; ++i) {
            tick({KeyCode_Down});
            tick();
        }
        ASSERT_EQ(selectedItemId(), item);
        tick({KeyCode_Select});
    }
    int32_t selectedItemId()
    {
        const MenuList& menu = flow()->myMenuList;
        if (menu.myParameters.length() < 4)
            return 0;
        const int32_t selection = *menu.myParameters.at(3);
        return selection >= 0 && selection < menu.myItems.length() ? *menu.myItems.at(selection) : 0;
    }
    std::u16string question()
    {
        const ValueString& q = *flow()->myCustomTexts.at(0);
        return q.chars() != nullptr ? std::u16string(q.chars(), static_cast<size_t>(q.length())) : std::u16string();
    }
    std::vector<int32_t> backStack()
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < flow()->myBackDepth; ++i)
            out.push_back(*flow()->myBackStack.at(i));
        return out;
    }

    TestRoot myRoot;
    MemoryFileSystem* myFiles = nullptr;
    RecordingSound* mySound = nullptr;
    ResourceArchive myArchive;
    ResourceManager* myManager = nullptr;
    CountingPlatform myPlatform;
    LevelWorldFactory myPreviousFactory = nullptr;
    std::unique_ptr<GameController> myController;
    TestLevelWorld* myLevel = nullptr;
    std::unique_ptr<ControllerPopupHost> myHost;
};
