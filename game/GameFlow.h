// GameFlow: the screen state machine of the game (only its menu lists and questions so far).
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

#include "core/Array.h"
#include "core/ValueString.h"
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
constexpr int32_t GameFlowState_LevelSetMenu = 41;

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
constexpr int32_t TextId_StorageWarning = 0x21FF033C;
constexpr int32_t TextId_StorageOk = 0x21FF0307;
constexpr int32_t TextId_SoundOption = 0x21FF022B;
constexpr int32_t TextId_VibrationOption = 0x21FF0387;
constexpr int32_t TextId_On = 0x21FF0289;
constexpr int32_t TextId_Off = 0x21FF02F9;

// Front-end image ids.
constexpr uint32_t ImageId_FrameTop = 330;
constexpr uint32_t ImageId_FrameBottom = 732;
constexpr uint32_t ImageId_FrameMiddle = 353;

// The built menu list.
struct MenuList {
    MenuList();
    ~MenuList();

    IntArray myItems;                  // copy of list 0: item text ids (negative: custom texts)
    IntArray myParameters;             // copy of list 1; [3] is the current selection (an item)
    IntArray myLayout;                 // the five layout values last applied
    Array<ValueString> myItemTexts;    // display text of every entry
    Array<ValueString> myTitleTexts;   // title and subtitle
    IntArray myTitleIds;               // copy of list 2
};

class GameFlow : public GameFlowValues {
public:
    explicit GameFlow(GameController* controller);
    ~GameFlow();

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

    GameController* myController;   // not owned

    Array<IntArray> myMenuSpec;
    IntArray myItemIds;
    IntArray myListParams;
    IntArray myTitleIds;
    MenuList myMenuList;
    Font* myFont;   // owned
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

private:
    Array<ValueString> buildTexts(int32_t mode, const IntArray& items, const IntArray& titleIds,
                                  const IntArray& parameters) const;
};
