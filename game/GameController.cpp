/*
 * Owns the parts of the running game and passes the platform's calls on to them. Events go to the
 * key and pointer state or change the pause state and the layout, a tick advances the game flow,
 * and a draw lets the flow paint before the soft keys. The parts share one set of flow values,
 * held by the game flow or, without one, by the controller itself. Settings and progress are
 * copied between those values and the save files. The free functions at the end reach the parts
 * through the current controller and give null when there is none.
 */
#include "game/GameController.h"

#include "core/runtime/EventMessage.h"
#include "core/files/FileSystem.h"
#include "core/base/Memory.h"
#include "core/files/Path.h"
#include "core/files/SaveFile.h"
#include "core/text/String.h"
#include "game/DataTables.h"
#include "game/GameFlow.h"
#include "game/DeviceSettings.h"
#include "game/GameServices.h"
#include "game/KeyState.h"
#include "game/LevelWorldLink.h"
#include "game/PointerState.h"
#include "game/PopupBox.h"
#include "game/SaveFiles.h"
#include "game/SoundController.h"
#include "game/TimerBank.h"
#include "renderer/DisplayDevice.h"
#include "surface/Surface.h"

#include <new>

// Shown as the version when the device settings give none; see init().
const char16_t* const DefaultVersionText = u"9.0.0";
// storageWritable() writes a file of this name in the data directory and then removes it, so
// nothing worth keeping may be stored under it.
const char16_t* const StorageTestName = u"temp";

namespace {

// Null means the controller runs without a level world, which isComplete() accepts.
LevelWorldFactory gLevelWorldFactory = nullptr;

// The cursor is 15 logical pixels square.
constexpr int32_t CursorSize = 15;

}  // namespace

LevelWorldLink::~LevelWorldLink() = default;

// Affects only controllers constructed afterwards, since the constructor alone calls the factory.
// The previous factory is returned so that a caller can put it back.
LevelWorldFactory setLevelWorldFactory(LevelWorldFactory factory)
{
    const LevelWorldFactory previous = gLevelWorldFactory;
    gLevelWorldFactory = factory;
    return previous;
}

GameController::GameController()
    : myPaused(false), myClearOnTick(false), myClearColor(0), myVersionText(), myClearOnDraw(true),
      mySoundPaused(false), myGraphics{0, 0, 0, 0, 0}, myKeyState(nullptr), myPointerState(nullptr),
      myGameFlow(nullptr), myPopupBox(nullptr), myTimerBank(nullptr), myLevelWorld(nullptr), myDataTables(nullptr),
      mySoundController(nullptr), myFlowValues(), myScreenWidth(0), myScreenHeight(0), myScreenCenterX(0),
      myScreenCenterY(0)
{
    // A member that cannot be made stays null; every use checks.
    myKeyState = new (std::nothrow) KeyState();
    myPointerState = new (std::nothrow) PointerState();
    myGameFlow = new (std::nothrow) GameFlow(this);
    myPopupBox = new (std::nothrow) PopupBox();
    myTimerBank = new (std::nothrow) TimerBank();
    myDataTables = new (std::nothrow) DataTables();
    myLevelWorld = gLevelWorldFactory != nullptr ? gLevelWorldFactory() : nullptr;
    // Must come after the game flow is made: flowValues() picks the flow when it exists and the
    // controller's own values otherwise. The sound controller also receives the address of
    // mySoundPaused, the flag that pause() and resume() switch.
    mySoundController = new (std::nothrow) SoundController(flowValues(), &mySoundPaused);
}

// Tells whether the constructor managed to make everything. A missing level world counts as a
// failure only when a factory is set.
bool GameController::isComplete() const
{
    return myKeyState != nullptr && myPointerState != nullptr && myGameFlow != nullptr && myGameFlow->isComplete() &&
           myPopupBox != nullptr && myTimerBank != nullptr && myDataTables != nullptr &&
           (gLevelWorldFactory == nullptr || myLevelWorld != nullptr) && mySoundController != nullptr;
}

