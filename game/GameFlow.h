// GameFlow: the screen state machine of the game.
//
// Every screen outside a running level is one of its states; setState leaves the current one,
// may redirect the change, builds the new screen and sets the soft-key labels, and update runs
// one tick. States 100 and above belong to the level world (LevelWorldLink). A bounded back stack
// (selection << 16 | state, ten entries, the oldest dropped when full) lets Back return to the
// menu the player came from with the same entry selected.
//
// Every menu of the front end is described by three small integer lists in myMenuSpec (item
// text ids, the parameters {shown mask, shown mask, list kind, selected item}, title and subtitle
// ids) and turned into a PopupBox menu by listAction: build, lay out, draw and select. The
// selection kept in the built list's parameters is an item index, not a row, so a menu rebuilt
// (going back, a screen-size change, a toggled option) selects the same entry even when rows
// above it are hidden. Questions are asked by storing their text in myCustomTexts[0] and
// entering GameFlowState_Confirm; setUpQuestion builds the yes/no menu.
//
// The flow reaches the controller's members (popup box, key state, sound controller, drawing
// record, logical screen) through myController, which is not owned. It owns the front-end images
// and the selection marker; loading them belongs to the boot sequence, except the three frame
// pieces, which a full-screen menu makes on demand (loadFrameImages).
#pragma once

#include "core/containers/Array.h"
#include "core/resources/ValueString.h"
#include "game/GameFlowValues.h"
#include "game/PopupBox.h"

#include <cstdint>

class Animation;
class Font;
struct SoftKeyPositions;
class GameController;
class Image;
struct Graphics;

constexpr int32_t GameFlowState_Back = 1;
constexpr int32_t GameFlowState_Confirm = 34;

constexpr int32_t ListAction_Build = 0;
constexpr int32_t ListAction_Layout = 1;
constexpr int32_t ListAction_Draw = 2;
constexpr int32_t ListAction_Select = 3;

// List kinds (parameter 2 of a menu description); negative: the texts are made at every build.
constexpr int32_t ListKind_Languages = -1;
constexpr int32_t ListKind_MainMenu = -2;
constexpr int32_t ListKind_Menu = -3;
constexpr int32_t ListKind_Options = -5;
constexpr int32_t ListKind_Question = -6;
constexpr int32_t ListKind_LevelSets = -7;
constexpr int32_t ListKind_Levels = -8;

// Texts the menu code names.
constexpr int32_t TextId_NoText = 0x7FFF;
constexpr int32_t TextId_Yes = 0x21FF02A3;
constexpr int32_t TextId_No = 0x21FF02C0;
constexpr int32_t TextId_StorageOk = 0x21FF0307;
constexpr int32_t TextId_SoundOption = 0x21FF022B;
constexpr int32_t TextId_VibrationOption = 0x21FF0387;
constexpr int32_t TextId_On = 0x21FF0289;
constexpr int32_t TextId_Off = 0x21FF02F9;

// Front-end image ids.
constexpr uint32_t ImageId_FrameTop = 330;
constexpr uint32_t ImageId_FrameBottom = 732;
constexpr uint32_t ImageId_FrameMiddle = 353;

