// The game flow around a level: loading it step by step, the theme music, the pause menu and
// the ways back into play, the results with the retry question, and the pages shown when every
// level of the three sets is completed or mastered.
#include "game/GameFlow.h"

#include "draw2d/Animation.h"
#include "draw2d/Font.h"
#include "draw2d/Graphics.h"
#include "game/GameController.h"
#include "game/KeyState.h"
#include "game/LevelWorldLink.h"
#include "game/SoundController.h"

namespace {

// Steps of entering a level, held in myLevelEntryStep. A call of enterLevelStep moves on by one
// step at most, and the load step repeats until the level reports that it is done or refused.
constexpr int32_t LevelEntry_Prepare = 0;
constexpr int32_t LevelEntry_Load = 1;
constexpr int32_t LevelEntry_Ready = 2;

// The leading run of set flags covers every level of the set.
bool allSet(const ByteArray& flags, int32_t levels)
{
    // Counting stops at the first zero flag, so the flags 1, 1, 0, 1 give a count of 2.
    int32_t count = 0;
    while (count < flags.length() && *flags.at(count) != 0)
        ++count;
    // The run must be exactly as long as the set. Without the first test an empty set would pass,
    // as 0 equals 0.
    return levels > 0 && count == levels;
}

// Joins the text and the number with one space: a text "Saved" and the value 12 give "Saved 12".
ValueString labelled(int32_t textId, int32_t value)
{
    ValueString text = ValueString::fromTextId(textId);
    text.appendNarrow(" ");
    text.appendInt(value);
    return text;
}

}  // namespace

// Does one piece of the loading per call, so the caller repeats it until myLevelReady is set. If
// loadStep reports done on its fifth call, preparing takes call 1, loading calls 2 to 6, and the
// flag is set on call 7.
void GameFlow::enterLevelStep()
{
    LevelWorldLink* level = myController != nullptr ? myController->levelWorld() : nullptr;
    if (level == nullptr)
        return;
    switch (myLevelEntryStep) {
    case LevelEntry_Prepare:
        level->preparePlay();
        myLevelEntryStep = LevelEntry_Load;
        break;
    case LevelEntry_Load: {
        // Any progress other than done or refused keeps the load step, and the next call loads the
        // next piece of the same level.
        const LevelLoadProgress progress = level->loadStep(level->levelIndex());
        if (progress == LevelLoadProgress_Done)
            myLevelEntryStep = LevelEntry_Ready;
        else if (progress == LevelLoadProgress_Refused)
            myLevelEntryStep = LevelEntry_Refused;
        break;
    }
    // A refused level never gets here: its step falls to the default case, where further calls
    // change nothing and the ready flag is not set.
    case LevelEntry_Ready: myLevelReady = true; break;
    default: break;
    }
}

// Stops what is playing before it looks at the theme, so a missing level or a theme outside 0 to 2
// leaves silence and keeps the old myModeTrack.
void GameFlow::startModeMusic()
{
    SoundController* sound = myController != nullptr ? myController->soundController() : nullptr;
    LevelWorldLink* level = myController != nullptr ? myController->levelWorld() : nullptr;
    if (sound != nullptr)
        sound->stop(true);
    const int32_t theme = level != nullptr ? level->outcome().myTheme : -1;
    const int32_t tracks[3] = {3, 5, 7};
    if (theme < 0 || theme > 2)
        return;
    // The track is remembered even when there is no sound controller to play it. Theme 1, for
    // example, gives track 5.
    myModeTrack = tracks[theme];
    if (sound != nullptr)
        sound->play(myModeTrack);
}

// Silences the level while the menu is open; resumePlay starts the music again through
// startModeMusic.
int32_t GameFlow::setUpPauseMenu(int32_t selection)
{
    LevelWorldLink* level = myController != nullptr ? myController->levelWorld() : nullptr;
    if (SoundController* sound = myController != nullptr ? myController->soundController() : nullptr)
        sound->stop(true);
    loadMenuImages();
    // One bit for each of the six entries, in the order of the items below. Clearing 0x4 takes out
    // the third, the nuke, and leaves 0x3B.
    uint32_t mask = 0x3F;
    if (level == nullptr || level->nukeStarted() || level->introShowing() || level->releaseCount() == 0)
        mask &= ~0x4u;
    const int32_t items[] = {TextId_Resume,  TextId_FastForward, TextId_Nuke,
                             TextId_Options, TextId_Help,        TextId_LeaveLevel};
    return setUpMenu(items, 6, mask, ListKind_Menu, 0x21FF0201, selection);
}

