/*
 * Lays out, draws and steers a framed box that holds a menu, a scrollable message, bare titles or
 * a picture. A show method resets the box and stores its content; setLayout aligns the box to the
 * screen, and relayout breaks text into lines, fits the box and marks it shown. Screen size, keys,
 * timers, images and the game-flow state come from the host. handleKeys and handleStylus change
 * the selection or the first visible line, which draw reads. On wide menu pages draw itself
 * overwrites the position, size and visible line count, so later input works with those values.
 */
#include "game/PopupBox.h"

#include "draw2d/Animation.h"
#include "draw2d/Font.h"
#include "draw2d/Graphics.h"
#include "draw2d/Image.h"
#include "draw2d/TextLayout.h"
#include "game/GameFlowValues.h"
#include "game/KeyState.h"

#include <cstdint>

namespace {

// A message wraps to this width on the wide screens whose menu pages use the compact geometry.
constexpr int32_t WideScreenWrapWidth = 215;
// Frame images are centred: 226 pixels wide, middle rows from 85 below the top image's top.
constexpr int32_t FrameHalfWidth = 113;
constexpr int32_t FrameMiddleStart = 85;
constexpr int32_t FrameTallLimit = 170;

int32_t imageWidth(const Image* image) { return image != nullptr ? image->width() : 0; }

int32_t imageHeight(const Image* image) { return image != nullptr ? image->height() : 0; }

void drawImageAt(Graphics& graphics, const Image* image, int32_t x, int32_t y)
{
    if (image != nullptr)
        image->drawAnchored(&graphics, x, y, Anchor_TopLeft);
}

int32_t minInt(int32_t a, int32_t b) { return a < b ? a : b; }

int32_t maxInt(int32_t a, int32_t b) { return a > b ? a : b; }

void storeLayout(int32_t* out, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags)
{
    out[0] = x;
    out[1] = y;
    out[2] = width;
    out[3] = height;
    out[4] = static_cast<int32_t>(flags);
}

bool inStates(int32_t state, const int32_t* states, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (states[i] == state)
            return true;
    return false;
}

// Aligns one axis of a layout: fill and fit take the size from the screen, then the position
// moves from the named edge or centre to the left or top edge.
void alignAxis(int32_t* position, int32_t* size, int32_t screen, bool centered, bool endAligned, bool takeScreen)
{
    // A centred axis takes the whole screen, an end-aligned one the space before its position, any
    // other the space after it. On a screen of 240, centred at 120 gives size 240 and then
    // position 0; end-aligned at 200 gives size 200 and position 0; plain at 20 gives size 220.
    if (takeScreen)
        *size = centered ? screen : endAligned ? *position : screen - *position;
    if (centered)
        *position -= *size / 2;
    else if (endAligned)
        *position -= *size;
}

void fitAxis(int32_t* position, int32_t* size, int32_t content, bool fit, bool centered, bool endAligned)
{
    if (!fit)
        return;
    // The space given up moves the box so that its centre or far edge stays put: position 0, size
    // 240 and content 100 leave 140, so a centred box moves to 70 and an end-aligned one to 140.
    const int32_t slack = *size - content;
    if (centered)
        *position += slack / 2;
    else if (endAligned)
        *position += slack;
    *size = content;
}

const PopupImages theNoImages;

}  // namespace

bool pointInRect(int32_t px, int32_t py, int32_t x, int32_t y, int32_t w, int32_t h)
{
    // The far edges count as inside, so a row 12 high accepts 13 pixel rows. handleStylus stops at
    // the first hit, which gives a shared edge to the upper row.
    return px >= x && px <= x + w && py >= y && py <= y + h;
}

PopupHost::~PopupHost() {}

PopupBox::PopupBox()
    : myFont(nullptr), myImage(nullptr), myTimeout(0), myKind(PopupKind_None), myPlainFrame(false), myX(0), myY(0),
      myWidth(0), myHeight(0), myLayoutFlags(0), myShown(false), mySelection(0), myVisibleLines(0),
      myScrollPositions(0), myFirstLine(0), myDrawEnabled(true), myFrameTop(0), myFullScreen(false),
      myMaxLineWidth(0), myResizeLayout{0, 0, 0, 0, 0}, myLastLayout{0, 0, 0, 0, 0}, myHost(gamePopupHost())
{}

