// The game flow's menu lists: building a menu from its description, its layout, drawing and
// selection actions, the entries' display texts, the menu header and the question state.
#include "game/GameController.h"
#include "game/GameFlow.h"
#include "game/KeyState.h"
#include "game/PopupBox.h"
#include "game/SoundController.h"

#include "draw2d/Graphics.h"
#include "draw2d/Image.h"

#include <new>

namespace {

// The vertical bar that parts a question's title from its subtitle.
constexpr char16_t QuestionBar = 0x7C;

// An index outside the array gives an empty text, so callers need not check whether the texts
// exist.
ValueString customText(const Array<ValueString>& texts, int32_t index)
{
    return index >= 0 && index < texts.length() ? *texts.at(index) : ValueString();
}

// Puts the current state behind the option's name, as in "Sound On".
ValueString withSwitch(int32_t textId, bool on)
{
    ValueString text = ValueString::fromTextId(textId);
    text.appendNarrow(" ");
    text.append(ValueString::fromTextId(on ? TextId_On : TextId_Off));
    return text;
}

// A missing value reads as 0, so a short description can be read without a check at each place.
int32_t valueAt(const IntArray& values, int32_t index)
{
    return index >= 0 && index < values.length() ? *values.at(index) : 0;
}

// Loops over the length the array really has, since a failed allocation can leave it shorter than
// count. The source must hold at least count values.
void setValues(IntArray& out, const int32_t* values, int32_t count)
{
    out.resize(count);
    for (int32_t i = 0; i < out.length(); ++i)
        *out.at(i) = values[i];
}

}  // namespace

// Null without a controller, so each caller tests the result before using it.
PopupBox* GameFlow::popupBox() const { return myController != nullptr ? myController->popupBox() : nullptr; }

// Menu values share one number range: zero and above are text ids, -1 to -3 select custom texts 1
// to 3, and anything lower gives an empty text. Custom text 0 cannot be named this way.
ValueString GameFlow::entryText(int32_t value) const
{
    // -k names custom text k; the smallest values name none.
    if (value < 0)
        return value >= -3 ? customText(myCustomTexts, -value) : ValueString();
    return ValueString::fromTextId(value);
}

Array<ValueString> GameFlow::buildItemTexts(int32_t mode, const IntArray& parameters)
{
    return buildTexts(mode, myMenuList.myItems, myMenuList.myTitleIds, parameters);
}

// Mode 0 gives one text per item, mode 1 the titles, and other modes an empty array.
Array<ValueString> GameFlow::buildTexts(int32_t mode, const IntArray& items, const IntArray& titleIds,
                                        const IntArray& parameters) const
{
    if (mode == 1) {
        // No title ids gives an empty array, which listAction takes as an untitled menu. Otherwise
        // there are two texts, the second empty when only one id is given.
        if (titleIds.length() == 0)
            return Array<ValueString>();
        Array<ValueString> titles(2);
        if (titles.length() == 2) {
            *titles.at(0) = entryText(valueAt(titleIds, 0));
            if (titleIds.length() > 1)
                *titles.at(1) = entryText(valueAt(titleIds, 1));
        }
        return titles;
    }
    if (mode != 0)
        return Array<ValueString>();

    // The third parameter is the list kind, which decides whether rows get their text from their
    // position or from their item value.
    const int32_t kind = valueAt(parameters, 2);
    SoundController* sound = myController != nullptr ? myController->soundController() : nullptr;
    Array<ValueString> out(items.length());
    for (int32_t i = 0; i < out.length(); ++i) {
        ValueString text;
        if (kind == ListKind_Languages) {
            // Chosen by row number, not by item value, so the items must stand in the same order
            // as the names.
            text = customText(myLanguageNames, i);
        } else if (kind == ListKind_Options && i == 0) {
            text = withSwitch(TextId_SoundOption, sound != nullptr && sound->soundOn());
        } else if (kind == ListKind_Options && i == 1) {
            // Shown as on only when vibration is both enabled and switched on.
            text = withSwitch(TextId_VibrationOption,
                              sound != nullptr && sound->isVibrationEnabled() && sound->vibrationOn());
        } else if (kind == ListKind_Levels) {
            // Levels are counted from 1 on screen: row 0 shows "1".
            text = ValueString::fromInt(i + 1);
        }
        // The fallback for ordinary entries, and also for a language row without a name.
        if (text.isEmpty())
            text = entryText(*items.at(i));
        *out.at(i) = text;
    }
    return out;
}