// Reads the controller without a check, so a caller must have made sure that it exists, as
// showIntroAgain does.
void GameFlow::layoutTextBox(PopupBox* popup)
{
    const int32_t width = myController->myScreenWidth;
    const int32_t centerX = myController->myScreenCenterX;
    const int32_t centerY = myController->myScreenCenterY;
    // The sizes follow from the screen: a width of 320 with its centre at 160, 120 gives 160, 175,
    // 270, 120, the same numbers that the last branch below sets for the turned screen.
    popup->setLayout(centerX, centerY + 55, width - 50, centerY, 0xB0);
    // The other orientation's layout, which the box takes when the screen turns.
    if (width == 320)
        popup->setResizeLayout(120, 215, 190, 160, 0xB0);
    else
        popup->setResizeLayout(160, 175, 270, 120, 0xB0);
}

// Builds the intro text anew from the level's outcome, because the popup may have shown a menu or
// another message since.
void GameFlow::showIntroAgain()
{
    LevelWorldLink* level = myController != nullptr ? myController->levelWorld() : nullptr;
    PopupBox* popup = popupBox();
    if (level == nullptr || popup == nullptr || myController == nullptr)
        return;
    const LevelOutcome outcome = level->outcome();
    // The text has three lines: the save target, the creature count and a fixed text.
    ValueString message = labelled(0x21FF02AF, outcome.mySaveTarget);
    message.appendNarrow("\n");
    message.append(labelled(0x21FF0273, outcome.myCreatureCount));
    message.appendNarrow("\n");
    message.append(ValueString::fromTextId(0x21FF0334));
    popup->showMessage(message, ValueString(), ValueString());
    layoutTextBox(popup);
    popup->myPlainFrame = true;
    popup->myDrawEnabled = true;
    popup->myShown = true;
}

// The common end of every way back into play. The order matters: the speed and nuke changes come
// first, then music and soft key labels, and last what the popup shows.
void GameFlow::resumePlay(ResumeWay way)
{
    LevelWorldLink* level = myController != nullptr ? myController->levelWorld() : nullptr;
    PopupBox* popup = popupBox();
    KeyState* keys = myController != nullptr ? myController->keyState() : nullptr;
    if (level == nullptr)
        return;
    // A toggle, so the same menu entry turns fast forward on and off. It must precede the choice
    // of labels, which reads the new state.
    if (way == Resume_FastForward)
        level->setFastForward(!level->fastForward());
    if (way == Resume_Nuke)
        level->startNuke();
    startModeMusic();
    // Going back keeps the popup's font, and its pause request is cleared only at the very end of
    // the method.
    if (way != Resume_Back) {
        level->clearPauseRequest();
        if (popup != nullptr)
            popup->myFont = level->hudFont();
    }
    // After a nuke only the panel counts. With the panel closed and fast forward on, a nuke gives
    // 24 and the other ways give 72.
    const bool wide = way == Resume_Nuke ? level->panelOpen() : level->panelOpen() || level->fastForward();
    if (keys != nullptr)
        keys->setSoftKeyLabels(wide ? 72 : 24);
    // Closed only after the labels are chosen: when fast forward is switched off with the panel
    // open, the labels still get 72, which an earlier close would turn into 24.
    if (way == Resume_FastForward)
        level->setPanelOpen(false);

    // A tutorial step on show comes before the intro, and the popup is hidden only when neither
    // applies.
    if (level->tutorialLevel() && level->tutorialShowing()) {
        level->showTutorialStepAgain();
        if (popup != nullptr) {
            popup->myShown = true;
            popup->myPlainFrame = true;
        }
    } else if (level->introShowing()) {
        // These two ways keep the intro pending. A tutorial level just hides the popup, while
        // other levels get their intro text again.
        if (way == Resume_Back || way == Resume_Entry) {
            if (level->tutorialLevel()) {
                if (popup != nullptr)
                    popup->myShown = false;
            } else {
                showIntroAgain();
            }
        } else {
            // Resuming through the other ways ends the intro for good, so a later pause does not
            // bring it back.
            level->setIntroShowing(false);
            if (popup != nullptr)
                popup->myShown = false;
        }
    } else if (popup != nullptr) {
        popup->myShown = false;
    }

    // Keys still held from before are let go, so that they do not act on the level.
    if (keys != nullptr && (way == Resume_Entry || way == Resume_FastForward))
        keys->release(KeyBit_All);
    if (way == Resume_Back)
        level->clearPauseRequest();
}

