// ControllerLevelHost: the level world's LevelHost over the real game controller's members.
//
// The controller makes its level world while it is still being constructed, before the root
// knows it, so every call looks its member up when it is made: through the controller handed in,
// or the root's controller when none was. A member that does not exist gives the neutral answer
// (no keys, no sound, an empty list) and a request to it does nothing.
//
// The sound-loading thread belongs to the SoundController. The level loader sees it as running
// while the controller's loader runs; a thread the loader started itself is reported ended, once,
// after it has finished, so the loader can tell a thread that ended without the music from none.
#pragma once

#include "level/LevelHost.h"

class GameController;

class ControllerLevelHost : public LevelHost {
public:
    explicit ControllerLevelHost(GameController* controller = nullptr) : myController(controller) {}

    int32_t screenWidth() override;
    int32_t screenHeight() override;
    bool levelResourceIds(int32_t levelIndex, int32_t* descriptionId, int32_t* objectId, int32_t* maskId) override;
    bool copyDataGroupRow(int32_t group, IntArray* out) override;
    IntArray* dataTableList(int32_t list) override;
    void unloadDataGroup(int32_t group) override;
    bool hasSound(int32_t index) override;
    SoundThreadState soundThreadState() override;
    bool startSoundThread(int32_t index) override;
    void closeSoundThread() override;
    Random* randomService() override;
    void setPopupPlainFrame(bool plain) override;
    void setPopupShown(bool shown) override;
    void showPlainMessage(const ValueString& message, const PopupPlacement& layout,
                          const PopupPlacement& resizeLayout) override;
    void setSoftKeyLabels(int32_t labels) override;
    void setGameFlowState(int32_t state) override;
    void vibrate(int32_t durationMs) override;
    void levelEnded() override;
    bool keysPressed(uint32_t mask) override;
    bool keysHeld(uint32_t mask) override;
    void pointerPress(int32_t* x, int32_t* y) override;
    void pointerHeld(int32_t* x, int32_t* y) override;
    int32_t softKeyBarHeight() override;
    void hidePopup() override;
    const Image* scrollArrowImage() override;
    bool copyDataGroupRowAt(int32_t group, int32_t row, IntArray* out) override;
    bool tutorialIntroText(ValueString* out) override;
    PopupPlacement popupPlacement() override;
    SoftKeyPositions softKeyPositions() override;
    void pushFlowState(int32_t state) override;
    void leavePlay() override;

    // Joins the sound-loading thread, so nothing it reads is released under it.
    void waitForSoundThread();

private:
    GameController* controller() const;

    GameController* myController;  // not owned; null: the root's controller
    // The loader started a thread that has not been reported ended yet.
    bool myThreadStarted = false;
};