PopupBox::~PopupBox() {}

// Null selects the default host. myHost is used without a null test in this class, so
// gamePopupHost has to return a host.
void PopupBox::setHost(PopupHost* host) { myHost = host != nullptr ? host : gamePopupHost(); }

const PopupImages& PopupBox::images() const
{
    const PopupImages* images = myHost->images();
    return images != nullptr ? *images : theNoImages;
}

int32_t PopupBox::lineHeight() const { return myFont != nullptr ? myFont->lineHeight() : 0; }

int32_t PopupBox::contentHeight() const
{
    // The 4 pixels match the margin that wrapAndFit adds. Each title takes a line plus 2: height
    // 100 with 12-pixel lines and one title leaves 100 - 4 - 14 = 82.
    int32_t height = myHeight - 4;
    if (!myTitle.isEmpty())
        height -= lineHeight() + 2;
    if (!mySubtitle.isEmpty())
        height -= lineHeight() + 2;
    return height;
}

// draw, drawBody and handleStylus share this test, so the tap areas switch geometry together with
// the drawing.
bool PopupBox::compactMenuPage() const { return myHost->screenWidth() == 320 && myHost->headerDrawn(); }

int32_t PopupBox::widestLine() const
{
    int32_t widest = 0;
    if (myFont == nullptr)
        return 0;
    for (int32_t i = 0; i < myLines.length(); ++i)
        widest = maxInt(widest, myFont->stringWidth(*myLines.at(i)));
    return widest;
}

int32_t PopupBox::selectedItem() const
{
    // The selection counts the rows the mask kept, and myRowItems leads back to the index in the
    // list given to showMenu. An empty menu yields -1.
    if (mySelection < 0 || mySelection >= myRowItems.length())
        return -1;
    return *myRowItems.at(mySelection);
}

void PopupBox::reset(int32_t kind)
{
    myFullScreen = false;
    myShown = false;
    myKind = kind;
    myX = 0;
    myY = 0;
    myWidth = myHost->screenWidth();
    myHeight = myHost->screenHeight();
    myLayoutFlags = 0;
    myImage = nullptr;
    myTitle = ValueString();
    mySubtitle = ValueString();
}

void PopupBox::setTitles(ValueString title, ValueString subtitle)
{
    myTitle = title;
    mySubtitle = subtitle;
}

void PopupBox::showMenu(const Array<ValueString>& items, uint32_t mask, ValueString title, ValueString subtitle)
{
    reset(PopupKind_Menu);
    // Only the first 32 items have a mask bit.
    const int32_t n = minInt(items.length(), 32);
    int32_t shown = 0;
    for (int32_t i = 0; i < n; ++i)
        if ((mask >> i) & 1u)
            ++shown;
    // Rows are the masked items packed together: mask 0b1011 over four items gives rows 0, 1 and 2
    // for items 0, 1 and 3.
    myRows.resize(shown);
    myRowItems.resize(shown);
    int32_t row = 0;
    for (int32_t i = 0; i < n && row < myRows.length() && row < myRowItems.length(); ++i) {
        if (((mask >> i) & 1u) == 0)
            continue;
        *myRows.at(row) = *items.at(i);
        *myRowItems.at(row) = i;
        ++row;
    }
    mySelection = 0;
    setTitles(title, subtitle);
    // myFullScreen has to be set before setLayout, because the relayout inside it wraps the title
    // only when the flag is on. That call has also laid out the menu, hence the early return.
    if (!title.isEmpty() && title.equals(ValueString::fromTextId(TextId_StorageWarning))) {
        myFullScreen = true;
        setLayout(6, 6, myHost->screenWidth() - 20, myHost->screenHeight() - 12, PopupLayout_Left);
        return;
    }
    relayout();
}

void PopupBox::showMessage(ValueString text, ValueString title, ValueString subtitle)
{
    reset(PopupKind_Message);
    myRows.resize(1);
    if (myRows.length() == 1)
        *myRows.at(0) = text;
    // There is no relayout here: reset cleared myShown, so the message stays hidden until a layout
    // call wraps its text.
    setTitles(title, subtitle);
}

