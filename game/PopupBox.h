// PopupBox: the one box of the game for menus, messages, plain title boxes and full-screen images.
//
// The box knows nothing of what its rows mean: a menu is a list of texts chosen by a bit mask and
// the caller reads back the selected row's item index (myRowItems at mySelection). It lays itself
// out for the logical screen (position, size and PopupLayout_* flags, then a fit to its content),
// wraps and scrolls message texts, moves a menu's selection with wrap-around, answers stylus
// presses in logical coordinates and draws itself with images it does not own.
//
// Everything it reads of the game around it (screen size, the game flow's state and header flag,
// this tick's keys, timer 0, the front-end images, level progress) comes through a PopupHost: the
// game's own (GamePopupHost) unless another is set. Fields are public: the
// game flow and the level read and set several of them (myShown, myFont, myPlainFrame, the
// rectangle, myDrawEnabled), as they always have.
#pragma once

#include "core/containers/Array.h"
#include "core/resources/ValueString.h"

#include <cstdint>

class Animation;
class Font;
class Image;
struct Graphics;

constexpr int32_t PopupKind_None = 0;
constexpr int32_t PopupKind_Menu = 1;
constexpr int32_t PopupKind_Message = 2;
constexpr int32_t PopupKind_Plain = 3;
constexpr int32_t PopupKind_Image = 4;
constexpr int32_t PopupKind_Closed = 6;

constexpr uint32_t PopupLayout_Left = 0x1;
constexpr uint32_t PopupLayout_Right = 0x2;
constexpr uint32_t PopupLayout_Top = 0x4;
constexpr uint32_t PopupLayout_Bottom = 0x8;
constexpr uint32_t PopupLayout_CenterX = 0x10;
constexpr uint32_t PopupLayout_CenterY = 0x20;
constexpr uint32_t PopupLayout_FitWidth = 0x40;
constexpr uint32_t PopupLayout_FitHeight = 0x80;
constexpr uint32_t PopupLayout_FillWidth = 0x100;
constexpr uint32_t PopupLayout_FillHeight = 0x200;

// True when (px, py) lies in the rectangle, its edges included.
bool pointInRect(int32_t px, int32_t py, int32_t x, int32_t y, int32_t w, int32_t h);

// The front-end images the box draws; the game flow owns and loads them. Any may be null.
struct PopupImages {
    Image* myFrameTopImage = nullptr;
    Image* myFrameBottomImage = nullptr;
    Image* myFrameMiddleImage = nullptr;
    Image* myArrowUpImage = nullptr;
    Image* myArrowDownImage = nullptr;
    Image* myLockedIcon = nullptr;
    Image* myMasteredIcon = nullptr;
    Image* myCompletedIcon = nullptr;
    Animation* mySelectionMarker = nullptr;
    Image* myFullScreenImage = nullptr;
};

// The flags of one level of the chosen level set, for the level list's icons.
struct PopupLevelState {
    bool myKnown = false;  // false: the level set has no such level, no icon
    bool myUnlocked = false;
    bool myCompleted = false;
    bool myMastered = false;
};

// What the box reads and changes of the game around it.
class PopupHost {
public:
    virtual ~PopupHost();
    // The logical screen (half the display) and its centre.
    virtual int32_t screenWidth() const = 0;
    virtual int32_t screenHeight() const = 0;
    virtual int32_t screenCenterX() const = 0;
    // The game flow's current state and whether its last draw drew the menu header.
    virtual int32_t flowState() const = 0;
    virtual bool headerDrawn() const = 0;
    // True when every bit of the key-bit mask was pressed this tick.
    virtual bool wasPressed(uint32_t keyBits) const = 0;
    // Timer 0 of the timer bank: running, started with a count, counted down (true: expired now).
    virtual bool isTimerActive(int32_t timer) const = 0;
    virtual void startTimer(int32_t timer, int32_t milliseconds) = 0;
    virtual bool tickTimer(int32_t timer, int32_t milliseconds) = 0;
    // A stylus press on the selected menu row: the game flow confirms it like a confirming key.
    virtual void confirmTap() = 0;
    // The front-end images, or null when there are none.
    virtual const PopupImages* images() const = 0;
    // A full-screen menu needs the three frame images: the game flow creates those it lacks.
    virtual void loadFrameImages() = 0;
    // The level list's flags of level index (the row's line index).
    virtual PopupLevelState levelState(int32_t level) const = 0;
    // The level world's tutorial flag: a tutorial set shows no completed or mastered icons.
    virtual bool tutorialLevel() const = 0;
};

