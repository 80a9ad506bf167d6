// The game flow's state machine: entering a state (leave, redirect, set up, label), one tick
// (input, power notifications, the state's tick, the state change, the popup box's keys, the
// music restart), the back stack, the cancel and confirm tables and the screens' drawing.
#include "game/GameFlow.h"

#include "core/seams/PlatformServices.h"
#include "core/seams/PowerNotifications.h"
#include "core/math/Random.h"
#include "core/files/SaveFile.h"
#include "draw2d/Animation.h"
#include "draw2d/Font.h"
#include "draw2d/Graphics.h"
#include "draw2d/Image.h"
#include "game/GameController.h"
#include "game/SaveFiles.h"
#include "game/GameRoot.h"
#include "game/GameServices.h"
#include "game/KeyState.h"
#include "game/LevelWorldLink.h"
#include "game/PointerState.h"
#include "game/SoundController.h"

namespace {

// Ticks of silence before the pending music starts again.
constexpr int32_t MusicRestartTicks = 36;

}  // namespace

// The splash array goes first and leaves a shared title logo alone, so the logo is deleted exactly
// once, through myTitleImage. mySplashImage is only cleared, since redirect points it at an entry
// of the array.
void GameFlow::destroyFlowState()
{
    freeSplashImages();
    delete myTitleImage;
    myTitleImage = nullptr;
    mySplashImage = nullptr;
}

// Deletes the images the array owns, then the array itself. With four entries and the logo among
// them, three are deleted. The pointer and count are reset at the end, so a second call finds
// nothing to free.
void GameFlow::freeSplashImages()
{
    if (mySplashImages != nullptr) {
        // The logo reveal's last entry is the title logo, which is not the array's to delete.
        const int32_t owned = mySplashHoldsLogo ? mySplashCount - 1 : mySplashCount;
        for (int32_t i = 0; i < owned; ++i)
            delete mySplashImages[i];
        delete[] mySplashImages;
    }
    mySplashImages = nullptr;
    mySplashCount = 0;
    mySplashHoldsLogo = false;
}

// A level counts as loaded when its creature count is not zero; the world object merely existing
// is not enough. The options screen uses this to choose between the pause menu and the main menu
// as its parent.
bool GameFlow::levelLoaded() const
{
    LevelWorldLink* level = myController != nullptr ? myController->levelWorld() : nullptr;
    return level != nullptr && level->creatureCount() != 0;
}

// A pick of 1 plays track 1 and anything else plays track 2, so without a random service it is
// track 2.
void GameFlow::playMenuMusic()
{
    Random* random = randomService();
    SoundController* sound = myController != nullptr ? myController->soundController() : nullptr;
    const int32_t pick = random != nullptr ? random->nextInRange(0, 1) : 0;
    if (sound != nullptr)
        sound->play(pick == 1 ? 1 : 2);
}

// Recognises the current question by comparing the stored text with the text of the id. An empty
// or absent text matches no question, even if the id's own text were empty too.
bool GameFlow::questionIs(int32_t textId) const
{
    if (myCustomTexts.length() < 1 || myCustomTexts.at(0)->isEmpty())
        return false;
    return myCustomTexts.at(0)->equals(ValueString::fromTextId(textId));
}

// Stores the text and the state for yes, then sends the flow to the Confirm state. myNoState is
// left as it was, so a caller that needs a particular state for no must set it itself, as redirect
// does for the sound question.
void GameFlow::askQuestion(int32_t textId, int32_t yesState, int32_t* next)
{
    if (myCustomTexts.length() > 0)
        *myCustomTexts.at(0) = ValueString::fromTextId(textId);
    myYesState = yesState;
    *next = GameFlowState_Confirm;
}

