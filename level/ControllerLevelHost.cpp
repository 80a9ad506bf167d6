/*
 * Answers the level world's requests by passing them on to the sound, key, pointer, popup, table
 * and flow objects that the game controller hands out. A method that needs one of them fetches the
 * controller again, tests both pointers for null and keeps neither after the call; the tutorial
 * text and the soft key positions come from the game root instead. The one piece of state that
 * changes between calls is myThreadStarted: startSoundThread sets it, soundThreadState reads it,
 * and closeSoundThread or waitForSoundThread clears it.
 */
#include "level/ControllerLevelHost.h"

#include "core/math/Random.h"
#include "game/DataTables.h"
#include "game/GameController.h"
#include "game/GameFlow.h"
#include "game/GameRoot.h"
#include "game/GameServices.h"
#include "game/KeyState.h"
#include "game/PointerState.h"
#include "game/PopupBox.h"
#include "game/SoundController.h"

GameController* ControllerLevelHost::controller() const
{
    // The root is asked at each call instead of once, so a host made without a controller begins
    // to work as soon as the root has one.
    return myController != nullptr ? myController : gameController();
}

int32_t ControllerLevelHost::screenWidth()
{
    GameController* c = controller();
    return c != nullptr ? c->screenWidth() : 0;
}

int32_t ControllerLevelHost::screenHeight()
{
    GameController* c = controller();
    return c != nullptr ? c->screenHeight() : 0;
}

bool ControllerLevelHost::levelResourceIds(int32_t levelIndex, int32_t* descriptionId, int32_t* objectId,
                                           int32_t* maskId)
{
    GameController* c = controller();
    GameFlow* flow = c != nullptr ? c->gameFlow() : nullptr;
    // The three lists are checked separately because their lengths may differ: with lengths 20, 20
    // and 19, index 19 is refused. On false the three outputs are left untouched.
    if (flow == nullptr || levelIndex < 0 || levelIndex >= flow->myLevelDescriptionIds.length() ||
        levelIndex >= flow->myLevelObjectIds.length() || levelIndex >= flow->myLevelMaskIds.length())
        return false;
    *descriptionId = *flow->myLevelDescriptionIds.at(levelIndex);
    *objectId = *flow->myLevelObjectIds.at(levelIndex);
    *maskId = *flow->myLevelMaskIds.at(levelIndex);
    return true;
}

bool ControllerLevelHost::copyDataGroupRow(int32_t group, IntArray* out)
{
    GameController* c = controller();
    DataTables* tables = c != nullptr ? c->dataTables() : nullptr;
    // A negative list number means that the group and row have no list, so nothing is loaded for
    // them.
    const int32_t list = DataTables::listOfRow(group, 0);
    if (tables == nullptr || list < 0)
        return false;
    tables->loadGroup(group);
    // The list has to be taken over between loadGroup and unloadGroup, while the group is loaded.
    out->assign(tables->list(list));
    tables->unloadGroup(group);
    // An empty row counts as a failure here, whereas copyDataGroupRowAt answers true for one.
    return out->length() > 0;
}

bool ControllerLevelHost::copyDataGroupRowAt(int32_t group, int32_t row, IntArray* out)
{
    GameController* c = controller();
    DataTables* tables = c != nullptr ? c->dataTables() : nullptr;
    const int32_t list = DataTables::listOfRow(group, row);
    if (tables == nullptr || list < 0)
        return false;
    // The tutorial reads its script row by row: the group stays loaded.
    tables->loadGroup(group);
    // Nothing here gives the group back; that is left to a later unloadDataGroup call for the same
    // group.
    out->assign(tables->list(list));
    return true;
}

bool ControllerLevelHost::tutorialIntroText(ValueString* out)
{
    GameRoot* root = gameRoot();
    const char16_t* text = root != nullptr ? root->tutorialTextLevel2Intro() : nullptr;
    // Without a text, out keeps the value it had.
    if (text == nullptr)
        return false;
    *out = ValueString(text);
    return true;
}

PopupPlacement ControllerLevelHost::popupPlacement()
{
    GameController* c = controller();
    PopupBox* popup = c != nullptr ? c->popupBox() : nullptr;
    if (popup == nullptr)
        return PopupPlacement{0, 0, 0, 0, 0};
    // The last field, the flags, is reported as 0 whatever setLayout was given. Passing this
    // result to showPlainMessage therefore keeps the position and size but not the flags.
    return PopupPlacement{popup->myX, popup->myY, popup->myWidth, popup->myHeight, 0};
}