// ---- The remaining game-flow states (the others are in GameFlowValues.h and above).
constexpr int32_t GameFlowState_Boot = 2;
constexpr int32_t GameFlowState_InitSystem = 3;
constexpr int32_t GameFlowState_LoadSounds = 4;
constexpr int32_t GameFlowState_Intro = 5;
constexpr int32_t GameFlowState_LoadSettings = 8;
constexpr int32_t GameFlowState_AskSound = 9;
constexpr int32_t GameFlowState_SoundYes = 10;
constexpr int32_t GameFlowState_SoundNo = 11;
constexpr int32_t GameFlowState_LogoLoad = 15;
constexpr int32_t GameFlowState_SplashScreen = 17;
constexpr int32_t GameFlowState_MenuEntry = 20;
constexpr int32_t GameFlowState_DeleteSaves = 23;
constexpr int32_t GameFlowState_HelpPageA = 25;
constexpr int32_t GameFlowState_HelpSet0 = 27;
constexpr int32_t GameFlowState_HelpSet2 = 28;
constexpr int32_t GameFlowState_HelpSet1 = 29;
constexpr int32_t GameFlowState_HelpPageB = 30;
constexpr int32_t GameFlowState_About = 31;
constexpr int32_t GameFlowState_PauseMenu = 33;
constexpr int32_t GameFlowState_Quit = 38;
constexpr int32_t GameFlowState_LevelResults = 43;
constexpr int32_t GameFlowState_LeaveLevel = 47;
constexpr int32_t GameFlowState_ResumeWithNuke = 48;
constexpr int32_t GameFlowState_PrepareLevel = 49;
constexpr int32_t GameFlowState_LoadLevel = 50;
constexpr int32_t GameFlowState_AllMastered = 51;
constexpr int32_t GameFlowState_AllCompleted = 52;
constexpr int32_t GameFlowState_BackToLevelList = 53;
constexpr int32_t GameFlowState_PlayStart = 100;
constexpr int32_t GameFlowState_PlayTutorial = 101;
constexpr int32_t GameFlowState_Playing = 102;

// The step of level entry after the level refused to load.
constexpr int32_t LevelEntry_Refused = 3;

// The back stack's size; a push onto a full stack drops the oldest entry.
constexpr int32_t BackStackSize = 10;

// Menu entries and questions the flow names.
constexpr int32_t TextId_LevelSets = 0x21FF0128;
constexpr int32_t TextId_Options = 0x21FF01F2;
constexpr int32_t TextId_Help = 0x21FF012E;
constexpr int32_t TextId_About = 0x21FF0272;
constexpr int32_t TextId_Quit = 0x21FF01A3;
constexpr int32_t TextId_MainTitle = 0x21FF021B;
constexpr int32_t TextId_DeleteSaves = 0x21FF02E7;
constexpr int32_t TextId_QuitQuestion = 0x21FF02FA;
constexpr int32_t TextId_DeleteQuestion = 0x21FF0245;
constexpr int32_t TextId_SoundQuestion = 0x21FF01DB;
constexpr int32_t TextId_RetryQuestion = 0x21FF025B;
constexpr int32_t TextId_NukeQuestion = 0x21FF031F;
constexpr int32_t TextId_LeaveQuestion = 0x21FF0135;
constexpr int32_t TextId_Resume = 0x21FF0354;
constexpr int32_t TextId_FastForward = 0x21FF029C;
constexpr int32_t TextId_Nuke = 0x21FF033E;
constexpr int32_t TextId_LeaveLevel = 0x21FF021B;
constexpr int32_t TextId_HelpPageA = 0x21FF0233;
constexpr int32_t TextId_HelpPageB = 0x21FF0240;
constexpr int32_t TextId_HelpSet0 = 0x21FF01F6;
constexpr int32_t TextId_HelpSet1 = 0x21FF0380;
constexpr int32_t TextId_HelpSet2 = 0x21FF0321;
constexpr int32_t TextId_TutorialSet = 0x21FF029D;
constexpr int32_t TextId_Set0 = 0x21FF01F6;
constexpr int32_t TextId_Set2 = 0x21FF0321;
constexpr int32_t TextId_Set1 = 0x21FF0380;
constexpr int32_t TextId_Loading = 0x21FF02B4;

// The values of an int-list resource in order, leaving out 0x02000000 to 0x02FFFFFF; the
// resource stays loaded. Empty when it does not load.
IntArray loadIdList(uint32_t resourceId);

// The built menu list.
struct MenuList {
    MenuList();
    ~MenuList();

    IntArray myItems;                 // copy of list 0: item text ids (negative: custom texts)
    IntArray myParameters;            // copy of list 1; [3] is the current selection (an item)
    IntArray myLayout;                // the five layout values last applied
    Array<ValueString> myItemTexts;   // display text of every entry
    Array<ValueString> myTitleTexts;  // title and subtitle
    IntArray myTitleIds;              // copy of list 2
};

class GameFlow : public GameFlowValues {
public:
    explicit GameFlow(GameController* controller);
    ~GameFlow();
    // False when one of the tables the constructor sizes could not be allocated.
    bool isComplete() const;