// Records the screen being left, so it must run before setState replaces myState. Nothing is
// recorded until the stack array has its full size.
void GameFlow::pushHistory()
{
    if (myBackStack.length() < BackStackSize)
        return;
    const int32_t selection = myMenuList.myParameters.length() > 3 ? *myMenuList.myParameters.at(3) : 0;
    // The selection sits in the upper 16 bits and the state in the lower 16: state 12 with
    // selection 3 becomes 0x0003000C. redirect unpacks the entry the same way, so both must change
    // together.
    const uint32_t entry = (static_cast<uint32_t>(selection) << 16) | (static_cast<uint32_t>(myState) & 0xFFFFu);
    // The way back needs only the most recent entries: a full stack forgets its oldest.
    if (myBackDepth >= BackStackSize) {
        for (int32_t i = 1; i < BackStackSize; ++i)
            *myBackStack.at(i - 1) = *myBackStack.at(i);
        myBackDepth = BackStackSize - 1;
    }
    *myBackStack.at(myBackDepth) = static_cast<int32_t>(entry);
    ++myBackDepth;
}

// Replaces states that stand for an action with the state to be shown, carrying out the action on
// the way. It runs before setUpState, and a selection taken from the back stack reaches the
// rebuilt menu through the second pointer.
void GameFlow::redirect(int32_t* next, int32_t* selection)
{
    SoundController* sound = myController != nullptr ? myController->soundController() : nullptr;
    switch (*next) {
    // After the slots are deleted this falls into the Back case, which returns to the screen that
    // asked, because that screen was pushed when the question came up.
    case GameFlowState_DeleteSaves:
        for (int32_t slot = 0; slot < SaveSlotCount; ++slot)
            deleteSaveSlot(slot);
        *next = GameFlowState_Back;
        [[fallthrough]];
    case GameFlowState_Back:
        if (myBackDepth > 0 && myBackDepth <= myBackStack.length()) {
            --myBackDepth;
            // The entry 0x0003000C gives state 12 and selection 3, so the earlier menu reopens on
            // the row it was left on.
            const int32_t entry = *myBackStack.at(myBackDepth);
            *next = entry & 0xFFFF;
            *selection = entry >> 16;
        } else {
            // Nothing to go back to: the main menu is the root of every screen.
            *next = GameFlowState_MainMenu;
        }
        break;
    case GameFlowState_AskSound:
        if (sound != nullptr) {
            // Both are enabled before the question is put, whatever the answer will be.
            sound->setSoundEnabled(true);
            sound->setVibrationEnabled(true);
        }
        // askQuestion sets only the yes state, so the no state is stored here.
        myYesState = GameFlowState_SoundYes;
        myNoState = GameFlowState_SoundNo;
        askQuestion(TextId_SoundQuestion, GameFlowState_SoundYes, next);
        break;
    // Each entry into this state shows one more image, which is why a tap asks for the same state
    // again. When the images run out the flow moves on to MenuEntry.
    case GameFlowState_SplashScreen:
        myBackDepth = 0;
        if (myNextSplash < mySplashCount && mySplashImages != nullptr) {
            mySplashImage = mySplashImages[myNextSplash];
            ++myNextSplash;
        } else {
            mySplashImage = nullptr;
            *next = GameFlowState_MenuEntry;
        }
        break;
    case GameFlowState_LeaveLevel:
        // The menu music starts here, on the way out of a level; moving between menus does not
        // pass through this case.
        playMenuMusic();
        *next = GameFlowState_MainMenu;
        break;
    case GameFlowState_BackToLevelList:
        playMenuMusic();
        *next = GameFlowState_LevelList;
        break;
    case GameFlowState_ResumeWithNuke:
        // The resume must carry the nuke reason before the state turns to plain Playing, which no
        // longer tells how play was resumed.
        resumePlay(Resume_Nuke);
        *next = GameFlowState_Playing;
        break;
    // Clears what belongs to the menus before loading: the popup box is hidden, the history
    // dropped and the entry step set back to 0, so that loading starts from its first step.
    case GameFlowState_PrepareLevel:
        if (PopupBox* popup = popupBox())
            popup->myShown = false;
        myLoadingText = ValueString::fromTextId(TextId_Loading);
        myBackDepth = 0;
        myLevelEntryStep = 0;
        *next = GameFlowState_LoadLevel;
        break;
    default: break;
    }
}