void PopupBox::showPlain(ValueString title, ValueString subtitle)
{
    reset(PopupKind_Plain);
    myTimeout = 0;
    setTitles(title, subtitle);
    relayout();
}

void PopupBox::showImage(Image* image, int32_t timeoutMs)
{
    reset(PopupKind_Image);
    myImage = image;
    // A negative time becomes INT32_MAX milliseconds, nearly 25 days, so in practice only the soft
    // key closes the picture.
    myTimeout = timeoutMs < 0 ? INT32_MAX : timeoutMs;
    relayout();
}

void PopupBox::setLayout(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags)
{
    // The request is stored as given, before alignment, so swapResizeLayout can apply it again to
    // a different screen size.
    storeLayout(myLastLayout, x, y, width, height, flags);
    myX = x;
    myY = y;
    myWidth = width;
    myHeight = height;
    myLayoutFlags = flags;
    alignAxis(&myX, &myWidth, myHost->screenWidth(), (flags & PopupLayout_CenterX) != 0,
              (flags & PopupLayout_Right) != 0, (flags & (PopupLayout_FillWidth | PopupLayout_FitWidth)) != 0);
    alignAxis(&myY, &myHeight, myHost->screenHeight(), (flags & PopupLayout_CenterY) != 0,
              (flags & PopupLayout_Bottom) != 0, (flags & (PopupLayout_FillHeight | PopupLayout_FitHeight)) != 0);
    relayout();
}

void PopupBox::setResizeLayout(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags)
{
    storeLayout(myResizeLayout, x, y, width, height, flags);
}

void PopupBox::swapResizeLayout()
{
    // setLayout overwrites myLastLayout, so the old request is saved first. It then becomes the
    // resize layout, and a second swap brings it back.
    int32_t previous[5];
    for (int32_t i = 0; i < 5; ++i)
        previous[i] = myLastLayout[i];
    setLayout(myResizeLayout[0], myResizeLayout[1], myResizeLayout[2], myResizeLayout[3],
              static_cast<uint32_t>(myResizeLayout[4]));
    for (int32_t i = 0; i < 5; ++i)
        myResizeLayout[i] = previous[i];
}

void PopupBox::relayout()
{
    // A menu keeps its selection through a new layout, so a menu built with a remembered item
    // and then laid out still shows that item selected; wrapAndFit scrolls it into view.
    if (myKind != PopupKind_Menu && myHost->flowState() != GameFlowState_Options)
        mySelection = 0;
    switch (myKind) {
    case PopupKind_Menu:
        if (myFullScreen)
            myTitleLines = wrapString(myTitle, myHost->screenWidth() - 18, myFont);
        wrapAndFit(nullptr);
        break;
    case PopupKind_Message: wrapAndFit(myRows.length() > 0 ? myRows.at(0) : nullptr); break;
    case PopupKind_Plain: fitToContent(myWidth, myHeight); break;
    case PopupKind_Image: fitToContent(imageWidth(myImage), imageHeight(myImage)); break;
    default: break;
    }
    myShown = true;
}

void PopupBox::wrapAndFit(const ValueString* text)
{
    const bool message = myKind == PopupKind_Message;
    if (message && (text == nullptr || text->isEmpty()))
        return;
    if (message) {
        const int32_t screen = myHost->screenWidth();
        const int32_t width =
            (screen == 320 || screen == 400 || screen == 440) ? WideScreenWrapWidth : contentWidth() - 10;
        myLines = wrapString(*text, width, myFont);
    } else {
        // Menu rows are not wrapped, so a line index is also a row index; handleStylus relies on
        // this when it sets mySelection from a line.
        myLines = myRows;
    }
    const int32_t count = myLines.length();
    const int32_t height = lineHeight();
    // Without a font every line has height 0 and all of them fit.
    const int32_t room = height > 0 ? maxInt(0, contentHeight() / height) : count;
    // With 82 pixels of content and 12-pixel lines, six lines fit. Ten lines then give 10 - 6 + 1
    // = 5 scroll positions, so myFirstLine runs from 0 to 4.
    myVisibleLines = minInt(count, room);
    myScrollPositions = count - myVisibleLines + 1;
    myFirstLine = 0;
    // This has to follow the new visible line count, which decides how far to scroll. It also
    // wraps a selection past the last row back into range.
    if (myKind == PopupKind_Menu)
        moveSelection(mySelection);
    const int32_t width = (myLayoutFlags & PopupLayout_FitWidth) != 0 ? widestLine() : myWidth;
    fitToContent(width + 8, myVisibleLines * height + 4);
}