IntArray* ControllerLevelHost::dataTableList(int32_t list)
{
    GameController* c = controller();
    DataTables* tables = c != nullptr ? c->dataTables() : nullptr;
    // The caller gets the address of the tables' own list, not a copy, and no group is loaded for
    // it. A number outside 0 to DataTableListCount - 1 gives null.
    if (tables == nullptr || list < 0 || list >= DataTableListCount)
        return nullptr;
    // Animations only read their image-id list.
    return const_cast<IntArray*>(&tables->list(list));
}

void ControllerLevelHost::unloadDataGroup(int32_t group)
{
    GameController* c = controller();
    if (DataTables* tables = c != nullptr ? c->dataTables() : nullptr)
        tables->unloadGroup(group);
}

bool ControllerLevelHost::hasSound(int32_t index)
{
    GameController* c = controller();
    SoundController* sound = c != nullptr ? c->soundController() : nullptr;
    // This question can change state: isLoaded polls the loader when it is working on this index,
    // which may close the ended thread's handle and fill the table entry.
    return sound != nullptr && sound->isLoaded(index);
}

SoundThreadState ControllerLevelHost::soundThreadState()
{
    GameController* c = controller();
    SoundController* sound = c != nullptr ? c->soundController() : nullptr;
    // The poll comes first because it is what notices the end of the thread. Afterwards the
    // SoundController is idle and only myThreadStarted tells an ended thread from none. After a
    // successful start the answers run Running, then Ended until closeSoundThread clears the flag,
    // then None. A thread started elsewhere also shows as Running, but goes straight to None.
    if (sound != nullptr && sound->pollLoader() == SoundLoader_Running)
        return SoundThread_Running;
    return myThreadStarted ? SoundThread_Ended : SoundThread_None;
}

bool ControllerLevelHost::startSoundThread(int32_t index)
{
    GameController* c = controller();
    SoundController* sound = c != nullptr ? c->soundController() : nullptr;
    // A refused start also clears the flag, so an earlier thread is not reported as ended in place
    // of this one. startLoader refuses while a thread is still held.
    myThreadStarted = sound != nullptr && sound->startLoader(index);
    return myThreadStarted;
}

void ControllerLevelHost::closeSoundThread()
{
    // The SoundController closes the handle itself once it finds the thread ended.
    myThreadStarted = false;
}

void ControllerLevelHost::waitForSoundThread()
{
    // The wait has no time limit, so the caller is blocked until the decoding ends; with no thread
    // held it returns at once.
    GameController* c = controller();
    SoundController* sound = c != nullptr ? c->soundController() : nullptr;
    // A thread joined here is over for the loader too: a later load must not take it for its own.
    if (sound == nullptr || sound->waitForLoader())
        myThreadStarted = false;
}

// The leading :: picks the global function; without it the method would call itself without end.
Random* ControllerLevelHost::randomService() { return ::randomService(); }

void ControllerLevelHost::setPopupPlainFrame(bool plain)
{
    GameController* c = controller();
    if (PopupBox* popup = c != nullptr ? c->popupBox() : nullptr)
        popup->myPlainFrame = plain;
}

void ControllerLevelHost::setPopupShown(bool shown)
{
    GameController* c = controller();
    if (PopupBox* popup = c != nullptr ? c->popupBox() : nullptr)
        popup->myShown = shown;
}

void ControllerLevelHost::showPlainMessage(const ValueString& message, const PopupPlacement& layout,
                                           const PopupPlacement& resizeLayout)
{
    GameController* c = controller();
    PopupBox* popup = c != nullptr ? c->popupBox() : nullptr;
    if (popup == nullptr)
        return;
    popup->showMessage(message, ValueString(), ValueString());
    popup->setLayout(layout.myX, layout.myY, layout.myWidth, layout.myHeight, static_cast<uint32_t>(layout.myFlags));
    popup->setResizeLayout(resizeLayout.myX, resizeLayout.myY, resizeLayout.myWidth, resizeLayout.myHeight,
                           static_cast<uint32_t>(resizeLayout.myFlags));
    // hidePopup later turns the drawing off but leaves the plain frame, which stays until
    // leavePlay or setPopupPlainFrame(false) clears it.
    popup->myPlainFrame = true;
    popup->myDrawEnabled = true;
}

void ControllerLevelHost::setSoftKeyLabels(int32_t labels)
{
    GameController* c = controller();
    if (KeyState* keys = c != nullptr ? c->keyState() : nullptr)
        keys->setSoftKeyLabels(labels);
}

