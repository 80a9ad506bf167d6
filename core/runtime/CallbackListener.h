// CallbackListener: a listener that forwards each event it receives to a plain function.
//
// It is bound once (bind: listener id, user data, handler), then subscribes to event ids through
// the event-listener table of the current game root's registry. The listener id is what its
// entries in the event lists carry (the system forms it with nameToId of the listener's name);
// 0 means unbound. Subscribing twice to one event adds a second entry, so the handler is called
// twice per delivery. unsubscribeAll takes one entry out of every event's list per call; the
// destructor takes out every entry the listener still has, so nothing points at it afterwards.
// A subscribed listener must have a handler: delivery calls it without checking.
#pragma once

#include "core/base/PrioritizedObject.h"

#include <cstdint>

class EventMessage;
class CallbackListener;

constexpr uint32_t TypeId_CallbackListener = 0xA4303BB2u;

// True when the handler handled the event.
using EventHandler = bool (*)(EventMessage* message, CallbackListener* listener);

class CallbackListener : public PrioritizedObject {
public:
    CallbackListener();
    ~CallbackListener() override;

    // Always 1.
    int32_t bind(uint32_t listenerId, void* userData, EventHandler handler);
    void setHandler(void* userData, EventHandler handler);

    // False when the registry has no event-listener table (or memory runs out).
    bool subscribe(uint32_t eventId, int32_t priority);
    // The same for each id of a zero-terminated list, in order; false at the first failure.
    bool subscribeList(const uint32_t* eventIds, int32_t priority);
    void unsubscribe(uint32_t eventId);
    void unsubscribeList(const uint32_t* eventIds);
    // One entry out of each event's list; nothing while unbound.
    void unsubscribeAll();

    uint32_t listenerId() const { return myListenerId; }
    void* userData() const { return myUserData; }
    EventHandler handler() const { return myHandler; }

    CallbackListener(const CallbackListener&) = delete;
    CallbackListener& operator=(const CallbackListener&) = delete;

private:
    void* myUserData;
    uint32_t myListenerId;
    EventHandler myHandler;
};