// Builds the screen for a front-end state and returns its soft-key label bits. The state is passed
// by pointer because a set-up may replace it, and setState reads it again afterwards. States
// without a screen to build return 0.
int32_t GameFlow::setUpState(int32_t* next, int32_t selection)
{
    switch (*next) {
    case GameFlowState_Intro:
    case GameFlowState_LogoStart:
    case GameFlowState_LogoReveal:
    case GameFlowState_LogoHold:
    case GameFlowState_LogoLoad:
    case GameFlowState_LogoWipe:
    case GameFlowState_SplashScreen: return setUpBootState(*next);
    case GameFlowState_MainMenu: return setUpMainMenu(selection);
    // The 1 that the menu set-up returns is dropped here, and the options screen uses label value
    // 4 instead.
    case GameFlowState_Options: buildOptionsList(ListKind_Options, selection); return 4;
    case GameFlowState_HelpMenu: {
        const int32_t items[] = {TextId_HelpPageA, TextId_HelpPageB, TextId_HelpSet0, TextId_HelpSet1, TextId_HelpSet2};
        return setUpMenu(items, 5, 0x1F, ListKind_Menu, TextId_Help, selection);
    }
    case GameFlowState_HelpPageA:
    case GameFlowState_HelpSet0:
    case GameFlowState_HelpSet2:
    case GameFlowState_HelpSet1:
    case GameFlowState_HelpPageB: return setUpPage(*next);
    case GameFlowState_About: return setUpAbout();
    case GameFlowState_PauseMenu: return setUpPauseMenu(selection);
    case GameFlowState_Confirm: return setUpQuestion(selection);
    case GameFlowState_Quit:
        if (PopupBox* popup = popupBox())
            popup->myShown = false;
        myBackDepth = 0;
        if (PlatformServices* platform = platformServices())
            platform->quit(0);
        return 0;
    case GameFlowState_LevelList: return setUpLevelList(selection);
    case GameFlowState_LevelSetMenu: {
        // The order differs from the set numbers: set 2 stands before set 1. chooseLevelSet looks
        // items up by id, so the order here matters only for display.
        const int32_t items[] = {TextId_TutorialSet, TextId_Set0, TextId_Set2, TextId_Set1};
        return setUpMenu(items, 4, 0xF, ListKind_LevelSets, 0x21FF01F4, selection);
    }
    // Takes the pointer rather than the value, so the results can send the flow to another state.
    case GameFlowState_LevelResults: return setUpResults(next);
    case GameFlowState_AllMastered:
    case GameFlowState_AllCompleted: return setUpAllDonePage(*next);
    default: return 0;
    }
}

// During leaving, redirecting and setting up a front-end state, myState still names the old
// screen. It changes only at the end, so the helpers called before that can tell where the flow
// comes from.
void GameFlow::setState(int32_t next)
{
    int32_t selection = 0;

    // Leaving.
    if (myState == GameFlowState_Options) {
        if (myStorageWritable) {
            // The settings are saved once on leaving the options, not at each change.
            if (myController != nullptr)
                myController->saveSettings();
        } else if (next != GameFlowState_Confirm) {
            // Without writable storage the warning takes the place of the requested state, and
            // both answers lead to the same target: the pause menu with a level loaded, otherwise
            // the main menu. A request that is already a question, such as the one about deleting
            // saves, is let through, as the two would share one text and one yes state.
            const int32_t target = levelLoaded() ? GameFlowState_PauseMenu : GameFlowState_MainMenu;
            askQuestion(TextId_StorageWarning, target, &next);
            myNoState = target;
        }
    } else if (myState == GameFlowState_Confirm) {
        leaveQuestion();
    }

    // Comes after the leaving step, because that step may have changed the requested state.
    redirect(&next, &selection);

    if (next < GameFlowState_FirstPlayState) {
        int32_t labels = setUpState(&next, selection);
        // Bit 2 goes with a way back. The level-set menu needs it even with an empty stack:
        // starting a level clears the history, and cancelling from the level list afterwards still
        // leads here, with a fixed parent in cancelStep.
        if (myBackDepth > 0 || next == GameFlowState_LevelSetMenu)
            labels |= 2;
        if (KeyState* keys = myController != nullptr ? myController->keyState() : nullptr)
            keys->setSoftKeyLabels(labels);
        if (PopupBox* popup = popupBox())
            popup->myDrawEnabled = true;
        myState = next;
        return;
    }

    // A play state. The state is current before the level enters it, so that a play state
    // entering the next one through this call (100 enters 101, 101 enters 102) ends current.
    myBackDepth = 0;
    myState = next;
    if (LevelWorldLink* level = myController != nullptr ? myController->levelWorld() : nullptr)
        level->enterPlayState(next);
}