void PopupBox::fitToContent(int32_t width, int32_t height)
{
    const uint32_t f = myLayoutFlags;
    fitAxis(&myX, &myWidth, width, (f & PopupLayout_FitWidth) != 0, (f & PopupLayout_CenterX) != 0,
            (f & PopupLayout_Right) != 0);
    fitAxis(&myY, &myHeight, height, (f & PopupLayout_FitHeight) != 0, (f & PopupLayout_CenterY) != 0,
            (f & PopupLayout_Bottom) != 0);
    // Clearing the flags makes fitting a single step: a later relayout keeps the size and position
    // instead of moving the box again.
    myLayoutFlags = 0;
}

void PopupBox::handleKeys(int32_t elapsedMs)
{
    if (!myShown)
        return;
    switch (myKind) {
    case PopupKind_Menu:
        if (myHost->wasPressed(KeyBit_Up))
            moveSelection(mySelection - 1);
        else if (myHost->wasPressed(KeyBit_Down))
            moveSelection(mySelection + 1);
        break;
    case PopupKind_Message:
        // The compact menu-page geometry can leave fewer than one scroll position: stay at 0.
        if (myHost->wasPressed(KeyBit_Up))
            myFirstLine = maxInt(0, myFirstLine - 1);
        else if (myHost->wasPressed(KeyBit_Down))
            myFirstLine = maxInt(0, minInt(myFirstLine + 1, myScrollPositions - 1));
        break;
    case PopupKind_Image:
        // A countdown left running by an image closed early is continued, not restarted.
        if (!myHost->isTimerActive(0)) {
            // The first call only starts the timer; expiry and the soft key are looked at from the
            // next call on.
            myHost->startTimer(0, myTimeout);
        } else {
            const bool expired = myHost->tickTimer(0, elapsedMs);
            if (expired || myHost->wasPressed(KeyBit_SoftLeft))
                myKind = PopupKind_Closed;
        }
        break;
    default: break;
    }
}

void PopupBox::moveSelection(int32_t row)
{
    const int32_t n = myRows.length();
    // An empty menu has nothing to select.
    if (myKind != PopupKind_Menu || n <= 0)
        return;
    // Adding n corrects the negative remainder C++ gives for a negative row: with five rows, -1
    // selects row 4 and 5 selects row 0.
    mySelection = ((row % n) + n) % n;
    if (mySelection < myFirstLine)
        myFirstLine = mySelection;
    else if (mySelection >= myFirstLine + myVisibleLines)
        myFirstLine = mySelection - myVisibleLines + 1;
}

