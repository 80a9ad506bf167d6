// GameController: the central object of the game, created once by the game root after the
// services and deleted at shutdown.
//
// It keeps the logical screen size (the display's size halved) and its centre, holds the drawing
// record every draw routine of the game receives, and is the one place where platform events
// reach game state: the root's "GameApp" listener forwards every event except start and shutdown
// to onEvent, and calls updateScreenSize on start and onShutdown on shutdown. Once per frame the
// root calls tick and then draw. The members of the game (key and pointer state, game flow,
// popup box, timer bank, level world, data tables, sound controller) are owned here.
#pragma once

#include "core/ValueString.h"
#include "draw2d/Graphics.h"

#include <cstdint>

class PtrArray;

class GameController {
public:
    GameController();
    virtual ~GameController();

    // True for every event.
    virtual bool onEvent(uint32_t eventId, int32_t a, int32_t b);
    // Elapsed milliseconds of this frame; true.
    virtual bool tick(int32_t elapsedMs);
    // Draws the frame into myGraphics; true.
    virtual bool draw();

    // Reads the display's render target size and stores the halved size and its centre; with no
    // display surface the stored values stay as they are.
    void updateScreenSize();
    void onShutdown();
    void pause();
    void resume();
    // The controller's part of the boot step.
    void init();

    void loadSettings();
    void saveSettings();
    void loadProgress();
    void saveProgress();

    // What animations need of the game (the root's animation host forwards here): the level
    // world's animation cache, null while there is none, and the unloading of a data-table group.
    PtrArray* animationCache();
    void unloadDataGroup(int32_t group);

    int32_t screenWidth() const { return myScreenWidth; }
    int32_t screenHeight() const { return myScreenHeight; }
    int32_t screenCenterX() const { return myScreenCenterX; }
    int32_t screenCenterY() const { return myScreenCenterY; }

    GameController(const GameController&) = delete;
    GameController& operator=(const GameController&) = delete;

    bool myPaused;
    bool myClearOnTick;
    uint32_t myClearColor;
    ValueString myVersionText;
    bool myClearOnDraw;
    bool mySoundPaused;
    Graphics myGraphics;
    int32_t myScreenWidth;
    int32_t myScreenHeight;
    int32_t myScreenCenterX;
    int32_t myScreenCenterY;
};
