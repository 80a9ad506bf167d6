// Tutorial scripts: the set-up of a tutorial level's script, its boxes, the trigger test that the
// step runs first on tutorial levels, and the arrow from the box to what it points at.
#include "level/LevelWorld.h"

#include "draw2d/Graphics.h"
#include "level/LevelHost.h"

#include <initializer_list>

namespace {

constexpr int32_t TutorialLevelCount = 4;
constexpr int32_t ScriptRows = 10;
constexpr int32_t PopupFlags_Tutorial = 197;
constexpr uint32_t ArrowColour = 0x71D93B;
constexpr int32_t SoftKeyLabels_Tutorial = 1;

// The script group of each tutorial level and the arrow flags of its steps.
struct TutorialScript {
    int32_t myGroup;
    int32_t mySteps;
    uint8_t myArrowInLevel[6];
};
const TutorialScript theScripts[TutorialLevelCount] = {
    {514, 6, {0, 0, 1, 0, 0, 0}},
    {476, 3, {1, 0, 0}},
    {908, 3, {0, 0, 0}},
    {469, 1, {0}},
};

// A screen arrow point of the script is given for a 240 x 320 screen; other screens move it.
void screenArrowPoint(int32_t width, int32_t height, int32_t* x, int32_t* y)
{
    if (width == 320) {
        *x += 80;
        *y -= 80;
    } else if (width == 440) {
        *x += 200;
        *y -= 80;
    } else if (width == 400) {
        *x += 160;
        *y -= 80;
    } else if (height == 378) {
        *y += 58;
    } else if (height == 458) {
        *y += 138;
    }
}

}  // namespace

int32_t LevelWorld::tutorialStepCount() const
{
    int32_t n = myTutorialArrowInLevel.length();
    for (const IntArray* list :
         {&myTutorialTextIds, &myTutorialBoxX, &myTutorialBoxY, &myTutorialTriggers, &myTutorialRectX, &myTutorialRectY,
          &myTutorialRectW, &myTutorialRectH, &myTutorialArrowX, &myTutorialArrowY}) {
        if (list->length() < n)
            n = list->length();
    }
    return n;
}

void LevelWorld::releaseTutorial()
{
    for (IntArray* list : {&myTutorialTextIds, &myTutorialBoxX, &myTutorialBoxY, &myTutorialTriggers, &myTutorialRectX,
                           &myTutorialRectY, &myTutorialRectW, &myTutorialRectH, &myTutorialArrowX, &myTutorialArrowY})
        list->resize(0);
    myTutorialArrowInLevel.resize(0);
    myTutorialShowing = 0;
    myTutorialStepDue = 0;
    myTutorialStep = 0;
}

void LevelWorld::setUpTutorial()
{
    if (!myHost)
        return;
    for (const TutorialScript& script : theScripts)
        myHost->unloadDataGroup(script.myGroup);
    // A level outside the tutorial set has no script: nothing of an earlier one may be shown.
    releaseTutorial();
    if (myLevelIndex >= TutorialLevelCount)
        return;
    const TutorialScript& script = theScripts[myLevelIndex];
    IntArray* rows[ScriptRows] = {&myTutorialTextIds, &myTutorialBoxX,    &myTutorialBoxY,  &myTutorialRectX,
                                  &myTutorialRectY,   &myTutorialRectW,   &myTutorialRectH, &myTutorialArrowX,
                                  &myTutorialArrowY,  &myTutorialTriggers};
    for (int32_t r = 0; r < ScriptRows; ++r) {
        if (!myHost->copyDataGroupRowAt(script.myGroup, r, rows[r]))
            rows[r]->resize(0);
    }
    myTutorialArrowInLevel.resize(script.mySteps);
    for (int32_t s = 0; s < myTutorialArrowInLevel.length(); ++s)
        *myTutorialArrowInLevel.at(s) = script.myArrowInLevel[s];
    myTutorialStepDue = 1;
}

