// GameRootBase: the abstract root through which the platform drives the engine and the game.
//
// The root owns the game loop, the root registry (a ListenerList holding the event-listener table
// and the archive), the resource manager and the service map with every service in it. It also
// caches four services that higher layers implement (file system, sound, display, graphics
// context); a cached service clears its slot when it is destroyed.
//
// The engine reaches the root through one pointer that the game (or a test) sets with
// setGameRootBaseInstance; services register in that root's map, timed tasks read its loop, and
// the loop calls its update and draw, all of them through the RuntimeRoot interface the root
// implements, as they sit below it. The destructor deletes whatever is still owned: loop,
// registry (the list only, not its entries), resource manager, then every service in the map,
// then the map; and it clears the instance pointer when that pointed at it.
#pragma once

#include "core/base/Object.h"
#include "core/runtime/RuntimeRoot.h"

#include <cstdint>

class GameLoop;
class IntHashMap;
class ListenerList;
class Service;

// The entries of the root registry (RegistryId_EventListeners, RegistryId_Archive) are given
// beside the registry in core/runtime/RuntimeRoot.h.

class GameRootBase : public Object, public RuntimeRoot {
public:
    GameRootBase();
    ~GameRootBase() override;

    // 0 on success, 1 on failure.
    virtual int32_t init() = 0;
    virtual void shutdown() = 0;
    virtual void tick() = 0;
    virtual void onEvent(uint32_t eventId, int32_t a, int32_t b) = 0;

    // The two halves of a frame, called by GameLoop::runFrame.
    void update() override = 0;
    void draw() override = 0;
    // True while frames are to be updated without drawing.
    bool skipsDraw() override { return false; }

    GameLoop* gameLoop() const { return myGameLoop; }
    // The game loop as the clock timed tasks run by; null without a loop.
    const FrameClock* frameClock() const override;
    ListenerList* registry() const override { return myRegistry; }
    // The ResourceManager, held as its Object root; the resource layer casts it back.
    Object* resourceManagerObject() const { return myResourceManager; }
    IntHashMap* serviceMap() const override { return myServiceMap; }

    // Each takes ownership; the previous object is not deleted.
    void setGameLoop(GameLoop* loop) { myGameLoop = loop; }
    void setRegistry(ListenerList* registry) { myRegistry = registry; }
    void setResourceManager(Object* manager) { myResourceManager = manager; }

    // A new service map of (bucket hint, entries per pool block, growable); false when it cannot
    // be made. An existing map is kept.
    bool createServiceMap(int32_t bucketHint, int32_t entriesPerBlock, bool growable);
    // Deletes every service in the map (also those that services delete in turn), then the map.
    void deleteServices();

    // Posts the event to its listeners (two integer arguments) and then drives the game loop for
    // the start, shutdown, pause and resume events.
    void deliverEvent(uint32_t eventId, int32_t a, int32_t b);

    Service* cachedFileSystem() const { return myFileSystem; }
    Service* cachedSound() const { return mySound; }
    Service* cachedDisplay() const { return myDisplay; }
    Service* cachedGraphicsContext() const { return myGraphicsContext; }
    void setCachedFileSystem(Service* service) { myFileSystem = service; }
    void setCachedSound(Service* service) { mySound = service; }
    void setCachedDisplay(Service* service) { myDisplay = service; }
    void setCachedGraphicsContext(Service* service) { myGraphicsContext = service; }
    // Clears every cache slot that holds the service.
    void forgetCachedService(const Service* service) override;

    GameRootBase(const GameRootBase&) = delete;
    GameRootBase& operator=(const GameRootBase&) = delete;

protected:
    GameLoop* myGameLoop;       // owned
    ListenerList* myRegistry;   // owned (the list, not its entries)
    Object* myResourceManager;  // owned
    IntHashMap* myServiceMap;   // owned, with every service in it
    Service* myFileSystem;      // cached, not owned
    Service* mySound;
    Service* myDisplay;
    Service* myGraphicsContext;
};

// The root the engine works with; null until set. Not owned.
GameRootBase* gameRootBaseInstance();
// Returns the root that was set before.
GameRootBase* setGameRootBaseInstance(GameRootBase* root);
