// Entry of the play sub-states and the level's intro popup.
#include "level/LevelWorld.h"

#include "level/LevelHost.h"

namespace {

constexpr int32_t PopupFlags_Intro = 176;

}  // namespace

// Enter and Tutorial each name the next state to the host, and only Tutorial and Running write
// myPlayState, which tick() needs at Running before it does anything. Without a host the state
// stays as it was.
void LevelWorld::enterPlayState(int32_t state)
{
    if (!myHost)
        return;
    switch (state) {
    case PlayState_Enter:
        myHost->setSoftKeyLabels(1);
        myHost->setPopupShown(false);
        myHost->setGameFlowState(PlayState_Tutorial);
        break;
    case PlayState_Tutorial:
        if (myTutorialLevel) {
            setUpTutorial();
            showNextTutorialStep();
        }
        myPlayState = PlayState_Running;
        myHost->setGameFlowState(PlayState_Running);
        break;
    case PlayState_Running: {
        // The flag is not cleared here. While it stays set, tick() handles keys but runs no step,
        // so the level waits behind the popup until leftAction() closes it.
        if (myIntroShowing && !myTutorialLevel) {
            ValueString message = ValueString::fromTextId(TextId_IntroSave);
            message.appendNarrow(" ");
            message.appendInt(mySaveTarget);
            message.appendNarrow("\n");
            message.append(ValueString::fromTextId(TextId_IntroCreatures));
            message.appendNarrow(" ");
            message.appendInt(myCreatureCount);
            message.appendNarrow("\n");
            message.append(ValueString::fromTextId(TextId_IntroStart));
            const int32_t width = myHost->screenWidth();
            const int32_t height = myHost->screenHeight();
            const int32_t centreX = width >> 1;
            const int32_t centreY = height >> 1;
            // The second placement is the first one worked out for the turned screen. At 320 by
            // 240 this gives {160, 175, 270, 120}, and the other is {120, 215, 190, 160}, what 240
            // by 320 would give.
            const PopupPlacement layout = {centreX, centreY + 55, width - 50, centreY, PopupFlags_Intro};
            const PopupPlacement resize = width == 320 ? PopupPlacement{120, 215, 190, 160, PopupFlags_Intro}
                                                       : PopupPlacement{160, 175, 270, 120, PopupFlags_Intro};
            myHost->setPopupShown(true);
            myHost->showPlainMessage(message, layout, resize);
        }
        myPlayState = PlayState_Running;
        break;
    }
    default: break;
    }
}
