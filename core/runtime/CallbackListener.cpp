/*
 * Connects a handler function to events by passing this listener and its id to the event-listener
 * table functions, which match entries by both. Bind before subscribing, because an entry keeps
 * the id it was made with and a later removal looks for the current one.
 */
#include "core/runtime/CallbackListener.h"

#include "core/runtime/EventListenerTable.h"

CallbackListener::CallbackListener() : myUserData(nullptr), myListenerId(0), myHandler(nullptr)
{
    setTypeId(TypeId_CallbackListener);
}

CallbackListener::~CallbackListener()
{
    if (myListenerId != 0) {
        removeEventListenerEverywhere(eventListenerTable(), this, myListenerId, true);
        myListenerId = 0;
    }
    myUserData = nullptr;
    myHandler = nullptr;
}

int32_t CallbackListener::bind(uint32_t listenerId, void* userData, EventHandler handler)
{
    myListenerId = listenerId;
    myUserData = userData;
    myHandler = handler;
    return 1;
}

// Existing subscriptions call the new handler from then on, since delivery reads it from the
// listener at each call.
void CallbackListener::setHandler(void* userData, EventHandler handler)
{
    myUserData = userData;
    myHandler = handler;
}

bool CallbackListener::subscribe(uint32_t eventId, int32_t priority)
{
    ListenerList* table = eventListenerTable();
    if (table == nullptr) {
        return false;
    }
    return addEventListenerEntry(table, eventId, this, myListenerId, priority);
}

// Subscriptions made before a failure stay in place; a caller that gives up must take them out
// itself.
bool CallbackListener::subscribeList(const uint32_t* eventIds, int32_t priority)
{
    for (; *eventIds != 0; ++eventIds) {
        if (!subscribe(*eventIds, priority)) {
            return false;
        }
    }
    return true;
}

void CallbackListener::unsubscribe(uint32_t eventId)
{
    removeEventListenerEntry(eventListenerTable(), eventId, this, myListenerId);
}

void CallbackListener::unsubscribeList(const uint32_t* eventIds)
{
    ListenerList* table = eventListenerTable();
    for (; *eventIds != 0; ++eventIds) {
        removeEventListenerEntry(table, *eventIds, this, myListenerId);
    }
}

void CallbackListener::unsubscribeAll()
{
    removeEventListenerEverywhere(eventListenerTable(), this, myListenerId, false);
}