GameController::~GameController()
{
    // The loading thread uses the resource manager, which the level world's deletion releases into.
    onShutdown();
    delete myKeyState;
    delete myPointerState;
    myKeyState = nullptr;
    myPointerState = nullptr;
    delete myGameFlow;
    // flowValues() tests this pointer and answers with myFlowValues once it is null.
    myGameFlow = nullptr;
    delete myPopupBox;
    myPopupBox = nullptr;
    delete myTimerBank;
    myTimerBank = nullptr;
    delete myLevelWorld;
    myLevelWorld = nullptr;
    delete myDataTables;
    myDataTables = nullptr;
    delete mySoundController;
    mySoundController = nullptr;
}

// Returns true for every event, including those it does not know.
bool GameController::onEvent(uint32_t eventId, int32_t a, int32_t b)
{
    switch (eventId) {
    case EventId_KeyDown:
    case EventId_KeyUp:
        if (myKeyState != nullptr) {
            // For both key events a is the key; the second argument is true for a press and false
            // for a release.
            myKeyState->onKey(a, eventId == EventId_KeyDown);
        }
        break;
    case EventId_PointerDown:
        if (myPointerState != nullptr) {
            // Packed as y << 16 | x, both unsigned.
            const uint32_t packed = static_cast<uint32_t>(b);
            // With b = 0x00A00050 this gives x = 0x50 = 80 and y = 0xA0 = 160. The unsigned copy
            // matters for the shift: a y of 0x8000 or more would come out negative from a signed
            // one.
            myPointerState->press(static_cast<int32_t>(packed & 0xFFFFu), static_cast<int32_t>(packed >> 16));
        }
        break;
    case EventId_PointerUp:
        if (myPointerState != nullptr) {
            myPointerState->release();
        }
        break;
    case EventId_Pause: pause(); break;
    case EventId_Resume: resume(); break;
    case EventId_ScreenSizeChanged:
        // The size comes first because the level view, the cursor and the popup are all placed
        // from the screen fields it sets.
        updateScreenSize();
        fitLevelToScreen();
        if (myGameFlow != nullptr) {
            myGameFlow->centreTitleLogo();
        }
        relayoutPopup();
        break;
    default: break;
    }
    return true;
}

void GameController::clearTarget()
{
    // The clip is reset before the fill so that one left by earlier drawing does not narrow the
    // cleared area.
    myGraphics.resetClip();
    myGraphics.fill(myClearColor);
}

// While paused the keys and the game flow stand still, but a requested clear is still carried out.
// beginTick() runs before update() so that the flow works with this tick's key state.
bool GameController::tick(int32_t elapsedMs)
{
    if (!myPaused) {
        if (myKeyState != nullptr) {
            myKeyState->beginTick();
        }
        if (myGameFlow != nullptr) {
            myGameFlow->update(elapsedMs);
        }
    }
    if (myClearOnTick) {
        clearTarget();
        myClearOnTick = false;
    }
    return true;
}

// Does not look at myPaused, so the screen can be repainted during a pause. The clear flag starts
// out true, which makes the first draw clear the target.
bool GameController::draw()
{
    if (myClearOnDraw) {
        clearTarget();
        myClearOnDraw = false;
    }
    // The game flow draws the screen and the popup box; the soft keys last.
    if (myGameFlow != nullptr) {
        myGameFlow->draw(myGraphics);
    }
    if (myKeyState != nullptr) {
        const DeviceSettings* root = deviceSettings();
        // Order: landscape left, landscape right, portrait left, portrait right. Without device
        // settings all stay -1, the value for "not configured".
        SoftKeyPositions positions = {-1, -1, -1, -1};
        if (root != nullptr) {
            positions = {root->lskLandscapeX(), root->rskLandscapeX(), root->lskPortraitX(), root->rskPortraitX()};
        }
        myKeyState->drawSoftKeys(&myGraphics, myScreenWidth, myScreenHeight, positions);
    }
    return true;
}

void GameController::updateScreenSize()
{
    DisplayDevice* display = displayService();
    Surface* screen = display != nullptr ? display->displaySurface() : nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    // Without a usable surface the previous size stays in force.
    if (screen == nullptr || !screen->size(&width, &height)) {
        return;
    }
    // A logical pixel is two surface pixels each way: a surface of 640 by 480 gives 320 by 240
    // with the centre at 160, 120. An odd size rounds down.
    myScreenWidth = static_cast<int32_t>(width >> 1);
    myScreenHeight = static_cast<int32_t>(height >> 1);
    myScreenCenterX = myScreenWidth >> 1;
    myScreenCenterY = myScreenHeight >> 1;
}

