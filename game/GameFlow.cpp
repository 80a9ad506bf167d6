/*
 * Gives the screen state machine its starting values and fixed-size tables, tells whether those
 * tables were allocated, and frees the font, images and marker it owns. The constructor itself
 * reports no failure, so isComplete has to be asked before the tables are used.
 */
#include "game/GameFlow.h"

#include "draw2d/Animation.h"
#include "draw2d/Font.h"
#include "draw2d/Image.h"

MenuList::MenuList() {}

MenuList::~MenuList() {}

GameFlow::GameFlow(GameController* controller)
    : myController(controller), myFont(nullptr), myAnswerYes(false), myYesState(0), myNoState(1), myBackStack(10),
      myBackDepth(0), myHeaderImage(nullptr), myFullScreenImage(nullptr), myBannerImage(nullptr),
      myBannerImage320(nullptr), myBannerStripImage(nullptr), myFrameTopImage(nullptr), myFrameBottomImage(nullptr),
      myFrameMiddleImage(nullptr), mySelectionMarker(nullptr), myArrowUpImage(nullptr), myArrowDownImage(nullptr),
      myLockedIcon(nullptr), myMasteredIcon(nullptr), myCompletedIcon(nullptr), myConfirm(false), myCancel(false),
      myBack(false), myCustomTexts(4), myListTick(1), myListLayout(1), myHeaderDrawn(false)
{
    // The inner list exists only when the outer one got its single entry; after a failed
    // allocation it stays unsized and isComplete returns false.
    if (myListTick.length() == 1)
        myListTick.at(0)->resize(1);
    if (myListLayout.length() == 1)
        myListLayout.at(0)->resize(5);
}

bool GameFlow::isComplete() const
{
    return myBackStack.length() == 10 && myCustomTexts.length() == 4 && myListTick.length() == 1 &&
           myListTick.at(0)->length() == 1 && myListLayout.length() == 1 && myListLayout.at(0)->length() == 5;
}

GameFlow::~GameFlow()
{
    destroyFlowState();
    delete myFont;
    // Deleting null does nothing, so images that were not loaded need no check.
    Image* images[] = {myHeaderImage,   myFullScreenImage,  myBannerImage,      myBannerImage320, myBannerStripImage,
                       myFrameTopImage, myFrameBottomImage, myFrameMiddleImage, myArrowUpImage,   myArrowDownImage,
                       myLockedIcon,    myMasteredIcon,     myCompletedIcon};
    for (Image* image : images)
        delete image;
    delete mySelectionMarker;
}
