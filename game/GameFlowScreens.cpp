// The front end's screens outside the levels: the main menu, the options with the sound switch,
// the help menu and its pages, the about page, the level-set menu with its hidden unlock and the
// level list.
#include "game/GameFlow.h"

#include "core/seams/PlatformServices.h"
#include "core/files/Properties.h"
#include "core/text/String.h"
#include "draw2d/TextLayout.h"
#include "game/DataTables.h"
#include "game/GameController.h"
#include "game/LevelWorldLink.h"
#include "game/PointerState.h"
#include "game/SoundController.h"

#include <initializer_list>

namespace {

// Resizes the array to the list's length and copies the values in order. The test against the
// array's own length keeps each write in range even if the resize leaves it shorter than the list.
void setInts(IntArray& out, std::initializer_list<int32_t> values)
{
    out.resize(static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (int32_t v : values) {
        if (i < out.length())
            *out.at(i) = v;
        ++i;
    }
}

// The corner of the level-set menu that takes the hidden taps.
constexpr int32_t TapCornerSize = 30;
// levelSetTapTick adds one for a press and one for a following tick without a press, so 8 stands
// for four full taps.
constexpr int32_t TapsToUnlock = 8;

}  // namespace

// Without a controller the centre falls back to 0, 0. The popup box is moved last, because the
// shift of 55 is relative to the place the list layout gave it.
void GameFlow::standardMenuLayout()
{
    const int32_t centerX = myController != nullptr ? myController->myScreenCenterX : 0;
    const int32_t centerY = myController != nullptr ? myController->myScreenCenterY : 0;
    layoutList(0, centerX, centerY, 0, 0, 0xF0);
    if (PopupBox* popup = popupBox())
        popup->moveDown(55);
}

// The caller's items must hold at least count values, since the loop has no other bound on them.
// The 1 returned is the soft-key label value that setUpState passes on to setState.
int32_t GameFlow::setUpMenu(const int32_t* items, int32_t count, uint32_t mask, int32_t kind, int32_t title,
                            int32_t selection)
{
    myItemIds.resize(count);
    for (int32_t i = 0; i < myItemIds.length(); ++i)
        *myItemIds.at(i) = items[i];
    // The mask fills slots 0 and 1, the kind slot 2 and the selection slot 3. Bit n of the mask
    // stands for item n, so a menu with all five items on passes 0x1F. The arrays are filled
    // before buildMenu, which takes no arguments.
    setInts(myListParams, {static_cast<int32_t>(mask), static_cast<int32_t>(mask), kind, selection});
    setInts(myTitleIds, {title});
    buildMenu();
    standardMenuLayout();
    return 1;
}

// Unloads a level that is still there before the menu is built, and empties the back stack
// afterwards, so the main menu has no history behind it and setState does not add label bit 2 for
// it.
int32_t GameFlow::setUpMainMenu(int32_t selection)
{
    if (LevelWorldLink* level = myController != nullptr ? myController->levelWorld() : nullptr)
        level->unload();
    const int32_t items[] = {TextId_LevelSets, TextId_Options, TextId_Help, TextId_About, TextId_Quit};
    setUpMenu(items, 5, 0x1F, ListKind_MainMenu, TextId_MainTitle, selection);
    myBackDepth = 0;
    return 1;
}

void GameFlow::buildOptionsList(int32_t kind, int32_t selection)
{
    if (kind != ListKind_Options)
        return;
    // Selections other than 0 and 1 fall back to the first row: 3 becomes 0.
    if (selection != 0 && selection != 1)
        selection = 0;
    LevelWorldLink* level = myController != nullptr ? myController->levelWorld() : nullptr;
    // The options of a paused level do not offer to delete the save files.
    const uint32_t mask = level != nullptr && level->pauseRequested() ? 0x1 : 0x9;
    // The order must match the mask bits. 0x9 has bits 0 and 3 set, which leaves the sound and
    // delete items; 0x1 leaves the sound item alone. Items 1 and 2 are off in both cases.
    const int32_t items[] = {TextId_SoundOption, TextId_VibrationOption, 0x21FF0231, TextId_DeleteSaves};
    setUpMenu(items, 4, mask, ListKind_Options, TextId_Options, selection);
}

// Flips the sound setting for option 0 and ignores other options. Vibration is switched off in
// both directions of the flip, and the music is then brought in line with the new setting.
void GameFlow::applySoundOption(int32_t option)
{
    SoundController* sound = myController != nullptr ? myController->soundController() : nullptr;
    if (option != 0 || sound == nullptr)
        return;
    // Read before the flip, because the choice between stopping and starting music below depends
    // on the old value.
    const bool wasOn = sound->soundOn();
    sound->setSoundEnabled(!wasOn);
    sound->setVibrationOn(false);
    sound->setVibrationEnabled(false);
    // The setting has already changed here; a platform that does not allow sound only skips
    // stopping or starting a track.
    PlatformServices* platform = platformServices();
    if (platform == nullptr || !platform->allowsSound())
        return;
    if (wasOn) {
        sound->stop(true);
        myModeTrack = -1;
    } else if (levelLoaded()) {
        sound->play(0);
    } else {
        playMenuMusic();
    }
}

// Does nothing without both a popup box and a controller. The same x goes into both layouts.
void GameFlow::pageLayout(int32_t x)
{
    PopupBox* popup = popupBox();
    if (popup == nullptr || myController == nullptr)
        return;
    const int32_t centerX = myController->myScreenCenterX;
    const int32_t centerY = myController->myScreenCenterY;
    popup->setLayout(x, centerY + 55, centerX, centerY - 60, 0x61);
    // The fixed numbers are what the formula above gives for the turned screen. At width 320 they
    // fit a centre of 120, 160: 160 + 55 = 215 and 160 - 60 = 100. Otherwise they fit a centre of
    // 160, 120, giving 175 and 60. A change to the offsets 55 and 60 must be made in both places.
    if (myController->myScreenWidth == 320)
        popup->setResizeLayout(x, 215, 120, 100, 0x61);
    else
        popup->setResizeLayout(x, 175, 160, 60, 0x61);
}

// Picks message and title by state, shows them and then places the box. It returns 0, so any label
// on a help page comes from setState, which adds bit 2 when there is history.
int32_t GameFlow::setUpPage(int32_t state)
{
    ValueString message;
    int32_t title = 0;
    switch (state) {
    case GameFlowState_HelpPageA:
        message = ValueString::fromTextId(0x21FF01AE);
        title = 0x21FF0209;
        break;
    case GameFlowState_HelpSet0:
        message = ValueString::fromTextId(0x21FF0168);
        title = 0x21FF01C7;
        break;
    case GameFlowState_HelpSet2:
        message = ValueString::fromTextId(0x21FF01BF);
        title = 0x21FF0378;
        break;
    case GameFlowState_HelpSet1:
        message = ValueString::fromTextId(0x21FF0146);
        title = 0x21FF0336;
        break;
    // The remaining help state, HelpPageB, lands here. Its first two texts are joined directly,
    // and each of the three parts follows after a blank line.
    default: {
        const int32_t parts[] = {0x21FF0191, 0x21FF02BD, 0x21FF0119};
        message = ValueString::fromTextId(0x21FF0237);
        message.append(ValueString::fromTextId(0x21FF01D7));
        for (int32_t id : parts) {
            message.appendNarrow("\n\n");
            message.append(ValueString::fromTextId(id));
        }
        title = 0x21FF02FB;
        break;
    }
    }
    if (PopupBox* popup = popupBox())
        popup->showMessage(message, ValueString::fromTextId(title), ValueString());
    pageLayout(5);
    return 0;
}

int32_t GameFlow::setUpAbout()
{
    String tagText;
    buildTagString(tagText);
    ValueString tag(tagText.chars());
    // The six slots are written only if the resize gave exactly six, so no index can miss.
    myAboutArgs.resize(6);
    if (myAboutArgs.length() == 6) {
        *myAboutArgs.at(0) = ValueString("Quorvel");
        *myAboutArgs.at(1) = myController != nullptr ? myController->myVersionText : ValueString();
        *myAboutArgs.at(2) = ValueString::fromTextId(0x21FF02B8);
        *myAboutArgs.at(3) = ValueString::fromTextId(0x21FF030D);
        *myAboutArgs.at(4) = ValueString::fromTextId(0x21FF01E8);
        *myAboutArgs.at(5) = ValueString();
    }
    // The substitution upper-cases every argument: the page names the game "QUORVEL".
    ValueString message = substituteArgs(ValueString::fromTextId(0x21FF034C), myAboutArgs);
    message.append(ValueString::fromTextId(0x21FF0325));
    // The tag is appended after the substitution and so misses its upper-casing; it is converted
    // here on its own.
    message.append(tag.toUpperCase());
    if (PopupBox* popup = popupBox()) {
        popup->showMessage(message, ValueString::fromTextId(TextId_About), ValueString());
        popup->relayout();
    }
    pageLayout(6);
    return 0;
}

// Finds the row for the menu item and works through it: load the table groups, take the three id
// lists, release groups, then set up progress. An unknown item or missing tables leaves the
// current set untouched.
void GameFlow::chooseLevelSet(int32_t item)
{
    DataTables* tables = myController != nullptr ? myController->dataTables() : nullptr;
    LevelWorldLink* level = myController != nullptr ? myController->levelWorld() : nullptr;
    if (tables == nullptr)
        return;
    struct LevelSet {
        int32_t myItem;
        int32_t mySet;  // -1: the tutorial
        int32_t myUnloadFirst[3];
        int32_t myLoad[2];
        int32_t myUnloadThen[3];
        int32_t myLoadLast;
        int32_t myLists[3];
        int32_t myUnloadAfterTwo;
        int32_t myUnloadAfterThree;
    };
    // The columns are used from left to right. For TextId_Set0 that means: load 457 and 790, take
    // lists 49 and 54, unload 457, take list 6, unload 790.
    const LevelSet sets[] = {
        {TextId_TutorialSet, -1, {636, 767, 457}, {748, 0}, {386, 393, 790}, 484, {51, 39, 43}, 0, 0},
        {TextId_Set0, 0, {0, 0, 0}, {457, 790}, {0, 0, 0}, 0, {49, 54, 6}, 457, 790},
        {TextId_Set2, 2, {0, 0, 0}, {636, 386}, {0, 0, 0}, 0, {81, 33, 59}, 636, 386},
        {TextId_Set1, 1, {457, 0, 0}, {767, 393}, {0, 0, 0}, 0, {18, 47, 62}, 767, 393},
    };
    const LevelSet* chosen = nullptr;
    for (const LevelSet& set : sets)
        if (set.myItem == item)
            chosen = &set;
    if (chosen == nullptr)
        return;

    myLevelSetTitle = item;
    // Group 0 is none: the tables ignore unknown groups, but the steps are skipped anyway.
    for (int32_t group : chosen->myUnloadFirst)
        if (group != 0)
            tables->unloadGroup(group);
    for (int32_t group : chosen->myLoad)
        if (group != 0)
            tables->loadGroup(group);
    for (int32_t group : chosen->myUnloadThen)
        if (group != 0)
            tables->unloadGroup(group);
    if (chosen->myLoadLast != 0)
        tables->loadGroup(chosen->myLoadLast);
    // The lists are taken in step with the unloading: two before the first group goes, the third
    // before the second group goes. Moving an unload up would drop a group before its list has
    // been taken.
    myLevelDescriptionIds.assign(tables->list(chosen->myLists[0]));
    myLevelObjectIds.assign(tables->list(chosen->myLists[1]));
    if (chosen->myUnloadAfterTwo != 0)
        tables->unloadGroup(chosen->myUnloadAfterTwo);
    myLevelMaskIds.assign(tables->list(chosen->myLists[2]));
    if (chosen->myUnloadAfterThree != 0)
        tables->unloadGroup(chosen->myUnloadAfterThree);

    if (chosen->mySet < 0) {
        // The tutorial keeps its progress in memory only: every level open, none done.
        myLevelCompleted.resize(4);
        myLevelUnlocked.resize(4);
        myLevelMastered.resize(4);
        for (int32_t i = 0; i < myLevelUnlocked.length(); ++i)
            *myLevelUnlocked.at(i) = 1;
    } else if (myController != nullptr) {
        myController->loadProgress(chosen->mySet);
    }
    if (level != nullptr)
        level->setTutorialLevel(chosen->mySet < 0);
    // This comes after the progress is set up, so that loading cannot overwrite it. Only the
    // unlocked flags change; completed and mastered keep their values. Taps that reach the limit
    // take effect the next time a set is chosen.
    if (myAllLevelsUnlocked)
        for (int32_t i = 0; i < myLevelUnlocked.length(); ++i)
            *myLevelUnlocked.at(i) = 1;
}

// The count's parity is the state: even waits for a press in the corner, odd for a tick without
// one. A press in the corner while the count is odd adds nothing. The flag is set on the call
// after the count has reached 8.
void GameFlow::levelSetTapTick()
{
    if (myTapCount >= TapsToUnlock) {
        myAllLevelsUnlocked = true;
        return;
    }
    PointerState* pointer = myController != nullptr ? myController->pointerState() : nullptr;
    // A consumed press keeps its y: no press is told by x alone.
    const bool pressed = pointer != nullptr && pointer->pressX() != -1;
    const int32_t x = pressed ? pointer->pressX() : -1;
    const int32_t y = pressed ? pointer->pressY() : -1;
    // Both edges count, so x and y from 0 to 30 are inside.
    if (pressed && x >= 0 && x <= TapCornerSize && y >= 0 && y <= TapCornerSize) {
        if ((myTapCount & 1) == 0)
            ++myTapCount;
    } else if (!pressed) {
        if ((myTapCount & 1) == 1)
            ++myTapCount;
    } else {
        // A press outside the corner starts the sequence over.
        myTapCount = 0;
    }
}

// Needs the lists and the title that chooseLevelSet stored; the description ids serve directly as
// the menu items.
int32_t GameFlow::setUpLevelList(int32_t selection)
{
    const int32_t count = myLevelDescriptionIds.length();
    // One bit per level: three levels give 7, none gives 0. Shifting a 32-bit value by 32 is
    // undefined, so 32 or more levels take the full mask instead.
    const uint32_t mask = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1u;
    myItemIds.assign(myLevelDescriptionIds);
    setInts(myListParams, {static_cast<int32_t>(mask), static_cast<int32_t>(mask), ListKind_Levels, selection});
    setInts(myTitleIds, {myLevelSetTitle});
    buildMenu();
    if (PopupBox* popup = popupBox(); popup != nullptr && myController != nullptr) {
        const int32_t centerX = myController->myScreenCenterX;
        const int32_t centerY = myController->myScreenCenterY;
        popup->setLayout(centerX, centerY + 55, 0, centerY - 60, 0x70);
        popup->setResizeLayout(centerX, centerY + 55, 0, centerY - 60, 0x70);
    }
    return 1;
}
