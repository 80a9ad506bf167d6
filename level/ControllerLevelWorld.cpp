/*
 * Joins a level world to its host and offers both to the game controller as one object. Most calls
 * read or write a single field of the world, turning its numeric flags into bool and back, or pass
 * straight through to it. Calls that prepare, load, reset or unload first wait for the
 * sound-loading thread through the host, apart from the music stage of loading. preparePlay comes
 * before loading, and loadStep is then called again for as long as it reports Loading.
 */
#include "level/ControllerLevelWorld.h"

#include <new>

// The world is given the address of the host beside it, so the host has to live as long as the
// world does.
ControllerLevelWorld::ControllerLevelWorld(GameController* controller) : myHost(controller), myWorld(&myHost) {}

// The controller joins the sound-loading thread before it deletes its level world.
ControllerLevelWorld::~ControllerLevelWorld() = default;

// Without a controller argument the host falls back on the root's controller. When memory runs out
// the result is null, not an exception.
LevelWorldLink* ControllerLevelWorld::make() { return new (std::nothrow) ControllerLevelWorld(); }

LevelWorldFactory ControllerLevelWorld::install() { return setLevelWorldFactory(&ControllerLevelWorld::make); }

int32_t ControllerLevelWorld::controlMode() const { return myWorld.myControlMode; }
// Only 1 selects mode 1; any other value, such as 2 or -1, is stored as 0.
void ControllerLevelWorld::setControlMode(int32_t mode) { myWorld.myControlMode = mode == 1 ? 1 : 0; }
// This only raises a flag, which stays up until clearPauseRequest; pauseRequested lets the caller
// see it and act.
void ControllerLevelWorld::requestPause() { myWorld.myPauseRequest = 1; }
bool ControllerLevelWorld::introShowing() const { return myWorld.myIntroShowing != 0; }
bool ControllerLevelWorld::tutorialLevel() const { return myWorld.myTutorialLevel != 0; }
int32_t ControllerLevelWorld::viewX() const { return myWorld.myViewX; }
int32_t ControllerLevelWorld::viewY() const { return myWorld.myViewY; }

void ControllerLevelWorld::setView(int32_t x, int32_t y)
{
    myWorld.myViewX = x;
    myWorld.myViewY = y;
}

int32_t ControllerLevelWorld::levelWidth() const { return myWorld.myLevelWidth; }
int32_t ControllerLevelWorld::levelHeight() const { return myWorld.myLevelHeight; }
int32_t ControllerLevelWorld::cursorX() const { return myWorld.myCursorX; }
int32_t ControllerLevelWorld::cursorY() const { return myWorld.myCursorY; }

void ControllerLevelWorld::setCursor(int32_t x, int32_t y)
{
    myWorld.myCursorX = x;
    myWorld.myCursorY = y;
}

bool ControllerLevelWorld::creatureLocked() const { return myWorld.myCreatureLocked != 0; }
PtrArray* ControllerLevelWorld::animationCache() { return myWorld.animationCache(); }
int32_t ControllerLevelWorld::creatureCount() const { return myWorld.myCreatureCount; }
int32_t ControllerLevelWorld::levelIndex() const { return myWorld.myLevelIndex; }

// Both -1 and 300 are stored as 255. A bare cast to uint8_t would turn 256 into 0 and so name the
// first level.
void ControllerLevelWorld::setLevelIndex(int32_t index)
{
    // The level lists hold at most 255 levels; the loader refuses an index outside them.
    myWorld.myLevelIndex = static_cast<uint8_t>(index < 0 || index > 255 ? 255 : index);
}

void ControllerLevelWorld::setTutorialLevel(bool tutorial) { myWorld.myTutorialLevel = tutorial ? 1 : 0; }
bool ControllerLevelWorld::pauseRequested() const { return myWorld.myPauseRequest != 0; }
void ControllerLevelWorld::clearPauseRequest() { myWorld.myPauseRequest = 0; }