// Records the progress of the level just played and builds the message about it. Without a level
// the default outcome is used and no flag is touched.
int32_t GameFlow::setUpResults(int32_t* next)
{
    LevelWorldLink* level = myController != nullptr ? myController->levelWorld() : nullptr;
    const LevelOutcome outcome = level != nullptr ? level->outcome() : LevelOutcome();
    const int32_t index = level != nullptr ? level->levelIndex() : -1;
    // The index is checked against both arrays because both are written below; -1, the index
    // without a level, fails here.
    const bool known = index >= 0 && index < myLevelCompleted.length() && index < myLevelMastered.length();
    int32_t headline = 0;
    ValueString line3;
    if (outcome.myCreaturesSaved < outcome.mySaveTarget) {
        headline = outcome.myTimeLeft == 0 ? 0x21FF017D : 0x21FF0375;
        line3 = ValueString::fromTextId(0x21FF0259);
    } else {
        headline = 0x21FF02D3;
        // Only the first completion unlocks something, so playing a completed level again opens no
        // further one.
        if (known && *myLevelCompleted.at(index) == 0) {
            *myLevelCompleted.at(index) = 1;
            // Opens the first level that is still locked: 1, 1, 0, 0 becomes 1, 1, 1, 0. When none
            // is locked, the third line of the message stays empty.
            for (int32_t j = 0; j < myLevelUnlocked.length(); ++j) {
                if (*myLevelUnlocked.at(j) == 0) {
                    *myLevelUnlocked.at(j) = 1;
                    line3 = ValueString::fromTextId(0x21FF0304);
                    line3.appendNarrow(" ");
                    line3.append(ValueString::fromTextId(0x21FF01CE));
                    break;
                }
            }
        }
        // Tested apart from the first completion, so a level completed earlier can still be
        // mastered on a later try.
        if (known && outcome.myCreaturesSaved >= outcome.myBonusTarget)
            *myLevelMastered.at(index) = 1;
        if (level != nullptr && !level->tutorialLevel()) {
            if (!myStorageWritable) {
                // The progress stays in memory; the player is told that it cannot be kept, and
                // the message's one entry leads to the main menu.
                myBackDepth = 0;
                askQuestion(TextId_StorageWarning, GameFlowState_MainMenu, next);
                // The entry of the storage message is not the "yes" item, so answerQuestion takes
                // this state.
                myNoState = GameFlowState_MainMenu;
                // The question takes the place of the results, whose message is not built in this
                // case.
                return setUpQuestion(0);
            }
            if (myController != nullptr)
                myController->saveProgress(outcome.myTheme);
        }
    }

    ValueString message = labelled(0x21FF011E, outcome.myCreaturesSaved);
    message.appendNarrow("\n\n");
    message.append(labelled(0x21FF017A, outcome.myCreatureCount));
    message.appendNarrow("\n\n");
    message.append(line3);
    if (PopupBox* popup = popupBox())
        popup->showMessage(message, ValueString::fromTextId(headline), ValueString());
    pageLayout(5);
    myBackDepth = 0;
    return 1;
}

