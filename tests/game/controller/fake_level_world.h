// A level world for controller tests: made through the controller's factory, it records what
// the controller does with it.
#pragma once

#include "game/LevelWorldLink.h"
#include "game/SoundController.h"

#include <cstdint>

// Stands in for a level world, so a test can set what the controller reads and look at what it
// wrote. The setters write the same fields the getters return. make() lets the controller create
// the object itself, and the test then reaches it through theLast. The static members outlive an
// instance: theSounds is set before the deletion, and theLoaderRanAtDeletion is read after it.
class FakeLevelWorld : public LevelWorldLink {
public:
    FakeLevelWorld() { theLast = this; }
    ~FakeLevelWorld() override
    {
        // A world that a newer one has already replaced must not clear the newer pointer.
        if (theLast == this) {
            theLast = nullptr;
        }
        // Runs through a raw pointer, so the sound controller must still be alive when the world
        // is deleted.
        if (theSounds != nullptr) {
            theLoaderRanAtDeletion = theSounds->loaderRunning();
        }
    }
    int32_t controlMode() const override { return myControlMode; }
    void setControlMode(int32_t mode) override { myControlMode = mode; }
    // Nothing here resets the flag, so one request stays visible.
    void requestPause() override { myPauseRequest = true; }
    bool introShowing() const override { return myIntroShowing; }
    bool tutorialLevel() const override { return myTutorialLevel; }
    int32_t viewX() const override { return myViewX; }
    int32_t viewY() const override { return myViewY; }
    void setView(int32_t x, int32_t y) override
    {
        myViewX = x;
        myViewY = y;
    }
    int32_t levelWidth() const override { return myLevelWidth; }
    int32_t levelHeight() const override { return myLevelHeight; }
    int32_t cursorX() const override { return myCursorX; }
    int32_t cursorY() const override { return myCursorY; }
    void setCursor(int32_t x, int32_t y) override
    {
        myCursorX = x;
        myCursorY = y;
    }
    bool creatureLocked() const override { return myLocked; }
    PtrArray* animationCache() override { return nullptr; }

    static LevelWorldLink* make() { return new FakeLevelWorld(); }
    static FakeLevelWorld* theLast;
    // When set, the deletion records whether this sound controller's loader still ran.
    static SoundController* theSounds;
    static bool theLoaderRanAtDeletion;

    int32_t myControlMode = 0;
    bool myPauseRequest = false;
    bool myIntroShowing = false;
    bool myTutorialLevel = false;
    int32_t myViewX = 0;
    int32_t myViewY = 0;
    int32_t myLevelWidth = 0;
    int32_t myLevelHeight = 0;
    // Below zero, so a cursor set to 0, 0 differs from one never set.
    int32_t myCursorX = -20;
    int32_t myCursorY = -20;
    bool myLocked = false;
};

inline FakeLevelWorld* FakeLevelWorld::theLast = nullptr;
inline SoundController* FakeLevelWorld::theSounds = nullptr;
inline bool FakeLevelWorld::theLoaderRanAtDeletion = false;