void LevelWorld::showNextTutorialStep()
{
    const int32_t s = myTutorialStep;
    if (!myHost || s < 0 || s >= tutorialStepCount()) {
        // The script has run out (or never was): nothing more becomes due.
        myTutorialStepDue = 0;
        return;
    }
    const int32_t textId = *myTutorialTextIds.at(s);
    ValueString text;
    if (textId != TextId_TutorialLevel2Intro || !myHost->tutorialIntroText(&text))
        text = ValueString::fromTextId(textId);
    showTutorialPopup(text, *myTutorialBoxX.at(s), *myTutorialBoxY.at(s));
    myTutorialStepDue = 0;
    myTutorialShowing = 1;
    myTutorialStep = s + 1;
}

void LevelWorld::showTutorialPopup(ValueString text, int32_t x, int32_t y)
{
    if (!myHost)
        return;
    const int32_t width = myHost->screenWidth();
    const int32_t height = myHost->screenHeight();
    const PopupPlacement layout = {x, y, width / 2, height, PopupFlags_Tutorial};
    const PopupPlacement resize = width == 320 ? PopupPlacement{x, y, 120, 160, PopupFlags_Tutorial}
                                               : PopupPlacement{x, y, 160, 120, PopupFlags_Tutorial};
    myHost->setPopupShown(true);
    myHost->showPlainMessage(text, layout, resize);
}

void LevelWorld::checkTutorialTrigger()
{
    if (!myHost)
        return;
    if (myTutorialStepDue && !myTutorialShowing) {
        showNextTutorialStep();
        myHost->setSoftKeyLabels(SoftKeyLabels_Tutorial);
    }
    // The step in force is s - 1: before the first box, or past the script, there is none.
    const int32_t s = myTutorialStep;
    if (s <= 0 || s > tutorialStepCount())
        return;
    const int32_t trigger = *myTutorialTriggers.at(s - 1);
    const int32_t slot = selectedSkillIndex();
    if (slot >= 0 && slot < mySkillIds.length() && *mySkillIds.at(slot) == trigger)
        myTutorialStepDue = 1;
    if (trigger == TutorialTrigger_Creature) {
        const int32_t rx = *myTutorialRectX.at(s - 1);
        const int32_t ry = *myTutorialRectY.at(s - 1);
        const int32_t rw = *myTutorialRectW.at(s - 1);
        const int32_t rh = *myTutorialRectH.at(s - 1);
        // Every released creature counts, whatever its state: one gone stays where it was.
        for (int32_t i = 0; i < myCreaturesReleased && i < myCreatureX.length() && i < myCreatureY.length(); ++i) {
            if (pointInRect(*myCreatureX.at(i), *myCreatureY.at(i), rx, ry, rw, rh))
                myTutorialStepDue = 1;
        }
    }
    if (trigger == TutorialTrigger_AtOnce) {
        myTutorialStepDue = 1;
        myHost->setSoftKeyLabels(SoftKeyLabels_Tutorial);
    }
}

bool LevelWorld::tutorialArrowTip(int32_t* x, int32_t* y) const
{
    const int32_t s = myTutorialStep - 1;
    if (!myHost || !myTutorialShowing || s < 0 || s >= tutorialStepCount())
        return false;
    *x = *myTutorialArrowX.at(s);
    *y = *myTutorialArrowY.at(s);
    if (*x == -1)
        return false;
    if (*myTutorialArrowInLevel.at(s)) {
        *x -= myViewX;
        *y -= myViewY;
    } else {
        screenArrowPoint(myHost->screenWidth(), myHost->screenHeight(), x, y);
    }
    return true;
}

void LevelWorld::drawTutorialArrow(Graphics& graphics)
{
    int32_t x = 0;
    int32_t y = 0;
    if (!tutorialArrowTip(&x, &y))
        return;
    const PopupPlacement box = myHost->popupPlacement();
    graphics.setColor(ArrowColour);
    graphics.drawLine(box.myX + box.myWidth / 2, box.myY + box.myHeight / 2, x, y);
}