void ControllerLevelHost::setGameFlowState(int32_t state)
{
    GameController* c = controller();
    if (GameFlow* flow = c != nullptr ? c->gameFlow() : nullptr)
        flow->setState(state);
}

void ControllerLevelHost::vibrate(int32_t durationMs)
{
    GameController* c = controller();
    if (SoundController* sound = c != nullptr ? c->soundController() : nullptr)
        sound->vibrate(durationMs);
}

void ControllerLevelHost::levelEnded()
{
    GameController* c = controller();
    // Only the image loading depends on the flow; leavePlay runs without one too, so the popup
    // still loses its plain frame.
    if (GameFlow* flow = c != nullptr ? c->gameFlow() : nullptr)
        flow->loadMenuImages();
    leavePlay();
}

bool ControllerLevelHost::keysPressed(uint32_t mask)
{
    GameController* c = controller();
    KeyState* keys = c != nullptr ? c->keyState() : nullptr;
    return keys != nullptr && keys->wasPressed(mask);
}

bool ControllerLevelHost::keysHeld(uint32_t mask)
{
    GameController* c = controller();
    KeyState* keys = c != nullptr ? c->keyState() : nullptr;
    return keys != nullptr && keys->isHeld(mask);
}

// An x of -1 means no press, and y is then forced to -1 without asking pressY, so the caller never
// sees half a position. With pressX 120, y is whatever pressY gives.
void ControllerLevelHost::pointerPress(int32_t* x, int32_t* y)
{
    GameController* c = controller();
    PointerState* pointer = c != nullptr ? c->pointerState() : nullptr;
    *x = pointer != nullptr ? pointer->pressX() : -1;
    *y = pointer != nullptr && *x != -1 ? pointer->pressY() : -1;
}

// Follows the same rule as pointerPress: x and y are both -1 when nothing is held.
void ControllerLevelHost::pointerHeld(int32_t* x, int32_t* y)
{
    GameController* c = controller();
    PointerState* pointer = c != nullptr ? c->pointerState() : nullptr;
    *x = pointer != nullptr ? pointer->heldX() : -1;
    *y = pointer != nullptr && *x != -1 ? pointer->heldY() : -1;
}

int32_t ControllerLevelHost::softKeyBarHeight()
{
    GameController* c = controller();
    KeyState* keys = c != nullptr ? c->keyState() : nullptr;
    return keys != nullptr ? keys->iconStripHeight() : 0;
}

void ControllerLevelHost::hidePopup()
{
    GameController* c = controller();
    if (PopupBox* popup = c != nullptr ? c->popupBox() : nullptr) {
        // Both switches go off together, since showPlainMessage and setPopupShown turn them on
        // separately.
        popup->myDrawEnabled = false;
        popup->myShown = false;
    }
}

const Image* ControllerLevelHost::scrollArrowImage()
{
    GameController* c = controller();
    GameFlow* flow = c != nullptr ? c->gameFlow() : nullptr;
    return flow != nullptr ? flow->myArrowUpImage : nullptr;
}

SoftKeyPositions ControllerLevelHost::softKeyPositions()
{
    GameRoot* root = gameRoot();
    if (root == nullptr)
        return SoftKeyPositions{-1, -1, -1, -1};
    // The values are matched to the fields by position, landscape pair before portrait pair, so
    // reordering the struct's fields would mix them up without a compile error.
    return SoftKeyPositions{root->lskLandscapeX(), root->rskLandscapeX(), root->lskPortraitX(), root->rskPortraitX()};
}

void ControllerLevelHost::pushFlowState(int32_t state)
{
    GameController* c = controller();
    GameFlow* flow = c != nullptr ? c->gameFlow() : nullptr;
    if (flow == nullptr)
        return;
    // pushHistory takes no argument, so the wanted state is placed in myState just for the call.
    // With the flow in state 5, pushFlowState(8) pushes while myState is 8 and then puts 5 back.
    // Writing the field directly avoids setState, which would really change the state.
    const int32_t current = flow->myState;
    flow->myState = state;
    flow->pushHistory();
    flow->myState = current;
}

void ControllerLevelHost::leavePlay()
{
    GameController* c = controller();
    GameFlow* flow = c != nullptr ? c->gameFlow() : nullptr;
    if (PopupBox* popup = c != nullptr ? c->popupBox() : nullptr) {
        // Without a flow there is no font to give back, so the popup keeps its present one while
        // the frame is still reset.
        if (flow != nullptr)
            popup->myFont = flow->myFont;
        popup->myPlainFrame = false;
    }
}