    GameFlow(const GameFlow&) = delete;
    GameFlow& operator=(const GameFlow&) = delete;

    // The four actions on a menu list; only list 0 is shown (other lists are copied by a build
    // and otherwise left alone).
    void listAction(int32_t list, int32_t action, Array<IntArray>& definition, MenuList& menu);
    // Mode 0: the entries' display texts; mode 1: title and subtitle; other modes: none.
    Array<ValueString> buildItemTexts(int32_t mode, const IntArray& parameters);
    void layoutList(int32_t list, int32_t x, int32_t y, int32_t width, int32_t height, int32_t flags);
    // myItemIds, myListParams and myTitleIds become the three lists of myMenuSpec, then the menu
    // is built.
    void buildMenu();
    // The banner behind menus.
    void drawMenuHeader(Graphics& graphics);
    // The set-up of the question state: the yes/no menu (or the storage message's single entry)
    // for the question in myCustomTexts[0], "no" selected, laid out at the centre; returns the
    // soft-key labels (select, and back when the back stack holds entries).
    int32_t setUpQuestion(int32_t selection);
    // The state a chosen entry leads to: myYesState for the yes entry, else myNoState.
    int32_t answerQuestion(int32_t itemTextId);
    // Leaving the question state: no question, and the defaults of the two answer states.
    void leaveQuestion();
    // True when the current question is the storage message.
    bool questionIsStorageMessage() const;
    // Title and subtitle of a question: split at the first '|'.
    static void splitQuestion(const ValueString& question, ValueString* title, ValueString* subtitle);

    // A stylus press on the soft-key areas at the bottom corners (15 x 16, edges included): the
    // left one confirms, else the right one cancels. The positions are the soft keys' settings
    // for landscape (logical height below width) or portrait; -1 counts as 0.
    void tapSoftKeys(int32_t x, int32_t y, const SoftKeyPositions& positions);

    // The three frame pieces a full-screen menu needs, made when missing.
    void loadFrameImages();
    PopupImages popupImages() const;
    PopupBox* popupBox() const;

    // The display text of an entry value: a localised text, or -k for custom text k.
    ValueString entryText(int32_t value) const;

    GameController* myController;  // not owned

    Array<IntArray> myMenuSpec;
    IntArray myItemIds;
    IntArray myListParams;
    IntArray myTitleIds;
    MenuList myMenuList;
    Font* myFont;  // owned
    bool myAnswerYes;
    int32_t myYesState;
    int32_t myNoState;
    IntArray myBackStack;
    int32_t myBackDepth;

    // Front-end images and the selection marker, owned.
    Image* myHeaderImage;
    Image* myFullScreenImage;
    Image* myBannerImage;
    Image* myBannerImage320;
    Image* myBannerStripImage;
    Image* myFrameTopImage;
    Image* myFrameBottomImage;
    Image* myFrameMiddleImage;
    Animation* mySelectionMarker;
    Image* myArrowUpImage;
    Image* myArrowDownImage;
    Image* myLockedIcon;
    Image* myMasteredIcon;
    Image* myCompletedIcon;

    bool myConfirm;
    bool myCancel;
    bool myBack;
    // 0: the current question, 1 and 2: its title and subtitle parts, 3: unused.
    Array<ValueString> myCustomTexts;
    Array<ValueString> myLanguageNames;
    // One list of one value: the tick's elapsed milliseconds for the select action.
    Array<IntArray> myListTick;
    // One list of five values: the layout for the layout action.
    Array<IntArray> myListLayout;
    bool myHeaderDrawn;

    // ---- The state machine: states, transitions, back stack, boot, pages, level sets, level
    // entry, pause and results (GameFlowStates.cpp, GameFlowBoot.cpp, GameFlowScreens.cpp,
    // GameFlowLevel.cpp).

    // One tick: input, power notifications, the state's tick, a requested state change, the
    // popup box's keys and the music restart.
    void update(int32_t ms);
    // The current screen, then the popup box.
    void draw(Graphics& graphics);
    // Leaves the current state and enters next (or where next redirects): leaving, redirecting,
    // the set-up with its soft-key labels, then the state.
    void setState(int32_t next);
    // Pushes (selection << 16 | state) of the current menu; a full stack drops its oldest entry.
    void pushHistory();