void ControllerLevelWorld::preparePlay()
{
    // Preparing and the load stages before the music read the resource manager, which the
    // loading thread must not be using meanwhile.
    myHost.waitForSoundThread();
    myWorld.preparePlay();
    // Puts loading back to its first stage, so the next loadStep starts from the beginning even if
    // an earlier load stopped halfway.
    myWorld.myLoadStage = 0;
}

LevelLoadProgress ControllerLevelWorld::loadStep(int32_t levelIndex)
{
    // The music stage polls the thread it starts; every other stage waits for any thread first.
    if (myWorld.myLoadStage != LoadStage_Music)
        myHost.waitForSoundThread();
    // Any result other than the two named ones is reported as refused.
    switch (myWorld.loadStep(levelIndex)) {
    case LevelLoad_InProgress: return LevelLoadProgress_Loading;
    case LevelLoad_Done: return LevelLoadProgress_Done;
    default: return LevelLoadProgress_Refused;
    }
}

void ControllerLevelWorld::reset()
{
    // Besides joining the thread, the wait clears the host's started flag, so a load after the
    // reset does not find an ended thread left over from before.
    myHost.waitForSoundThread();
    myWorld.reset();
}

void ControllerLevelWorld::unload()
{
    // The join has to come before the release, for the reason given at preparePlay.
    myHost.waitForSoundThread();
    myWorld.unload();
}

void ControllerLevelWorld::enterPlayState(int32_t state) { myWorld.enterPlayState(state); }
int32_t ControllerLevelWorld::tick(int32_t elapsedMs) { return myWorld.tick(elapsedMs); }
void ControllerLevelWorld::draw(Graphics& graphics) { myWorld.draw(graphics); }
void ControllerLevelWorld::setCursorFromPointer(int32_t x, int32_t y) { myWorld.setCursorFromPointer(x, y); }
void ControllerLevelWorld::applySkillAtCursor() { myWorld.applySkillAtCursor(); }

LevelOutcome ControllerLevelWorld::outcome() const
{
    // The struct is filled with the values of this moment, so later ticks do not change what the
    // caller holds.
    LevelOutcome out;
    out.myCreaturesSaved = myWorld.myCreaturesSaved;
    out.mySaveTarget = myWorld.mySaveTarget;
    out.myBonusTarget = myWorld.myBonusTarget;
    out.myCreatureCount = myWorld.myCreatureCount;
    out.myTimeLeft = myWorld.myTimeLeft;
    out.myTheme = myWorld.myTheme;
    return out;
}

bool ControllerLevelWorld::nukeStarted() const { return myWorld.myNuke != 0; }

void ControllerLevelWorld::startNuke()
{
    myWorld.myNuke = 1;
    // The index goes back to 0 with every call, so a second call during a running nuke starts the
    // count over; nukeStarted tells whether one has begun.
    myWorld.myNukeIndex = 0;
}

void ControllerLevelWorld::setIntroShowing(bool showing) { myWorld.myIntroShowing = showing ? 1 : 0; }
int32_t ControllerLevelWorld::releaseCount() const { return myWorld.myReleaseCount; }
bool ControllerLevelWorld::fastForward() const { return myWorld.myFastForward != 0; }
void ControllerLevelWorld::setFastForward(bool on) { myWorld.myFastForward = on ? 1 : 0; }
bool ControllerLevelWorld::panelOpen() const { return myWorld.myPanelOpen != 0; }
void ControllerLevelWorld::setPanelOpen(bool open) { myWorld.myPanelOpen = open ? 1 : 0; }
bool ControllerLevelWorld::tutorialShowing() const { return myWorld.myTutorialShowing != 0; }
void ControllerLevelWorld::showTutorialStepAgain()
{
    // The box shown last is the step before the current one.
    if (myWorld.myTutorialStep > 0 && myWorld.tutorialStepCount() > 0) {
        // With step 3 current, the box shown last was step 2, and the decrement makes
        // showNextTutorialStep show it again. At step 0 there is no earlier box, and the guard
        // keeps the step from going below zero.
        myWorld.myTutorialStep -= 1;
        myWorld.showNextTutorialStep();
    }
}
Font* ControllerLevelWorld::hudFont() const { return myWorld.myHudFont; }