// The one entry point for menu work. What the definition holds depends on the action: items,
// parameters and titles for a build, five numbers for a layout. Drawing and selecting do not read
// it.
void GameFlow::listAction(int32_t list, int32_t action, Array<IntArray>& definition, MenuList& menu)
{
    PopupBox* popup = popupBox();
    switch (action) {
    case ListAction_Build: {
        if (definition.length() < 2)
            return;
        // These are copies, so a later change to the description reaches the menu only through
        // another build.
        menu.myItems = *definition.at(0);
        menu.myParameters = *definition.at(1);
        // Lists other than 0 only have their items and parameters stored; the popup shows list 0
        // alone.
        if (list != 0)
            return;
        if (definition.length() > 2)
            menu.myTitleIds = *definition.at(2);
        else
            menu.myTitleIds.resize(0);
        // A description without its four parameters describes no menu.
        if (menu.myParameters.length() < 4)
            return;
        // Only negative kinds have their texts made here; for the others the texts already in the
        // menu are shown.
        if (*menu.myParameters.at(2) < 0) {
            menu.myItemTexts = buildTexts(0, menu.myItems, menu.myTitleIds, menu.myParameters);
            menu.myTitleTexts = buildTexts(1, menu.myItems, menu.myTitleIds, menu.myParameters);
        }
        if (popup == nullptr)
            return;
        const bool titled = menu.myTitleTexts.length() >= 2;
        // Parameter 1 is the mask of entries to show. Titles are passed only as a pair, so a
        // shorter array means two empty texts.
        popup->showMenu(menu.myItemTexts, static_cast<uint32_t>(*menu.myParameters.at(1)),
                        titled ? *menu.myTitleTexts.at(0) : ValueString(),
                        titled ? *menu.myTitleTexts.at(1) : ValueString());
        // The remembered item's row; an item that is not shown leaves the search past the last
        // row, and the selection wraps to the first.
        const int32_t rows = popup->myRowItems.length();
        int32_t row = 0;
        // Compares item values, not positions, because masked entries have no row. With rows 5, 7,
        // 9 and the remembered item 7 the search stops at row 1.
        while (row < rows && *popup->myRowItems.at(row) != *menu.myParameters.at(3))
            ++row;
        popup->moveSelection(row);
        break;
    }
    case ListAction_Layout: {
        // A layout needs five values; with fewer the menu keeps the layout it had.
        if (list != 0 || definition.length() < 1 || definition.at(0)->length() < 5)
            return;
        menu.myLayout = *definition.at(0);
        const IntArray& l = menu.myLayout;
        // The copy is empty when its memory could not be allocated.
        if (popup != nullptr && l.length() >= 5)
            popup->setLayout(*l.at(0), *l.at(1), *l.at(2), *l.at(3), static_cast<uint32_t>(*l.at(4)));
        break;
    }
    case ListAction_Draw:
        if (list == 0 && popup != nullptr && myController != nullptr)
            popup->draw(myController->myGraphics);
        break;
    case ListAction_Select: {
        // An empty menu selects nothing: the remembered item stays.
        if (list != 0 || popup == nullptr || menu.myParameters.length() < 4)
            return;
        // The item's value is remembered rather than its row, so the choice survives a rebuild
        // with a different mask.
        const int32_t item = popup->selectedItem();
        if (item < 0)
            break;
        *menu.myParameters.at(3) = item;
        // A rebuild copies the description's parameters again: keep its selection in step, so
        // the rebuilt menu selects the same item.
        if (&menu == &myMenuList && myMenuSpec.length() > 1 && myMenuSpec.at(1)->length() > 3)
            *myMenuSpec.at(1)->at(3) = item;
        break;
    }
    default: break;
    }
}