// Picks the state that follows the results: the retry question after a failure, an all-done page,
// or the level list.
void GameFlow::confirmResults(int32_t* next)
{
    LevelWorldLink* level = myController != nullptr ? myController->levelWorld() : nullptr;
    if (level == nullptr) {
        *next = GameFlowState_LevelList;
        return;
    }
    // A copy taken before any reset of the level, since the theme and the counts are needed
    // afterwards.
    const LevelOutcome outcome = level->outcome();
    if (level->tutorialLevel()) {
        if (myController != nullptr)
            myController->saveSettings();
        playMenuMusic();
        *next = GameFlowState_LevelList;
        level->reset();
        return;
    }
    if (outcome.myCreaturesSaved < outcome.mySaveTarget) {
        // Forgets the level's track. A "yes" prepares the level again, and a "no" goes back to the
        // list.
        myModeTrack = -1;
        askQuestion(TextId_RetryQuestion, GameFlowState_PrepareLevel, next);
        myNoState = GameFlowState_BackToLevelList;
        level->reset();
        return;
    }
    level->reset();
    const int32_t levels = myLevelDescriptionIds.length();
    // The pointers let the theme number select one of three separate flags.
    bool* mastered[3] = {&myMasteredTheme0, &myMasteredTheme1, &myMasteredTheme2};
    bool* completed[3] = {&myCompletedTheme0, &myCompletedTheme1, &myCompletedTheme2};
    const bool theme = outcome.myTheme >= 0 && outcome.myTheme <= 2;
    // Both groups of flags are brought up to date and saved before a page is chosen: the level
    // that masters the last set may also complete one.
    bool allMastered = false;
    // Skipped once all three sets are mastered, which leaves allMastered false and so shows the
    // page only once. If sets 0 and 1 are mastered and the last level of set 2 follows, the third
    // flag is set here and the page comes up.
    if (!(myMasteredTheme0 && myMasteredTheme1 && myMasteredTheme2)) {
        if (theme && allSet(myLevelMastered, levels))
            *mastered[outcome.myTheme] = true;
        allMastered = myMasteredTheme0 && myMasteredTheme1 && myMasteredTheme2;
    }
    bool allCompleted = false;
    if (!(myCompletedTheme0 && myCompletedTheme1 && myCompletedTheme2)) {
        if (theme && allSet(myLevelCompleted, levels))
            *completed[outcome.myTheme] = true;
        allCompleted = myCompletedTheme0 && myCompletedTheme1 && myCompletedTheme2;
    }
    if (myController != nullptr)
        myController->saveSettings();
    // Mastery is asked first: when one level finishes both groups, only the mastered page is
    // shown.
    if (allMastered) {
        *next = GameFlowState_AllMastered;
        return;
    }
    if (allCompleted) {
        *next = GameFlowState_AllCompleted;
        return;
    }
    playMenuMusic();
    *next = GameFlowState_LevelList;
}

// Serves both all-done pages; a state other than the mastered one gets the text for completion.
int32_t GameFlow::setUpAllDonePage(int32_t state)
{
    const int32_t message = state == GameFlowState_AllMastered ? 0x21FF02F2 : 0x21FF021D;
    if (PopupBox* popup = popupBox())
        popup->showMessage(ValueString::fromTextId(message), ValueString::fromTextId(0x21FF0151), ValueString());
    pageLayout(6);
    myBackDepth = 0;
    return 1;
}

void GameFlow::drawLoadingScreen(Graphics& graphics)
{
    drawMenuHeader(graphics);
    PopupBox* popup = popupBox();
    Font* font = popup != nullptr ? popup->myFont : nullptr;
    if (font == nullptr || myController == nullptr)
        return;
    const int32_t halfWidth = myController->myScreenWidth >> 1;
    const int32_t halfHeight = myController->myScreenHeight >> 1;
    // Centred by half the text's width: on a screen 320 wide, a text of 100 starts at 160 - 50 =
    // 110.
    font->drawString(graphics, myLoadingText, halfWidth - (font->stringWidth(myLoadingText) >> 1), halfHeight);
    if (mySelectionMarker == nullptr)
        return;
    // The markers are placed by the fixed loading text, not by myLoadingText, so they stand still
    // when the shown text changes. A width of 60 on a 320 screen puts them at 120 and 191.
    const int32_t w = font->stringWidth(ValueString::fromTextId(TextId_Loading));
    mySelectionMarker->draw(graphics, halfWidth - (w >> 1) - 10, halfHeight);
    mySelectionMarker->draw(graphics, halfWidth + (w >> 1) + 1, halfHeight);
}