// Finds where Cancel or Back leads. Some screens have a fixed parent, some questions have their
// own target, and the rest use the back stack. The order of the tests matters, since the later
// ones can replace what the first ones chose.
void GameFlow::cancelStep(int32_t* next)
{
    LevelWorldLink* level = myController != nullptr ? myController->levelWorld() : nullptr;
    // This choice and the next two do not return. They stand if nothing further down applies, but
    // a back stack that is not empty replaces them with Back at the end.
    if (myBack && myState == GameFlowState_Confirm && questionIsStorageMessage())
        *next = GameFlowState_MainMenu;
    if (myBack && (myState == GameFlowState_AllMastered || myState == GameFlowState_AllCompleted))
        *next = GameFlowState_LevelList;
    // Leaving a level that is still loading brings the menu images back and resets the level.
    // PrepareLevel has emptied the back stack, so the level list stays the target.
    if (myBack && myState == GameFlowState_LoadLevel) {
        loadMenuImages();
        *next = GameFlowState_LevelList;
        if (level != nullptr)
            level->reset();
    }

    if (myState == GameFlowState_LevelResults && myBack) {
        // Back on the results acts like Confirm, including the history entry that frontEndTick
        // would push for it.
        confirmResults(next);
        if (*next != 0)
            pushHistory();
        return;
    }
    if (myState == GameFlowState_MainMenu && myBack) {
        askQuestion(TextId_QuitQuestion, GameFlowState_Quit, next);
        // The main menu is pushed so that the question has a screen to return to.
        pushHistory();
        return;
    }
    // These parents do not depend on how the screen was reached. Their entries stay on the stack
    // without being popped; entering the main menu or a play state clears it.
    switch (myState) {
    case GameFlowState_LevelList: *next = GameFlowState_LevelSetMenu; return;
    case GameFlowState_Options: *next = levelLoaded() ? GameFlowState_PauseMenu : GameFlowState_MainMenu; return;
    case GameFlowState_LevelSetMenu: *next = GameFlowState_MainMenu; return;
    case GameFlowState_PauseMenu:
        resumePlay(Resume_Back);
        *next = GameFlowState_Playing;
        return;
    default: break;
    }
    // The retry question returns to its own no state instead of the history.
    if (myState == GameFlowState_Confirm && questionIs(TextId_RetryQuestion)) {
        *next = myNoState;
        return;
    }
    if (myBackDepth > 0)
        *next = GameFlowState_Back;
}