// Packs the numbers in the order in which the layout action reads them. Nothing happens until
// myListLayout has an entry to hold them.
void GameFlow::layoutList(int32_t list, int32_t x, int32_t y, int32_t width, int32_t height, int32_t flags)
{
    if (myListLayout.length() < 1)
        return;
    const int32_t values[5] = {x, y, width, height, flags};
    setValues(*myListLayout.at(0), values, 5);
    listAction(list, ListAction_Layout, myListLayout, myMenuList);
}

// Gathers items, parameters and titles in the order the build action expects. All three members
// must be filled before the call.
void GameFlow::buildMenu()
{
    myMenuSpec.resize(3);
    // If the array could not be resized, the menu shown before stays as it is.
    if (myMenuSpec.length() != 3)
        return;
    *myMenuSpec.at(0) = myItemIds;
    *myMenuSpec.at(1) = myListParams;
    *myMenuSpec.at(2) = myTitleIds;
    listAction(0, ListAction_Build, myMenuSpec, myMenuList);
}

// Draws the banner with the strip under it, both centred; an image that is not loaded is left out.
void GameFlow::drawMenuHeader(Graphics& graphics)
{
    const int32_t width = myController != nullptr ? myController->myScreenWidth : 0;
    const int32_t centerX = myController != nullptr ? myController->myScreenCenterX : 0;
    const int32_t anchor = Anchor_Top | Anchor_HCenter;
    if (myBannerImage != nullptr) {
        // A screen 320 wide has a banner of its own, which is drawn only when the ordinary one is
        // loaded too.
        Image* banner = width == 320 ? myBannerImage320 : myBannerImage;
        if (banner != nullptr)
            banner->drawAnchored(&graphics, centerX, 0, anchor);
    }
    if (myBannerStripImage != nullptr) {
        const int32_t y = myBannerImage != nullptr ? myBannerImage->height() : 0;
        myBannerStripImage->drawAnchored(&graphics, centerX, y, anchor);
    }
}

// Splits at the first bar only: "A|B|C" gives "A" and "B|C", and without a bar the whole text is
// the title. Neither output may be the question itself, as both are written before it is last
// read.
void GameFlow::splitQuestion(const ValueString& question, ValueString* title, ValueString* subtitle)
{
    *title = question;
    *subtitle = ValueString();
    if (question.isEmpty())
        return;
    const int32_t bar = question.indexOfChar(QuestionBar);
    if (bar < 0)
        return;
    *title = question.substring(0, bar);
    *subtitle = question.substringFrom(bar + 1);
}

// The question carries no kind of its own, so it is recognised by comparing its text with the
// storage warning. An empty question never matches.
bool GameFlow::questionIsStorageMessage() const
{
    const ValueString question = customText(myCustomTexts, 0);
    return !question.isEmpty() && question.equals(ValueString::fromTextId(TextId_StorageWarning));
}

// Turns the text put in custom text 0 into a menu with two entries. It needs three custom texts,
// since the title and subtitle go into 1 and 2, and returns 0 without them.
int32_t GameFlow::setUpQuestion(int32_t selection)
{
    if (myCustomTexts.length() < 3)
        return 0;
    ValueString title;
    ValueString subtitle;
    splitQuestion(*myCustomTexts.at(0), &title, &subtitle);
    *myCustomTexts.at(1) = title;
    *myCustomTexts.at(2) = subtitle;

    const bool storage = questionIsStorageMessage();
    // A mask of 3 shows both entries and a mask of 1 only the first, so the storage message hides
    // "no" although both items are always passed.
    const int32_t mask = storage ? 1 : 3;
    const int32_t items[2] = {storage ? TextId_StorageOk : TextId_Yes, TextId_No};
    const int32_t parameters[4] = {mask, mask, ListKind_Question, selection};
    // The numbers reach custom texts 1 and 2 through entryText, which is why those are filled
    // before the menu is built.
    const int32_t titles[2] = {-1, -2};
    setValues(myItemIds, items, 2);
    setValues(myListParams, parameters, 4);
    setValues(myTitleIds, titles, 2);
    buildMenu();
    const int32_t centerX = myController != nullptr ? myController->myScreenCenterX : 0;
    const int32_t centerY = myController != nullptr ? myController->myScreenCenterY : 0;
    layoutList(0, centerX, centerY, 0, 0, 0xF0);
    // A question opens on its "no" entry; the storage message has only its one entry.
    if (PopupBox* popup = popupBox())
        popup->moveSelection(storage ? 0 : 1);
    // The second bit is added only when there is something to go back to.
    return myBackDepth > 0 ? 3 : 1;
}

