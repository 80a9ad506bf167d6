// LevelWorldLink: what the game controller needs of the level world, which lives in the layer
// above the game shell.
//
// The level layer implements it over its level world and installs a factory before the game
// root creates the controller; without a factory the controller has no level world and skips
// every step that would touch one. The controller owns the object the factory makes and deletes
// it through this interface.
#pragma once

#include <cstdint>

class Font;
class PtrArray;
struct Graphics;

// What loadStep reports to the game flow.
enum LevelLoadProgress : int32_t {
    LevelLoadProgress_Loading = 0,  // call again next tick
    LevelLoadProgress_Done = 1,     // every stage is loaded (the load stage has reached 6)
    LevelLoadProgress_Refused = 2,  // the level's data failed a check; the level was reset
};

// The numbers the results screen reads of a finished level.
struct LevelOutcome {
    int32_t myCreaturesSaved = 0;
    int32_t mySaveTarget = 0;
    int32_t myBonusTarget = 0;
    int32_t myCreatureCount = 0;
    int32_t myTimeLeft = 0;
    int32_t myTheme = 0;
};

class LevelWorldLink {
public:
    virtual ~LevelWorldLink();

    // 0 stylus, 1 keypad; kept in the settings file.
    virtual int32_t controlMode() const = 0;
    virtual void setControlMode(int32_t mode) = 0;
    // The next level tick leaves to the pause menu.
    virtual void requestPause() = 0;
    // The level's intro popup is up, and whether the level is a tutorial level.
    virtual bool introShowing() const = 0;
    virtual bool tutorialLevel() const = 0;

    // The view origin, the level's size and the cursor (screen pixels), for a new screen size.
    virtual int32_t viewX() const = 0;
    virtual int32_t viewY() const = 0;
    virtual void setView(int32_t x, int32_t y) = 0;
    virtual int32_t levelWidth() const = 0;
    virtual int32_t levelHeight() const = 0;
    virtual int32_t cursorX() const = 0;
    virtual int32_t cursorY() const = 0;
    virtual void setCursor(int32_t x, int32_t y) = 0;
    // The cursor is locked on a creature.
    virtual bool creatureLocked() const = 0;

    // The animations loaded in this level, shared by animation loading; null when none.
    virtual PtrArray* animationCache() = 0;

    // What the game flow drives: level choice, loading, the play states, the pause menu and the
    // results. The defaults describe a world with no level loaded that does nothing, so a world
    // that does not play (the controller's own tests) need not answer them.

    // The number of creatures of the loaded level; 0 means no level is loaded.
    virtual int32_t creatureCount() const { return 0; }
    virtual int32_t levelIndex() const { return 0; }
    virtual void setLevelIndex(int32_t) {}
    virtual void setTutorialLevel(bool) {}
    // The level asked for the pause menu (its own pause request, or the controller's pause).
    virtual bool pauseRequested() const { return false; }
    virtual void clearPauseRequest() {}
    // Level entry: preparePlay readies an empty level and sets the load stage to 0; loadStep
    // loads one stage of the level at the index.
    virtual void preparePlay() {}
    virtual LevelLoadProgress loadStep(int32_t) { return LevelLoadProgress_Done; }
    // reset drops the loaded level and keeps the theme; unload drops a level that is still loaded.
    virtual void reset() {}
    virtual void unload() {}
    // Entry of a play state (100 and above); it may enter the next one through the game flow.
    virtual void enterPlayState(int32_t) {}
    // One simulation step: the next game-flow state, 0 to stay.
    virtual int32_t tick(int32_t) { return 0; }
    virtual void draw(Graphics&) {}
    // The stylus: the held position moves the cursor, a press hands the selected skill.
    virtual void setCursorFromPointer(int32_t, int32_t) {}
    virtual void applySkillAtCursor() {}
    virtual LevelOutcome outcome() const { return LevelOutcome(); }
    // The pause menu's view of play.
    virtual bool nukeStarted() const { return false; }
    // The nuke: every creature gets a bomb, the first at once (nuke flag 1, nuke index 0).
    virtual void startNuke() {}
    virtual void setIntroShowing(bool) {}
    virtual int32_t releaseCount() const { return 0; }
    virtual bool fastForward() const { return false; }
    virtual void setFastForward(bool) {}
    virtual bool panelOpen() const { return false; }
    virtual void setPanelOpen(bool) {}
    // A tutorial hint is up: showTutorialStepAgain steps back one and shows it again.
    virtual bool tutorialShowing() const { return false; }
    virtual void showTutorialStepAgain() {}
    // The font of the heads-up display, null when none.
    virtual Font* hudFont() const { return nullptr; }
};

using LevelWorldFactory = LevelWorldLink* (*)();

// Installs the factory the controller uses (null: no level world); returns the previous one.
LevelWorldFactory setLevelWorldFactory(LevelWorldFactory factory);