// Maps the chosen row's text id to the next state. If next stays 0, the screen remains and
// frontEndTick pushes no history, which is how the sound option and a locked level work.
void GameFlow::confirmStep(int32_t item, int32_t* next)
{
    const int32_t selection = myMenuList.myParameters.length() > 3 ? *myMenuList.myParameters.at(3) : 0;
    switch (myState) {
    case GameFlowState_MainMenu:
        if (item == TextId_LevelSets)
            *next = GameFlowState_LevelSetMenu;
        else if (item == TextId_Options)
            *next = GameFlowState_Options;
        else if (item == TextId_Help)
            *next = GameFlowState_HelpMenu;
        else if (item == TextId_About)
            *next = GameFlowState_About;
        else if (item == TextId_Quit)
            askQuestion(TextId_QuitQuestion, GameFlowState_Quit, next);
        break;
    case GameFlowState_Options:
        if (item == TextId_SoundOption) {
            PlatformServices* platform = platformServices();
            if (platform != nullptr && platform->allowsSound())
                applySoundOption(0);
            // Rebuilds the list in place, keeping the selection, so the row can show the new
            // setting without a change of state.
            buildOptionsList(ListKind_Options, selection);
        } else if (item == TextId_DeleteSaves) {
            askQuestion(TextId_DeleteQuestion, GameFlowState_DeleteSaves, next);
        }
        break;
    case GameFlowState_HelpMenu:
        if (item == TextId_HelpPageA)
            *next = GameFlowState_HelpPageA;
        else if (item == TextId_HelpPageB)
            *next = GameFlowState_HelpPageB;
        else if (item == TextId_HelpSet1)
            *next = GameFlowState_HelpSet1;
        else if (item == TextId_HelpSet2)
            *next = GameFlowState_HelpSet2;
        else if (item == TextId_HelpSet0)
            *next = GameFlowState_HelpSet0;
        break;
    case GameFlowState_PauseMenu:
        if (item == TextId_Help) {
            *next = GameFlowState_HelpMenu;
        } else if (item == TextId_Options) {
            *next = GameFlowState_Options;
        } else if (item == TextId_Nuke) {
            askQuestion(TextId_NukeQuestion, GameFlowState_ResumeWithNuke, next);
        } else if (item == TextId_LeaveLevel) {
            askQuestion(TextId_LeaveQuestion, GameFlowState_LeaveLevel, next);
        } else {
            // Any other item on the pause menu resumes play; only fast forward has a reason of its
            // own here.
            resumePlay(item == TextId_FastForward ? Resume_FastForward : Resume_Entry);
            *next = GameFlowState_Playing;
        }
        break;
    case GameFlowState_LevelList:
        // The selected row is also the level's index, so the range is checked against the unlocked
        // flags before use. A locked level does nothing.
        if (selection >= 0 && selection < myLevelUnlocked.length() && *myLevelUnlocked.at(selection) == 1) {
            LevelWorldLink* level = myController != nullptr ? myController->levelWorld() : nullptr;
            if (level != nullptr) {
                level->setLevelIndex(selection);
                *next = GameFlowState_PrepareLevel;
            }
        }
        break;
    case GameFlowState_LevelSetMenu:
        // Must run before the level list is entered, because setUpLevelList builds its rows and
        // title from what this stores.
        chooseLevelSet(item);
        *next = GameFlowState_LevelList;
        break;
    case GameFlowState_LevelResults: confirmResults(next); break;
    case GameFlowState_AllMastered:
    case GameFlowState_AllCompleted: *next = GameFlowState_LevelList; break;
    default: break;
    }
}

// Handles the pointer first, then Cancel or Back, then Confirm, and the state's own tick last. All
// of them write to the same next state, so a later step can override an earlier one.
void GameFlow::frontEndTick(int32_t ms, bool anyKey, int32_t popupKind, int32_t* next)
{
    PointerState* pointer = myController != nullptr ? myController->pointerState() : nullptr;
    PopupBox* popup = popupBox();
    if (mySelectionMarker != nullptr)
        mySelectionMarker->advanceTime(ms);

    if (pointer != nullptr && pointer->pressX() != -1) {
        const int32_t x = pointer->pressX();
        const int32_t y = pointer->pressY();
        if (popup != nullptr)
            popup->handleStylus(x, y);
        // Asking for the current state again makes redirect step to the next splash image, or
        // leave when none remain.
        if (myState == GameFlowState_SplashScreen)
            *next = GameFlowState_SplashScreen;
        GameRoot* root = gameRoot();
        // Without a game root all four positions stay -1.
        SoftKeyPositions positions = {-1, -1, -1, -1};
        if (root != nullptr)
            positions = {root->lskLandscapeX(), root->rskLandscapeX(), root->lskPortraitX(), root->rskPortraitX()};
        tapSoftKeys(x, y, positions);
    }

    if (myCancel || myBack)
        cancelStep(next);

    if (myConfirm && myMenuList.myParameters.length() > 3) {
        const int32_t selection = *myMenuList.myParameters.at(3);
        // A selection outside the list gives item 0 instead of reading past the end.
        const int32_t item =
            selection >= 0 && selection < myMenuList.myItems.length() ? *myMenuList.myItems.at(selection) : 0;
        confirmStep(item, next);
        // Pushed while myState is still the screen being left, so that Back can return to it.
        if (*next != 0)
            pushHistory();
        // confirmStep has no case for a question, so next is normally still 0 at this point and
        // the question itself is not pushed. Going back later therefore leads to the screen
        // beneath it.
        if (myState == GameFlowState_Confirm)
            *next = answerQuestion(item);
    }

    stateTick(ms, anyKey, popupKind, next);
}