// Pulls the view back inside the level after the screen size changed, then the cursor inside the
// screen. Before the first play state there is nothing to fit.
void GameController::fitLevelToScreen()
{
    if (myLevelWorld == nullptr || flowValues()->myState < GameFlowState_FirstPlayState) {
        return;
    }
    int32_t viewX = myLevelWorld->viewX();
    int32_t viewY = myLevelWorld->viewY();
    const int32_t levelWidth = myLevelWorld->levelWidth();
    const int32_t levelHeight = myLevelWorld->levelHeight();
    if (viewX + myScreenWidth > levelWidth) {
        // For a level 400 wide on a screen 320 wide, a view at 120 would end at 440, so it moves
        // back to 80. A level narrower than the screen gets 0 instead of a negative view.
        viewX = levelWidth - myScreenWidth > 0 ? levelWidth - myScreenWidth : 0;
    }
    if (viewY + myScreenHeight > levelHeight) {
        viewY = levelHeight - myScreenHeight > 0 ? levelHeight - myScreenHeight : 0;
    }
    myLevelWorld->setView(viewX, viewY);
    // A locked creature leaves the cursor where it is; the view has already been fitted.
    if (myLevelWorld->creatureLocked()) {
        return;
    }
    int32_t cursorX = myLevelWorld->cursorX();
    int32_t cursorY = myLevelWorld->cursorY();
    // First the lower bound, then the upper one: on a screen narrower than the cursor it ends negative.
    if (cursorX < 0) {
        cursorX = 0;
    }
    if (cursorX > myScreenWidth - CursorSize) {
        // On a screen 320 wide the cursor's left edge goes no further than 305, which keeps its 15
        // pixels visible.
        cursorX = myScreenWidth - CursorSize;
    }
    if (cursorY < 0) {
        cursorY = 0;
    }
    if (cursorY > myScreenHeight - CursorSize) {
        cursorY = myScreenHeight - CursorSize;
    }
    myLevelWorld->setCursor(cursorX, cursorY);
}

// The states, by number, in which a menu box sits 55 logical pixels lower than its usual place.
bool GameController::popupMovesDown(int32_t state)
{
    return state == 21 || state == 22 || state == 24 || state == 33 || state == 41 || state == 42;
}

// Places the shown popup again for the current screen fields, by a rule for its kind. A hidden
// popup is left alone.
void GameController::relayoutPopup()
{
    if (myPopupBox == nullptr || !myPopupBox->myShown) {
        return;
    }
    const int32_t state = flowValues()->myState;
    switch (myPopupBox->myKind) {
    case PopupKind_Menu:
        if (myGameFlow == nullptr) {
            break;
        }
        // The list is built again from the specification the flow keeps, before the box is laid
        // out around it.
        myGameFlow->listAction(0, ListAction_Build, myGameFlow->myMenuSpec, myGameFlow->myMenuList);
        if (state == GameFlowState_LevelList) {
            myPopupBox->setLayout(myScreenCenterX, myScreenCenterY + 55, 0, myScreenCenterY - 60, 0x70);
        } else {
            myGameFlow->layoutList(0, myScreenCenterX, myScreenCenterY, 0, 0, 0xF0);
        }
        if (popupMovesDown(state)) {
            // A relative shift, so it follows the call that places the box.
            myPopupBox->moveDown(55);
        }
        break;
    case PopupKind_Message:
        // Only the intro message of a level that is not a tutorial is computed afresh from the
        // screen size.
        if (state == GameFlowState_FirstPlayState && myLevelWorld != nullptr && myLevelWorld->introShowing() &&
            !myLevelWorld->tutorialLevel()) {
            myPopupBox->setLayout(myScreenCenterX, myScreenCenterY + 55, myScreenWidth - 50, myScreenCenterY, 0xB0);
        } else {
            // A message shown in one orientation with a layout for the other follows every turn.
            myPopupBox->swapResizeLayout();
        }
        break;
    case PopupKind_Image: myPopupBox->setLayout(myScreenCenterX, myScreenCenterY, 0, 0, 0xF0); break;
    default: break;
    }
}