// Anything but "yes" leads to the "no" state, including the single entry of the storage message.
int32_t GameFlow::answerQuestion(int32_t item)
{
    myAnswerYes = item == TextId_Yes;
    return myAnswerYes ? myYesState : myNoState;
}

// Resets both target states, so it must come after answerQuestion has read them. Emptying the text
// also stops questionIsStorageMessage from matching.
void GameFlow::leaveQuestion()
{
    if (myCustomTexts.length() > 0)
        *myCustomTexts.at(0) = ValueString();
    myYesState = 0;
    myNoState = GameFlowState_Back;
}

// Turns a tap in a bottom corner into the flag of that soft key. It only sets flags and does not
// clear them.
void GameFlow::tapSoftKeys(int32_t x, int32_t y, const SoftKeyPositions& positions)
{
    const int32_t width = myController != nullptr ? myController->myScreenWidth : 0;
    const int32_t height = myController != nullptr ? myController->myScreenHeight : 0;
    // A square screen counts as portrait.
    const bool landscape = height < width;
    int32_t leftX = landscape ? positions.myLeftLandscapeX : positions.myLeftPortraitX;
    int32_t rightX = landscape ? positions.myRightLandscapeX : positions.myRightPortraitX;
    leftX = softKeyOffset(leftX, width);
    rightX = softKeyOffset(rightX, width);
    // Each key is 15 wide and 16 high at the bottom edge. The right one is measured from the right
    // side: a width of 320 and an offset of 5 put it at 320 - 5 - 15 = 300.
    if (pointInRect(x, y, leftX, height - 16, 15, 16))
        myConfirm = true;
    else if (pointInRect(x, y, width - rightX - 15, height - 16, 15, 16))
        myCancel = true;
}

// Loads only the pieces that are still null, so it can be called repeatedly. A failed allocation
// leaves its pointer null, and the next call tries again.
void GameFlow::loadFrameImages()
{
    struct Piece {
        // Points at the member itself, so that the loop can both test it and store the new image
        // in it.
        Image** myImage;
        uint32_t myId;
    };
    const Piece pieces[] = {{&myFrameTopImage, ImageId_FrameTop},
                            {&myFrameBottomImage, ImageId_FrameBottom},
                            {&myFrameMiddleImage, ImageId_FrameMiddle}};
    for (const Piece& p : pieces)
        if (*p.myImage == nullptr)
            *p.myImage = new (std::nothrow) Image(p.myId);
}

// Collects the images as they are at this moment. Frame pieces are null if loadFrameImages has not
// run, and images loaded later need another call.
PopupImages GameFlow::popupImages() const
{
    PopupImages images;
    images.myFrameTopImage = myFrameTopImage;
    images.myFrameBottomImage = myFrameBottomImage;
    images.myFrameMiddleImage = myFrameMiddleImage;
    images.myArrowUpImage = myArrowUpImage;
    images.myArrowDownImage = myArrowDownImage;
    images.myLockedIcon = myLockedIcon;
    images.myMasteredIcon = myMasteredIcon;
    images.myCompletedIcon = myCompletedIcon;
    images.mySelectionMarker = mySelectionMarker;
    images.myFullScreenImage = myFullScreenImage;
    return images;
}