void PopupBox::handleStylus(int32_t x, int32_t y)
{
    const int32_t state = myHost->flowState();
    const bool compact = compactMenuPage();
    const bool message = myKind == PopupKind_Message;
    const int32_t lineH = lineHeight();

    // These offsets go with the shifts that draw and drawBody apply, so a change to the drawing
    // positions has to be carried over here.
    int32_t top = myY;
    if (compact)
        top += 16;
    else if (state == GameFlowState_LevelList)
        top += 5;

    static const int32_t arrowStates[] = {25, 26, 27, 28, 29, 30, 31, 33, 40, 43};
    // The arrows lie within the box, so they are tested before the rows and a hit returns at once;
    // otherwise the same tap could also select a row.
    if (myScrollPositions > 1 && (compact || inStates(state, arrowStates, 10))) {
        const PopupImages& pics = images();
        const int32_t ax = myHost->screenCenterX() - imageWidth(pics.myArrowUpImage) / 2;
        const int32_t w = imageWidth(pics.myArrowDownImage);
        const int32_t h = imageHeight(pics.myArrowDownImage);
        if (myFirstLine != 0 && pointInRect(x, y, ax, top, w, h)) {
            myFirstLine -= 1;
            // In a menu the selection moves along with the lines and stops at the ends, where the
            // keys would wrap it.
            if (!message)
                mySelection = maxInt(0, mySelection - 1);
            return;
        }
        if (myFirstLine != myScrollPositions - 1 && pointInRect(x, y, ax, top + myHeight - h, w, h)) {
            myFirstLine += 1;
            if (!message)
                mySelection = minInt(mySelection + 1, maxInt(0, myRows.length() - 1));
            return;
        }
    }

    static const int32_t rowStates[] = {7, 9, 21, 22, 24, 33, 34, 40, 41, 42};
    if (!inStates(state, rowStates, 10))
        return;
    int32_t rowTop = myY + 2;
    if (compact)
        rowTop += 27;
    else if (state == GameFlowState_LevelList)
        rowTop += 5;
    const int32_t end = minInt(myFirstLine + myVisibleLines, myLines.length());
    for (int32_t i = maxInt(0, myFirstLine); i < end; ++i) {
        if (pointInRect(x, y, myX, rowTop, myWidth, lineH)) {
            // The first tap on a row selects it, and a tap on the row already selected confirms.
            if (i != mySelection)
                mySelection = i;
            else
                myHost->confirmTap();
            return;
        }
        rowTop += lineH;
    }
}

void PopupBox::draw(Graphics& graphics)
{
    if (!myShown || !myDrawEnabled)
        return;
    const int32_t screenW = myHost->screenWidth();
    const int32_t screenH = myHost->screenHeight();
    const int32_t state = myHost->flowState();
    const bool menuPage = myHost->headerDrawn();
    const bool compact = compactMenuPage();
    const int32_t lineH = lineHeight();
    const bool fullScreenMenu = myKind == PopupKind_Menu && myFullScreen;

    // The wide screens' menu pages put every box in a fixed place, two lines high.
    if (menuPage && (screenW == 320 || screenW == 440 || screenW == 400)) {
        const bool message = myKind == PopupKind_Message;
        if (screenW == 320) {
            myX = message ? 6 : 50;
            myY = 103;
            myWidth = 219;
            myHeight = 60;
        } else if (screenW == 440) {
            myX = message ? 104 : 175;
            myY = 145;
            myWidth = 92;
            myHeight = 50;
        } else {
            myX = message ? 84 : 155;
            myY = 145;
            myWidth = 92;
            myHeight = 50;
        }
        myMaxLineWidth = widestLine();
        // These replace the values from wrapAndFit on each such draw. Two visible lines give
        // length - 1 scroll positions: three lines have 2, while one line has 0, which counts as
        // not scrolling.
        myVisibleLines = 2;
        myScrollPositions = myLines.length() - 1;
        fitToContent(myMaxLineWidth + 8, 2 * lineH + 4);
    }

    // Local copies take the shifts below, so those do not add up in myX and myY from one frame to
    // the next.
    int32_t x = myX;
    int32_t y = myY;
    const int32_t band = fullScreenMenu ? myTitleLines.length() * lineH + 2 : lineH + 2;
    // Titles stack upwards from the box: y 100 with 12-pixel lines and both titles puts the
    // subtitle at 86 and the title at 72, which is also the frame's top.
    int32_t subtitleY = y - (mySubtitle.isEmpty() ? 0 : band);
    int32_t titleY = subtitleY - (myTitle.isEmpty() ? 0 : band);
    myFrameTop = titleY;

    if (fullScreenMenu) {
        const int32_t titleLines = myTitleLines.length();
        // Centres the title lines plus two more lines: a screen 320 high with three 12-pixel title
        // lines gives a title y of (320 - 60) / 2 = 130 and a body y of 130 + 36 + 2 = 168.
        titleY = (screenH - (titleLines + 2) * lineH) / 2;
        y = titleY + titleLines * lineH + 2;
    }
    if (compact) {
        y += 15;
        titleY += 9;
    }
    if (screenH == 458 && state == GameFlowState_LevelSetMenu) {
        y += 15;
        titleY += 9;
    }

    switch (myKind) {
    case PopupKind_Menu:
    case PopupKind_Message: drawBody(graphics, x, y, myWidth, myHeight); break;
    case PopupKind_Image: {
        graphics.setColor(0xFF000000u);
        graphics.fillRect(0, 0, screenW, screenH);
        const Image* full = images().myFullScreenImage;
        // On a 320-wide screen the host's full-screen picture replaces myImage, but only if it has
        // a surface.
        if (screenW == 320 && full != nullptr && full->surface() != nullptr)
            drawImageAt(graphics, full, 0, 0);
        else
            drawImageAt(graphics, myImage, x, y);
        break;
    }
    default: break;
    }
    // Titles come last because drawBody paints the frame over the area where they stand.
    drawTitles(graphics, titleY, subtitleY);
}