// The one host every popup box starts with: the running game's, made by GamePopupHost.cpp,
// which sees the game through the controller (and so lies above the box).
PopupHost* gamePopupHost();

class PopupBox {
public:
    PopupBox();
    ~PopupBox();

    PopupBox(const PopupBox&) = delete;
    PopupBox& operator=(const PopupBox&) = delete;

    // Not owned; null: the game's own host.
    void setHost(PopupHost* host);
    PopupHost* host() const { return myHost; }

    // Showing. Every show starts with reset: kind, rectangle = the logical screen, flags 0, no
    // image, no titles; rows and lines stay until replaced.
    void reset(int32_t kind);
    // A menu of the items (at most the first 32) whose bit is set in the mask.
    void showMenu(const Array<ValueString>& items, uint32_t mask, ValueString title, ValueString subtitle);
    // One text; the caller lays the box out afterwards (setLayout).
    void showMessage(ValueString text, ValueString title, ValueString subtitle);
    void showPlain(ValueString title, ValueString subtitle);
    // A negative timeout never expires: only the left soft key closes the image.
    void showImage(Image* image, int32_t timeoutMs);
    void setTitles(ValueString title, ValueString subtitle);

    // Placing.
    void setLayout(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags);
    void setResizeLayout(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags);
    // A screen-size change of a message: lays the box out with the stored resize layout, and the
    // layout current before becomes the stored one, so a box follows every rotation.
    void swapResizeLayout();
    void relayout();
    void moveDown(int32_t dy) { myY += dy; }

    // Input and drawing, once per tick and frame.
    void handleKeys(int32_t elapsedMs);
    void moveSelection(int32_t row);
    void handleStylus(int32_t x, int32_t y);
    void draw(Graphics& graphics);

    // The item index of the selected row; -1 when the menu has no rows.
    int32_t selectedItem() const;
    int32_t lineHeight() const;
    int32_t contentWidth() const { return myWidth - 8; }
    int32_t contentHeight() const;

    Font* myFont;    // not owned
    Image* myImage;  // not owned
    Array<ValueString> myRows;
    IntArray myRowItems;
    int32_t myTimeout;
    int32_t myKind;
    ValueString myTitle;
    ValueString mySubtitle;
    bool myPlainFrame;
    int32_t myX;
    int32_t myY;
    int32_t myWidth;
    int32_t myHeight;
    uint32_t myLayoutFlags;
    bool myShown;
    int32_t mySelection;
    Array<ValueString> myLines;
    int32_t myVisibleLines;
    int32_t myScrollPositions;
    int32_t myFirstLine;
    bool myDrawEnabled;
    int32_t myFrameTop;
    bool myFullScreen;
    Array<ValueString> myTitleLines;
    int32_t myMaxLineWidth;
    int32_t myResizeLayout[5];
    int32_t myLastLayout[5];

private:
    void wrapAndFit(const ValueString* text);
    void fitToContent(int32_t width, int32_t height);
    void drawBody(Graphics& graphics, int32_t x, int32_t y, int32_t width, int32_t height);
    void drawTitles(Graphics& graphics, int32_t titleY, int32_t subtitleY);
    // The logical width is 320 and the current screen is a menu page.
    bool compactMenuPage() const;
    int32_t widestLine() const;
    const PopupImages& images() const;

    PopupHost* myHost;  // not owned
};
