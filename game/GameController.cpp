#include "game/GameController.h"

#include "core/EventMessage.h"
#include "game/GameServices.h"
#include "renderer/DisplayDevice.h"
#include "surface/Surface.h"

GameController::GameController()
    : myPaused(false),
      myClearOnTick(false),
      myClearColor(0),
      myVersionText(),
      myClearOnDraw(true),
      mySoundPaused(false),
      myGraphics{0, 0, 0, 0, 0},
      myScreenWidth(0),
      myScreenHeight(0),
      myScreenCenterX(0),
      myScreenCenterY(0)
{
}

GameController::~GameController() = default;

bool GameController::onEvent(uint32_t eventId, int32_t, int32_t)
{
    switch (eventId) {
    case EventId_Pause:
        pause();
        break;
    case EventId_Resume:
        resume();
        break;
    case EventId_ScreenSizeChanged:
        updateScreenSize();
        break;
    default:
        break;
    }
    return true;
}

bool GameController::tick(int32_t)
{
    if (myClearOnTick) {
        myGraphics.resetClip();
        myGraphics.fill(myClearColor);
        myClearOnTick = false;
    }
    return true;
}

bool GameController::draw()
{
    if (myClearOnDraw) {
        myGraphics.resetClip();
        myGraphics.fill(myClearColor);
        myClearOnDraw = false;
    }
    return true;
}

void GameController::updateScreenSize()
{
    DisplayDevice* display = displayService();
    Surface* screen = display != nullptr ? display->displaySurface() : nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    if (screen == nullptr || !screen->size(&width, &height)) {
        return;
    }
    myScreenWidth = static_cast<int32_t>(width >> 1);
    myScreenHeight = static_cast<int32_t>(height >> 1);
    myScreenCenterX = myScreenWidth >> 1;
    myScreenCenterY = myScreenHeight >> 1;
}

void GameController::onShutdown() {}

void GameController::pause()
{
    if (!myPaused) {
        myPaused = true;
        mySoundPaused = true;
        myClearOnDraw = true;
    }
    myClearOnTick = true;
}

void GameController::resume()
{
    if (myPaused) {
        myPaused = false;
        mySoundPaused = false;
    }
}

// The level world holds the cache and the data tables hold the groups; both arrive with the
// controller's members.
PtrArray* GameController::animationCache()
{
    return nullptr;
}

void GameController::unloadDataGroup(int32_t) {}

// The boot step and the save files arrive with the controller's members.
void GameController::init() {}
void GameController::loadSettings() {}
void GameController::saveSettings() {}
void GameController::loadProgress() {}
void GameController::saveProgress() {}
