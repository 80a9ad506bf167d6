// ControllerLevelWorld: the game controller's level world (LevelWorldLink) over the real
// LevelWorld and a ControllerLevelHost, and the factory that the program installs.
//
// Every entry point forwards to the LevelWorld of the same name or reads its members. Whatever
// drops a level's resources (reset, unload) or reads them (preparePlay, the load stages other
// than the music's) joins the sound-loading thread first, since that thread reads the resource
// manager and the archive while it decodes a sound.
#pragma once

#include "game/LevelWorldLink.h"
#include "level/ControllerLevelHost.h"
#include "level/LevelWorld.h"

class ControllerLevelWorld : public LevelWorldLink {
public:
    // controller: the one whose members the level uses; null: the root's controller.
    explicit ControllerLevelWorld(GameController* controller = nullptr);
    ~ControllerLevelWorld() override;

    // The factory for setLevelWorldFactory; null when out of memory.
    static LevelWorldLink* make();
    // Installs make as the controller's level-world factory; returns the previous factory.
    static LevelWorldFactory install();

    LevelWorld& world() { return myWorld; }
    ControllerLevelHost& host() { return myHost; }

    int32_t controlMode() const override;
    void setControlMode(int32_t mode) override;
    void requestPause() override;
    bool introShowing() const override;
    bool tutorialLevel() const override;
    int32_t viewX() const override;
    int32_t viewY() const override;
    void setView(int32_t x, int32_t y) override;
    int32_t levelWidth() const override;
    int32_t levelHeight() const override;
    int32_t cursorX() const override;
    int32_t cursorY() const override;
    void setCursor(int32_t x, int32_t y) override;
    bool creatureLocked() const override;
    PtrArray* animationCache() override;

    int32_t creatureCount() const override;
    int32_t levelIndex() const override;
    void setLevelIndex(int32_t index) override;
    void setTutorialLevel(bool tutorial) override;
    bool pauseRequested() const override;
    void clearPauseRequest() override;
    void preparePlay() override;
    LevelLoadProgress loadStep(int32_t levelIndex) override;
    void reset() override;
    void unload() override;
    void enterPlayState(int32_t state) override;
    int32_t tick(int32_t elapsedMs) override;
    void draw(Graphics& graphics) override;
    void setCursorFromPointer(int32_t x, int32_t y) override;
    void applySkillAtCursor() override;
    LevelOutcome outcome() const override;
    bool nukeStarted() const override;
    void startNuke() override;
    void setIntroShowing(bool showing) override;
    int32_t releaseCount() const override;
    bool fastForward() const override;
    void setFastForward(bool on) override;
    bool panelOpen() const override;
    void setPanelOpen(bool open) override;
    bool tutorialShowing() const override;
    // The tutorial box shown last, shown again (the step goes back one first).
    void showTutorialStepAgain() override;
    Font* hudFont() const override;

private:
    // The host is declared first: the world takes its random service from it when constructed.
    ControllerLevelHost myHost;
    LevelWorld myWorld;
};