    // In the logo states (12, 13, 14 and 16) the title logo is centred on the logical screen again.
    void centreTitleLogo();
    void loadMenuImages();
    void unloadMenuImages();
    void reloadTexts();
    void loadItemLists();
    void buildOptionsList(int32_t kind, int32_t selection);
    void applySoundOption(int32_t option);
    void enterLevelStep();
    void startModeMusic();

    // Per level of the chosen set (with myLevelDescriptionIds and the progress of GameFlowValues).
    IntArray myLevelObjectIds;
    IntArray myLevelMaskIds;
    bool myLevelReady = false;
    int32_t myLevelSetTitle = 0;
    int32_t mySplashStep = 0;
    int32_t myTitleX = 0;
    int32_t myTitleY = 0;
    Image* myTitleImage = nullptr;   // owned
    Image* mySplashImage = nullptr;  // not owned
    // The logo reveal's images (the last is myTitleImage, not owned here), then the splash screens.
    Image** mySplashImages = nullptr;
    int32_t mySplashCount = 0;
    bool mySplashHoldsLogo = false;  // the last entry is myTitleImage
    int32_t myTapCount = 0;
    int32_t myModeTrack = -1;
    int32_t myNextSplash = 0;
    ValueString myLoadingText;
    Array<ValueString> myAboutArgs;
    bool myMenuEntered = false;
    int32_t myTickCount = 0;
    int32_t mySilence = -1;
    int32_t myLevelEntryStep = 0;

private:
    void destroyFlowState();
    void frontEndTick(int32_t ms, bool anyKey, int32_t popupKind, int32_t* next);
    void playTick(int32_t ms, bool powerPause, int32_t* next);
    void cancelStep(int32_t* next);
    void confirmStep(int32_t item, int32_t* next);
    void stateTick(int32_t ms, bool anyKey, int32_t popupKind, int32_t* next);
    // The redirecting steps of setState: next may become another state (1 pops the back stack
    // and gives the selection to restore).
    void redirect(int32_t* next, int32_t* selection);
    // The set-up of the state entered; returns its soft-key labels. The results may turn next
    // into the storage message.
    int32_t setUpState(int32_t* next, int32_t selection);
    void musicRestart();
    void playMenuMusic();
    void freeSplashImages();
    void askQuestion(int32_t textId, int32_t yesState, int32_t* next);
    bool levelLoaded() const;
    int32_t setUpMainMenu(int32_t selection);
    int32_t setUpMenu(const int32_t* items, int32_t count, uint32_t mask, int32_t kind, int32_t title,
                      int32_t selection);
    int32_t setUpPage(int32_t state);
    int32_t setUpAbout();
    void standardMenuLayout();
    void pageLayout(int32_t x);
    void chooseLevelSet(int32_t item);
    void levelSetTapTick();
    int32_t setUpLevelList(int32_t selection);
    int32_t setUpPauseMenu(int32_t selection);
    // The ways back into play from the pause menu.
    enum ResumeWay { Resume_Back, Resume_Entry, Resume_FastForward, Resume_Nuke };
    void resumePlay(ResumeWay way);
    bool questionIs(int32_t textId) const;
    int32_t setUpBootState(int32_t state);
    void bootTick(int32_t ms, bool anyKey, int32_t popupKind, int32_t* next);
    int32_t setUpResults(int32_t* next);
    void confirmResults(int32_t* next);
    int32_t setUpAllDonePage(int32_t state);
    // A text box under the header (the intro texts): laid out for this screen, with the other
    // orientation's layout stored for a turn of the screen.
    void layoutTextBox(PopupBox* popup);
    void showIntroAgain();
    void drawLoadingScreen(Graphics& graphics);
    void drawBootText(Graphics& graphics);
    void drawBlinds(Graphics& graphics);

    Array<ValueString> buildTexts(int32_t mode, const IntArray& items, const IntArray& titleIds,
                                  const IntArray& parameters) const;
};