// The destructor calls this too, before it deletes anything, so the wait can be requested more
// than once.
void GameController::onShutdown()
{
    if (mySoundController != nullptr) {
        mySoundController->waitForLoader();
    }
}

// The first call stops the game and the sound; a repeated call while paused only requests another
// clear.
void GameController::pause()
{
    if (!myPaused) {
        myPaused = true;
        mySoundPaused = true;
        // The level world is asked to pause only from the first play state on, the same limit
        // fitLevelToScreen() uses.
        if (myLevelWorld != nullptr && flowValues()->myState >= GameFlowState_FirstPlayState) {
            myLevelWorld->requestPause();
        }
        if (myKeyState != nullptr) {
            // Lets go of every held key, so that one whose release goes unnoticed during the pause
            // is not still down afterwards.
            myKeyState->release(KeyBit_All);
        }
        myClearOnDraw = true;
        if (myPopupBox != nullptr) {
            myPopupBox->myDrawEnabled = true;
        }
        // Music is stopped only when no track is pending, which -1 stands for.
        if (flowValues()->myPendingTrack == -1 && mySoundController != nullptr) {
            mySoundController->stopMusic();
        }
    }
    // Outside the test for an earlier pause, and carried out by the next tick even though the game
    // is paused.
    myClearOnTick = true;
}

// Lets ticks update the game again and clears the sound flag. It restarts neither the music nor
// the level itself, and the popup may draw again even if the game was not paused.
void GameController::resume()
{
    if (myPopupBox != nullptr) {
        myPopupBox->myDrawEnabled = true;
    }
    if (myPaused) {
        myPaused = false;
        mySoundPaused = false;
    }
}

// Tests the storage by really saving a block of zeros. The answer is false when the save fails or
// the buffer cannot be allocated; the cleanup below runs in either case.
bool GameController::storageWritable()
{
    uint8_t* buffer = static_cast<uint8_t*>(memAlloc(StorageTestSize));
    bool written = false;
    if (buffer != nullptr) {
        memSet(buffer, 0, StorageTestSize);
        written = saveDataFileSafely(StorageTestName, buffer, StorageTestSize);
        memFree(buffer);
    }
    FileSystem* files = fileSystemService();
    if (files != nullptr) {
        String path;
        makeDataDirPath(path, StorageTestName, files);
        files->remove(path.chars());
    }
    // What saves cut short by an earlier run left beside the slots goes too: a slot's next save
    // would remove it, but a slot may not be saved again for a long time.
    for (int32_t slot = 0; slot < SaveSlotCount; ++slot)
        removeSaveSlotLeftover(slot, files);
    return written;
}

void GameController::init()
{
    flowValues()->myStorageWritable = storageWritable();
    const DeviceSettings* root = deviceSettings();
    const char16_t* version = root != nullptr ? root->versionNumber() : nullptr;
    // A missing settings object and a missing version text both lead to the default.
    myVersionText = ValueString(version != nullptr ? version : DefaultVersionText);
    if (mySoundController != nullptr) {
        mySoundController->setVibrationDisabled(root != nullptr && root->vibrationDisabled());
    }
    if (myKeyState != nullptr) {
        myKeyState->setSoftKeysSwapped(false);
    }
}

// When the file cannot be loaded, everything keeps its present value.
void GameController::loadSettings()
{
    GameSettings settings;
    if (!loadSettingsFile(settings)) {
        return;
    }
    if (mySoundController != nullptr) {
        mySoundController->setVibrationOn(settings.myVibrationOn);
        // The single saved vibration choice sets both switches. The device's own ban on vibration
        // is separate and is set in init().
        mySoundController->setVibrationEnabled(settings.myVibrationOn);
    }
    if (myLevelWorld != nullptr) {
        myLevelWorld->setControlMode(settings.myControlMode);
    }
    flowValues()->myCompletedTheme0 = settings.myCompletedTheme0;
    flowValues()->myCompletedTheme2 = settings.myCompletedTheme2;
    flowValues()->myCompletedTheme1 = settings.myCompletedTheme1;
    flowValues()->myMasteredTheme0 = settings.myMasteredTheme0;
    flowValues()->myMasteredTheme2 = settings.myMasteredTheme2;
    flowValues()->myMasteredTheme1 = settings.myMasteredTheme1;
}

