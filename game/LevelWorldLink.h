// LevelWorldLink: what the game controller needs of the level world, which lives in the layer
// above the game shell.
//
// The level layer implements it over its level world and installs a factory before the game
// root creates the controller; without a factory the controller has no level world and skips
// every step that would touch one. The controller owns the object the factory makes and deletes
// it through this interface.
#pragma once

#include <cstdint>

class PtrArray;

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
};

using LevelWorldFactory = LevelWorldLink* (*)();

// Installs the factory the controller uses (null: no level world); returns the previous one.
LevelWorldFactory setLevelWorldFactory(LevelWorldFactory factory);