void PopupBox::drawTitles(Graphics& graphics, int32_t titleY, int32_t subtitleY)
{
    if (myFont == nullptr)
        return;
    const int32_t centerX = myHost->screenCenterX();
    if (!compactMenuPage() && myHost->flowState() == GameFlowState_LevelList)
        titleY += 5;
    const int32_t anchor = Anchor_Top | Anchor_HCenter;
    if (myKind == PopupKind_Menu && myFullScreen) {
        for (int32_t i = 0; i < myTitleLines.length(); ++i)
            myFont->drawStringAnchored(graphics, *myTitleLines.at(i), centerX, titleY + i * myFont->lineHeight(),
                                       anchor);
    } else if (!myTitle.isEmpty()) {
        myFont->drawStringAnchored(graphics, myTitle, centerX, titleY, anchor);
    }
    if (!mySubtitle.isEmpty())
        myFont->drawStringAnchored(graphics, mySubtitle, centerX, subtitleY, anchor);
}

void PopupBox::drawBody(Graphics& graphics, int32_t x, int32_t y, int32_t width, int32_t height)
{
    const int32_t count = myLines.length();
    if (count == 0)
        return;
    const int32_t screenW = myHost->screenWidth();
    const int32_t screenH = myHost->screenHeight();
    const int32_t state = myHost->flowState();
    const int32_t centerX = myHost->screenCenterX();
    const bool compact = compactMenuPage();
    const bool menu = myKind == PopupKind_Menu;
    const bool message = myKind == PopupKind_Message;
    const int32_t lineH = lineHeight();
    const int32_t content = contentHeight();

    // Frame: two or three image pieces, the middle piece repeated row by row for tall boxes.
    int32_t total = height;
    if (!myTitle.isEmpty())
        total += lineH + 4;
    if (!mySubtitle.isEmpty())
        total += lineH + 4;
    // Height beyond 170 is filled with the middle piece: height 180 with one title and 12-pixel
    // lines totals 196, so 26 rows are repeated.
    int32_t extra = total > FrameTallLimit ? total - FrameTallLimit : 0;
    if (menu && myFullScreen) {
        myFrameTop = 6;
        extra = screenH - 194;
        // The load comes before images() is read, so the pieces drawn below are from the set the
        // host holds afterwards. It is requested on each draw of a full-screen menu.
        myHost->loadFrameImages();
        myPlainFrame = false;
    }
    const PopupImages& pics = images();
    if (myPlainFrame) {
        graphics.setColor(0x345700);
        graphics.fillRect(x, y, width + 7, content + 9);
        graphics.setColor(0x71D93B);
        graphics.drawRectOutline(x, y, width + 6, content + 8);
    } else {
        const int32_t fx = screenW / 2 - FrameHalfWidth;
        const int32_t t = myFrameTop;
        if (extra > 0) {
            drawImageAt(graphics, pics.myFrameTopImage, fx, t);
            for (int32_t i = 0; i < extra; ++i)
                drawImageAt(graphics, pics.myFrameMiddleImage, fx, t + FrameMiddleStart + i);
            drawImageAt(graphics, pics.myFrameBottomImage, fx, t + FrameMiddleStart + extra);
        } else if (compact) {
            drawImageAt(graphics, pics.myFrameTopImage, fx, t + height / 2 - 60);
            drawImageAt(graphics, pics.myFrameBottomImage, fx, t + height / 2 + 20);
        } else {
            // The two pieces start 85 apart, the same as FrameMiddleStart, so they meet as in a
            // tall frame with no middle rows. The compact frame puts them 80 apart.
            drawImageAt(graphics, pics.myFrameTopImage, fx, t + height / 2 - 80);
            drawImageAt(graphics, pics.myFrameBottomImage, fx, t + height / 2 + 5);
        }
    }

    graphics.setColor(0xFFFFFF);
    const int32_t downH = imageHeight(pics.myArrowDownImage);
    if (compact) {
        if (myScrollPositions <= 1)
            y += downH;
    } else if (state == GameFlowState_LevelList) {
        y += 5;
    }

    const bool scrolling = myScrollPositions > 1;
    if (scrolling) {
        const int32_t thumbH = maxInt(10, content / myScrollPositions);
        const int32_t thumbY = y + 2 + ((content - thumbH) * 100 * myFirstLine / (myScrollPositions - 1)) / 100;
        if (!menu)
            graphics.fillRect(screenW / 2 + 114, thumbY, 3, thumbH);
        const int32_t ax = centerX - imageWidth(pics.myArrowUpImage) / 2;
        // A menu shows both arrows even at its ends, where the keys wrap the selection; a message
        // shows an arrow only where it can still scroll.
        if (menu || myFirstLine != 0)
            drawImageAt(graphics, pics.myArrowUpImage, ax, y);
        if (menu || myFirstLine != myScrollPositions - 1)
            drawImageAt(graphics, pics.myArrowDownImage, ax, compact ? y + 43 + downH : y + height - downH);
        y += downH;
    } else {
        x += 2;
    }

    int32_t rowY = y + 2;
    if (message) {
        rowY += 5;
        if (screenW == 320 && !myPlainFrame)
            x += 40;
    } else if (menu && compact) {
        rowY += 5;
    }
    const bool levelList = state == GameFlowState_LevelList;
    const bool tutorial = levelList && myHost->tutorialLevel();
    const int32_t last = minInt(myFirstLine + myVisibleLines, count);
    for (int32_t i = maxInt(0, myFirstLine); i < last; ++i) {
        const ValueString& line = *myLines.at(i);
        // An odd width moves the centre 2 pixels left: 101 gives x + 50 - 2 = x + 48. Message
        // lines start at the left instead.
        const int32_t rowX = message ? x + 9 : x + width / 2 - 2 * (width % 2);
        if (levelList) {
            // The host is asked by line number, not by the index in myRowItems, so the level list
            // needs its rows in level order with none masked out.
            const PopupLevelState level = myHost->levelState(i);
            const Image* icon = nullptr;
            if (level.myKnown) {
                if (!level.myUnlocked)
                    icon = pics.myLockedIcon;
                else if (level.myCompleted && !tutorial)
                    icon = level.myMastered ? pics.myMasteredIcon : pics.myCompletedIcon;
            }
            drawImageAt(graphics, icon, rowX - 15, rowY);
        }
        if (myFont != nullptr)
            myFont->drawStringAnchored(graphics, line, rowX, rowY,
                                       message ? Anchor_TopLeft : Anchor_Top | Anchor_HCenter);
        rowY += lineH;
    }

    // The selection marker, on both sides of the selected row.
    graphics.setColor(0xF2B700);
    if (!scrolling)
        x += 2;
    // The rows are already drawn, so this shift moves only the marker.
    if (state == 7 || state == 8)
        y += 3;
    Animation* marker = pics.mySelectionMarker;
    if (message || marker == nullptr)
        return;
    const int32_t r = mySelection - myFirstLine;
    if (compact) {
        // Here the marker stands beside the widest line, measured from the screen centre, and not
        // at the box edges.
        const int32_t my = y + r * lineH + 8;
        marker->draw(graphics, centerX - myMaxLineWidth / 2 - marker->boundsWidth() - 10, my);
        marker->draw(graphics, centerX + myMaxLineWidth / 2 + 10, my);
    } else {
        // On the level list both markers move 15 pixels outwards, the left one to x - 28 instead
        // of x - 13.
        const int32_t o = levelList ? -15 : 0;
        const int32_t my = y + r * lineH + 3;
        marker->draw(graphics, x - o + contentWidth() + 5, my);
        marker->draw(graphics, x + o - 13, my);
    }
}
