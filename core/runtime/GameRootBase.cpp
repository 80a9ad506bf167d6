/*
 * Keeps the current root pointer and manages the services reached through it. Setting a root also
 * publishes it to the lower runtime modules, and a service registers itself only if that root
 * already has a map, so the root is set and createServiceMap succeeds before services are made.
 * Events reach their listeners first and the game loop second.
 */
#include "core/runtime/GameRootBase.h"

#include "core/runtime/EventMessage.h"
#include "core/runtime/GameLoop.h"
#include "core/containers/IntHashMap.h"
#include "core/runtime/ListenerList.h"
#include "core/runtime/Service.h"

#include <new>

namespace {
GameRootBase* gGameRoot = nullptr;
}

GameRootBase* gameRootBaseInstance() { return gGameRoot; }

GameRootBase* setGameRootBaseInstance(GameRootBase* root)
{
    GameRootBase* previous = gGameRoot;
    gGameRoot = root;
    // Both pointers change together, so code using either accessor sees the same root.
    setRuntimeRoot(root);
    return previous;
}

GameRootBase::GameRootBase()
    : myGameLoop(nullptr), myRegistry(nullptr), myResourceManager(nullptr), myServiceMap(nullptr),
      myFileSystem(nullptr), mySound(nullptr), myDisplay(nullptr), myGraphicsContext(nullptr)
{}

GameRootBase::~GameRootBase()
{
    delete myGameLoop;
    myGameLoop = nullptr;
    delete myRegistry;
    myRegistry = nullptr;
    delete myResourceManager;
    myResourceManager = nullptr;
    // Services go before the root pointer is cleared, because their destructors reach the map and
    // the cache slots through runtimeRoot().
    deleteServices();
    if (gGameRoot == this) {
        gGameRoot = nullptr;
        setRuntimeRoot(nullptr);
    }
}

const FrameClock* GameRootBase::frameClock() const { return myGameLoop; }

bool GameRootBase::createServiceMap(int32_t bucketHint, int32_t entriesPerBlock, bool growable)
{
    if (myServiceMap != nullptr) {
        return true;
    }
    IntHashMap* map = new (std::nothrow) IntHashMap();
    if (map == nullptr) {
        return false;
    }
    if (!map->init(bucketHint, entriesPerBlock, growable)) {
        delete map;
        return false;
    }
    // The member is set only after init succeeded, so a non-null map is a usable one.
    myServiceMap = map;
    return true;
}

void GameRootBase::deleteServices()
{
    if (myServiceMap == nullptr) {
        return;
    }
    // Drain rather than walk: a service's destructor unregisters itself and may delete others.
    void* value = nullptr;
    // The map stays in place during the loop, since each destructor looks it up to remove its own
    // entry.
    while (myServiceMap->takeFirst(nullptr, &value)) {
        delete static_cast<Service*>(value);
    }
    delete myServiceMap;
    myServiceMap = nullptr;
}

void GameRootBase::deliverEvent(uint32_t eventId, int32_t a, int32_t b)
{
    // The loop pointer is read after the listeners ran, so a loop that a listener installs or
    // clears is respected.
    postEvent(this, eventId, a, b);
    if (myGameLoop == nullptr) {
        return;
    }
    switch (eventId) {
    case EventId_Start: myGameLoop->onStart(); break;
    case EventId_Shutdown: myGameLoop->onShutdown(); break;
    case EventId_Pause: myGameLoop->onPause(); break;
    case EventId_Resume: myGameLoop->onResume(); break;
    default: break;
    }
}

void GameRootBase::forgetCachedService(const Service* service)
{
    if (service == nullptr) {
        return;
    }
    if (myFileSystem == service) {
        myFileSystem = nullptr;
    }
    if (mySound == service) {
        mySound = nullptr;
    }
    if (myDisplay == service) {
        myDisplay = nullptr;
    }
    if (myGraphicsContext == service) {
        myGraphicsContext = nullptr;
    }
}
