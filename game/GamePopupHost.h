// GamePopupHost: the popup box's view of the running game, through the game controller.
//
// Every answer is read when asked: the logical screen of the controller, the game flow's state,
// header flag, images and level flags (the controller's own flow values while there is no game
// flow), this tick's keys, timer 0 of the timer bank and the level world's tutorial flag. Without
// a game root or controller it sees a 0 x 0 screen, state 0, no keys and no images.
#pragma once

#include "game/PopupBox.h"

class GamePopupHost : public PopupHost {
public:
    int32_t screenWidth() const override;
    int32_t screenHeight() const override;
    int32_t screenCenterX() const override;
    int32_t flowState() const override;
    bool headerDrawn() const override;
    bool wasPressed(uint32_t keyBits) const override;
    bool isTimerActive(int32_t timer) const override;
    void startTimer(int32_t timer, int32_t milliseconds) override;
    bool tickTimer(int32_t timer, int32_t milliseconds) override;
    void confirmTap() override;
    const PopupImages* images() const override;
    void loadFrameImages() override;
    PopupLevelState levelState(int32_t level) const override;
    bool tutorialLevel() const override;

private:
    // The game flow's images as last asked for.
    mutable PopupImages myImages;
};