// Runs the level for one tick and takes its answer as the next state; 0 keeps playing. The cursor
// follows a held pointer on every tick, while a skill needs a new press and control mode 0.
void GameFlow::playTick(int32_t ms, bool powerPause, int32_t* next)
{
    LevelWorldLink* level = myController != nullptr ? myController->levelWorld() : nullptr;
    PointerState* pointer = myController != nullptr ? myController->pointerState() : nullptr;
    if (level != nullptr) {
        *next = level->tick(ms);
        // The cursor moves before the skill is applied, so a tap acts at the point touched.
        if (pointer != nullptr && pointer->heldX() != -1)
            level->setCursorFromPointer(pointer->heldX(), pointer->heldY());
        if (pointer != nullptr && pointer->pressX() != -1 && level->controlMode() == 0)
            level->applySkillAtCursor();
    }
    if (powerPause) {
        // The pause is marked as the level's own pause request marks it, so the pause menu and
        // the options reached from it know a level is paused.
        if (level != nullptr)
            level->requestPause();
        *next = GameFlowState_PauseMenu;
        // The font and frame are set here because the pause menu is about to take over the popup
        // box.
        if (PopupBox* popup = popupBox()) {
            popup->myFont = myFont;
            popup->myPlainFrame = false;
        }
    }
}

// One tick in a fixed order: read the keys, drain the power notifications, run the current state,
// change state, then serve the list and popup box. The state changes at most once through next,
// after the tick has finished with the old one.
void GameFlow::update(int32_t ms)
{
    KeyState* keys = myController != nullptr ? myController->keyState() : nullptr;
    PopupBox* popup = popupBox();
    const bool anyKey = keys != nullptr && keys->pressed() != 0;
    // Taken before the state runs, so the tick sees the popup as it was when the keys were read,
    // even if a handler replaces it.
    const int32_t popupKind = popup != nullptr ? popup->myKind : PopupKind_None;

    myCancel = keys != nullptr && keys->wasPressed(KeyBit_Cancel);
    myBack = keys != nullptr && keys->wasPressed(KeyBit_Back);
    // Cancel and Back win over a Confirm pressed in the same tick. The length test makes sure
    // there is a selection in slot 3 to confirm.
    myConfirm = keys != nullptr && keys->wasPressed(KeyBit_Confirm) && !myCancel && !myBack &&
                myMenuList.myParameters.length() > 3;

    // Until the main menu has been shown once, Back leaves the game.
    if (myBack && !myMenuEntered) {
        if (PlatformServices* platform = platformServices())
            platform->quit(0);
    }

    uint32_t flags = 0;
    bool powerPause = false;
    // The queue is emptied on each tick, in menus too, so an old notification cannot pause a level
    // started later. The last one read decides: a pause followed by one without the flag leaves
    // the game running.
    while (readPowerNotification(&flags))
        powerPause = (flags & PowerFlag_Pause) != 0;

    int32_t next = 0;
    if (myState < GameFlowState_FirstPlayState)
        frontEndTick(ms, anyKey, popupKind, &next);
    else
        playTick(ms, powerPause, &next);

    // 0 means that no change was asked for.
    if (next != 0)
        setState(next);

    // Runs after the state change, so it works on the list of the new screen. The elapsed time
    // goes into the first slot of the action's arguments, and the tests make sure that slot
    // exists.
    if (myMenuList.myParameters.length() > 3 && myListTick.length() > 0 && myListTick.at(0)->length() > 0) {
        *myListTick.at(0)->at(0) = ms;
        listAction(0, ListAction_Select, myListTick, myMenuList);
    }
    if (popup != nullptr)
        popup->handleKeys(ms);
    // The press is consumed after the tick's readers have had it, so one tap acts in one tick
    // only. levelSetTapTick relies on this to see a tick without a press between two taps.
    if (PointerState* pointer = myController != nullptr ? myController->pointerState() : nullptr)
        pointer->consumePress();
    myConfirm = false;
    myCancel = false;
    musicRestart();
}

