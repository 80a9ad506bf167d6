// GameController: the central object of the game, created once by the game root after the
// services and deleted at shutdown.
//
// It owns the members of the game (key and pointer state, game flow, popup box, timer bank,
// level world, data tables, sound controller), keeps the logical screen size (the display's
// size halved) and its centre, holds the drawing record every draw routine of the game
// receives, and is the one place where platform events reach game state: the root's "GameApp"
// listener forwards every event except start and shutdown to onEvent, and calls
// updateScreenSize on start and onShutdown on shutdown. Once per frame the root calls tick and
// then draw.
//
// The game flow arrives with the screens; until then its pointer stays null and every step that
// would call it is skipped. The level world lives in the layer above and comes through
// LevelWorldLink's factory. The game-flow values the members share (pending track, storage flag,
// level flags) are the game flow's once it exists, held in myFlowValues meanwhile.
//
// The sound-loading thread is joined before the members are deleted and on shutdown, so no
// member is freed while it decodes.
#pragma once

#include "core/resources/ValueString.h"
#include "draw2d/Graphics.h"
#include "game/GameFlowValues.h"

#include <cstdint>

class DataTables;
class GameFlow;
class KeyState;
class LevelWorldLink;
class PointerState;
class PopupBox;
class PtrArray;
class SoundController;
class TimerBank;

// The version text when "device.conf" names none.
extern const char16_t* const DefaultVersionText;
// The storage test's file in the data directory and its size.
extern const char16_t* const StorageTestName;
constexpr uint32_t StorageTestSize = 1000;

class GameController {
public:
    GameController();
    virtual ~GameController();
    // False when a member the constructor makes could not be made: the game cannot run so.
    bool isComplete() const;

    // True for every event.
    virtual bool onEvent(uint32_t eventId, int32_t a, int32_t b);
    // Elapsed milliseconds of this frame; true.
    virtual bool tick(int32_t elapsedMs);
    // Draws the frame into myGraphics; true.
    virtual bool draw();

    // Reads the display's render target size and stores the halved size and its centre; with no
    // display surface the stored values stay as they are.
    void updateScreenSize();
    // Waits for the sound-loading thread, so that the root's teardown meets no running decode.
    void onShutdown();
    void pause();
    void resume();
    // The controller's part of the boot step: the storage test, the version text, the soft keys.
    void init();

    void loadSettings();
    void saveSettings();
    // set 0, 1 or 2 (any other selects the second progress file).
    void loadProgress(int32_t set);
    void saveProgress(int32_t set);

    // The storage test on its own: true when 1000 bytes were saved safely; the file is removed.
    static bool storageWritable();

    // What animations need of the game (the root's animation host forwards here): the level
    // world's animation cache, null while there is none, and the unloading of a data-table group.
    PtrArray* animationCache();
    void unloadDataGroup(int32_t group);

    int32_t screenWidth() const { return myScreenWidth; }
    int32_t screenHeight() const { return myScreenHeight; }
    int32_t screenCenterX() const { return myScreenCenterX; }
    int32_t screenCenterY() const { return myScreenCenterY; }

    KeyState* keyState() const { return myKeyState; }
    PointerState* pointerState() const { return myPointerState; }
    GameFlow* gameFlow() const { return myGameFlow; }
    PopupBox* popupBox() const { return myPopupBox; }
    TimerBank* timerBank() const { return myTimerBank; }
    LevelWorldLink* levelWorld() const { return myLevelWorld; }
    DataTables* dataTables() const { return myDataTables; }
    SoundController* soundController() const { return mySoundController; }
    // The game flow's shared values: the game flow itself once it exists, else the stand-in.
    GameFlowValues* flowValues();

    GameController(const GameController&) = delete;
    GameController& operator=(const GameController&) = delete;

    bool myPaused;
    bool myClearOnTick;
    uint32_t myClearColor;
    ValueString myVersionText;
    bool myClearOnDraw;
    bool mySoundPaused;
    Graphics myGraphics;

private:
    void fitLevelToScreen();
    // A shown popup box laid out again for the new screen, by its kind.
    void relayoutPopup();
    static bool popupMovesDown(int32_t state);
    void clearTarget();

    KeyState* myKeyState;
    PointerState* myPointerState;
    GameFlow* myGameFlow;
    PopupBox* myPopupBox;
    TimerBank* myTimerBank;
    LevelWorldLink* myLevelWorld;
    DataTables* myDataTables;
    SoundController* mySoundController;
    GameFlowValues myFlowValues;

public:
    int32_t myScreenWidth;
    int32_t myScreenHeight;
    int32_t myScreenCenterX;
    int32_t myScreenCenterY;
};

// The members of the one controller, null without a controller.
KeyState* keyState();
PointerState* pointerState();
GameFlow* gameFlow();
PopupBox* popupBox();
TimerBank* timerBank();
LevelWorldLink* levelWorld();
DataTables* dataTables();
SoundController* soundController();
GameFlowValues* gameFlowValues();