// The counterpart of loadSettings(). Without a sound controller or level world, vibration on and
// control mode 0 are written in their place.
void GameController::saveSettings()
{
    GameSettings settings;
    settings.myVibrationOn = mySoundController != nullptr ? mySoundController->vibrationOn() : true;
    settings.myControlMode = myLevelWorld != nullptr ? myLevelWorld->controlMode() : 0;
    settings.myCompletedTheme0 = flowValues()->myCompletedTheme0;
    settings.myCompletedTheme2 = flowValues()->myCompletedTheme2;
    settings.myCompletedTheme1 = flowValues()->myCompletedTheme1;
    settings.myMasteredTheme0 = flowValues()->myMasteredTheme0;
    settings.myMasteredTheme2 = flowValues()->myMasteredTheme2;
    settings.myMasteredTheme1 = flowValues()->myMasteredTheme1;
    saveSettingsFile(settings);
}

void GameController::loadProgress(int32_t set)
{
    LevelProgress progress;
    // The number of description ids tells how many levels the set has, so the set's ids must be in
    // the flow values before this call.
    loadProgressFile(set, flowValues()->myLevelDescriptionIds.length(), progress);
    flowValues()->myLevelCompleted.assign(progress.myLevelCompleted);
    flowValues()->myLevelUnlocked.assign(progress.myLevelUnlocked);
    flowValues()->myLevelMastered.assign(progress.myLevelMastered);
}

// Writes the three lists that loadProgress() fills. While every level is unlocked the whole save
// is skipped, so levels completed in that time are not recorded either.
void GameController::saveProgress(int32_t set)
{
    // The hidden unlock of every level must never reach the save files.
    if (flowValues()->myAllLevelsUnlocked) {
        return;
    }
    saveProgressFile(set, flowValues()->myLevelCompleted, flowValues()->myLevelUnlocked, flowValues()->myLevelMastered);
}

// Never null, so callers use the result unchecked. The fallback values are separate storage;
// nothing copies them to or from the flow's.
GameFlowValues* GameController::flowValues()
{
    if (myGameFlow != nullptr) {
        return myGameFlow;
    }
    return &myFlowValues;
}

PtrArray* GameController::animationCache()
{
    return myLevelWorld != nullptr ? myLevelWorld->animationCache() : nullptr;
}

void GameController::unloadDataGroup(int32_t group)
{
    if (myDataTables != nullptr) {
        myDataTables->unloadGroup(group);
    }
}

// This and the accessors below look the controller up on each call. Null means either that there
// is no controller or that it lacks the part, so callers need just one check.
KeyState* keyState()
{
    GameController* controller = gameController();
    return controller != nullptr ? controller->keyState() : nullptr;
}

PointerState* pointerState()
{
    GameController* controller = gameController();
    return controller != nullptr ? controller->pointerState() : nullptr;
}

GameFlow* gameFlow()
{
    GameController* controller = gameController();
    return controller != nullptr ? controller->gameFlow() : nullptr;
}

PopupBox* popupBox()
{
    GameController* controller = gameController();
    return controller != nullptr ? controller->popupBox() : nullptr;
}

TimerBank* timerBank()
{
    GameController* controller = gameController();
    return controller != nullptr ? controller->timerBank() : nullptr;
}

LevelWorldLink* levelWorld()
{
    GameController* controller = gameController();
    return controller != nullptr ? controller->levelWorld() : nullptr;
}

DataTables* dataTables()
{
    GameController* controller = gameController();
    return controller != nullptr ? controller->dataTables() : nullptr;
}

SoundController* soundController()
{
    GameController* controller = gameController();
    return controller != nullptr ? controller->soundController() : nullptr;
}

// Null only without a controller, since flowValues() has its own fallback.
GameFlowValues* gameFlowValues()
{
    GameController* controller = gameController();
    return controller != nullptr ? controller->flowValues() : nullptr;
}

void loadDataTableGroup(int32_t groupId)
{
    // One test covers both a missing controller and tables that could not be made.
    if (DataTables* tables = dataTables()) {
        tables->loadGroup(groupId);
    }
}