// Starts the pending track again after a stretch of silence; -1 means no track is pending.
// mySilence is -1 until the first silent tick, which sets the counter to 0. The counter then grows
// by one per tick, so with unbroken silence the track starts 36 ticks after that first one.
void GameFlow::musicRestart()
{
    SoundController* sound = myController != nullptr ? myController->soundController() : nullptr;
    ++myTickCount;
    if (myPendingTrack == -1 || sound == nullptr)
        return;
    // While something plays the count goes on: a track that stops again once 36 ticks have
    // passed since the first silent one restarts at once.
    if (sound->isPlaying())
        return;
    if (mySilence == -1) {
        myTickCount = 0;
        mySilence = 0;
    } else if (myTickCount >= MusicRestartTicks) {
        sound->play(myPendingTrack);
        // Back to -1, so the next silence is timed from its own first tick.
        mySilence = -1;
    }
}

// Draws the level for play states and the matching screen for the others. The popup box comes last
// in both cases so that it lies on top.
void GameFlow::draw(Graphics& graphics)
{
    // Cleared on each frame and set again only by the menu screens below, so it tells whether this
    // frame has the header image.
    myHeaderDrawn = false;
    const int32_t width = myController != nullptr ? myController->myScreenWidth : 0;
    if (myState >= GameFlowState_FirstPlayState) {
        if (LevelWorldLink* level = myController != nullptr ? myController->levelWorld() : nullptr)
            level->draw(graphics);
    } else {
        switch (myState) {
        case GameFlowState_Boot:
        case GameFlowState_InitSystem:
        case GameFlowState_LoadSettings: drawBootText(graphics); break;
        case GameFlowState_LogoStart:
        case GameFlowState_LogoReveal:
        case GameFlowState_LogoHold:
            if (myController != nullptr)
                myController->myClearOnDraw = true;
            if (mySplashImage != nullptr)
                mySplashImage->draw(&graphics, myTitleX, myTitleY);
            break;
        case GameFlowState_LogoLoad:
            if (myTitleImage != nullptr)
                myTitleImage->draw(&graphics, myTitleX, myTitleY);
            break;
        case GameFlowState_LogoWipe:
            if (myController != nullptr)
                myController->myClearOnDraw = true;
            drawBlinds(graphics);
            break;
        case GameFlowState_MainMenu:
        case GameFlowState_Options:
        case GameFlowState_HelpMenu:
        case GameFlowState_HelpPageA:
        case GameFlowState_HelpSet0:
        case GameFlowState_HelpSet2:
        case GameFlowState_HelpSet1:
        case GameFlowState_HelpPageB:
        case GameFlowState_About:
        case GameFlowState_PauseMenu:
        case GameFlowState_LevelList:
        case GameFlowState_LevelSetMenu:
        case GameFlowState_LevelResults:
        case GameFlowState_AllMastered:
        case GameFlowState_AllCompleted:
            drawMenuHeader(graphics);
            // Centred at the top: on a screen 240 wide, an image 100 wide starts at 120 - 50 = 70.
            if (myHeaderImage != nullptr)
                myHeaderImage->draw(&graphics, width / 2 - myHeaderImage->width() / 2, 0);
            myHeaderDrawn = true;
            break;
        case GameFlowState_Confirm:
            // The sound question gets a plain fill in place of the menu header that the other
            // questions have behind them.
            if (questionIs(TextId_SoundQuestion))
                graphics.fill(0);
            else
                drawMenuHeader(graphics);
            break;
        case GameFlowState_LoadLevel: drawLoadingScreen(graphics); break;
        default: break;
        }
    }
    if (PopupBox* popup = popupBox())
        popup->draw(graphics);
}
