/*
 * Answers the popup box's questions by looking up the controller, game flow, key state, timer bank
 * or level world afresh on each call and reading a value from it. No pointer to those objects is
 * kept, so they may come and go between calls; a missing one gives a neutral answer such as 0,
 * false or null. Commands such as starting a timer or confirming a tap are passed on the same way
 * and dropped when their receiver is missing.
 */
#include "game/GamePopupHost.h"

#include "game/GameController.h"
#include "game/GameFlow.h"
#include "game/GameServices.h"
#include "game/KeyState.h"
#include "game/LevelWorldLink.h"
#include "game/TimerBank.h"

namespace {

// The game flow's values, or the controller's own while there is no game flow.
const GameFlowValues* flowValues()
{
    GameController* controller = gameController();
    if (controller == nullptr)
        return nullptr;
    if (GameFlow* flow = controller->gameFlow())
        return flow;
    return controller->flowValues();
}

// Checks only the upper bound, so callers must have excluded a negative index. An array too short
// for the index reads as a cleared flag.
bool flagAt(const ByteArray& flags, int32_t index) { return index < flags.length() && *flags.at(index) != 0; }

GamePopupHost theHost;

}  // namespace

PopupHost* gamePopupHost() { return &theHost; }

int32_t GamePopupHost::screenWidth() const
{
    GameController* controller = gameController();
    return controller != nullptr ? controller->myScreenWidth : 0;
}

int32_t GamePopupHost::screenHeight() const
{
    GameController* controller = gameController();
    return controller != nullptr ? controller->myScreenHeight : 0;
}

int32_t GamePopupHost::screenCenterX() const
{
    GameController* controller = gameController();
    return controller != nullptr ? controller->myScreenCenterX : 0;
}

int32_t GamePopupHost::flowState() const
{
    const GameFlowValues* values = flowValues();
    return values != nullptr ? values->myState : 0;
}

bool GamePopupHost::headerDrawn() const
{
    GameFlow* flow = gameFlow();
    return flow != nullptr && flow->myHeaderDrawn;
}

bool GamePopupHost::wasPressed(uint32_t keyBits) const
{
    KeyState* keys = keyState();
    return keys != nullptr && keys->wasPressed(keyBits);
}

bool GamePopupHost::isTimerActive(int32_t timer) const
{
    TimerBank* timers = timerBank();
    return timers != nullptr && timers->isActive(timer);
}

void GamePopupHost::startTimer(int32_t timer, int32_t milliseconds)
{
    if (TimerBank* timers = timerBank())
        timers->start(timer, milliseconds);
}

bool GamePopupHost::tickTimer(int32_t timer, int32_t milliseconds)
{
    TimerBank* timers = timerBank();
    return timers != nullptr && timers->tick(timer, milliseconds);
}

void GamePopupHost::confirmTap()
{
    if (GameFlow* flow = gameFlow())
        flow->myConfirm = true;
}

const PopupImages* GamePopupHost::images() const
{
    GameFlow* flow = gameFlow();
    if (flow == nullptr)
        return nullptr;
    // Assigned into the member so that the returned pointer outlives this call; the next call
    // overwrites what it points to.
    myImages = flow->popupImages();
    return &myImages;
}

void GamePopupHost::loadFrameImages()
{
    if (GameFlow* flow = gameFlow())
        flow->loadFrameImages();
}

PopupLevelState GamePopupHost::levelState(int32_t level) const
{
    PopupLevelState state;
    const GameFlowValues* values = flowValues();
    // The unlocked array's length decides which levels are known: with 15 entries, levels 0 to 14
    // are looked up, while 15 returns the default-constructed state. The other two arrays may be
    // shorter.
    if (values == nullptr || level < 0 || level >= values->myLevelUnlocked.length())
        return state;
    state.myKnown = true;
    state.myUnlocked = flagAt(values->myLevelUnlocked, level);
    state.myCompleted = flagAt(values->myLevelCompleted, level);
    state.myMastered = flagAt(values->myLevelMastered, level);
    return state;
}

bool GamePopupHost::tutorialLevel() const
{
    LevelWorldLink* world = levelWorld();
    return world != nullptr && world->tutorialLevel();
}
