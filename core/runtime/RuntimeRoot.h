// RuntimeRoot: the game root as the runtime modules below it reach it.
//
// Services register in the current root's service map, the event-listener table lives in its
// registry, timed tasks run by its loop's frame clock and the game loop calls its update and
// draw. Those modules sit below GameRootBase, so they see the root only through this interface,
// which GameRootBase implements; setGameRootBaseInstance makes a root the current one here too.
#pragma once

#include <cstdint>

class FrameClock;
class IntHashMap;
class ListenerList;
class Service;

// The entries of the root registry.
constexpr uint32_t RegistryId_EventListeners = 0xF762DDF9u;
constexpr uint32_t RegistryId_Archive = 0xA0D7812Du;

class RuntimeRoot {
public:
    // Null while there is none.
    virtual IntHashMap* serviceMap() const = 0;
    virtual ListenerList* registry() const = 0;
    virtual const FrameClock* frameClock() const = 0;
    // Clears every cache slot that holds the service.
    virtual void forgetCachedService(const Service* service) = 0;

    // The two halves of a frame.
    virtual void update() = 0;
    virtual void draw() = 0;
    // True while frames are to be updated without drawing.
    virtual bool skipsDraw() = 0;

protected:
    // Not deleted through this interface.
    ~RuntimeRoot() = default;
};

// The current root, or null; not owned. Set only by setGameRootBaseInstance and the root's
// destructor, so it always is the root that gameRootBaseInstance gives.
RuntimeRoot* runtimeRoot();
void setRuntimeRoot(RuntimeRoot* root);
