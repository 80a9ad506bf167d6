/*
 * Carries an event to its listeners and records their answers. Posting builds a message on the
 * heap and hands it to the timer task update, which calls run; run looks up the event's list and
 * calls the handlers between a begin and an end of delivery. Handlers are called directly, so they
 * have all returned before postEvent does.
 */
#include "core/runtime/EventMessage.h"

#include "core/runtime/CallbackListener.h"
#include "core/runtime/EventListenerTable.h"
#include "core/runtime/ListenerList.h"

#include <new>

EventMessageBase::EventMessageBase() : myEventId(0), mySender(nullptr), myTarget(0), myHandled(0), myHandledNow(0)
{
    setTypeId(TypeId_EventMessageBase);
    setRepeatCount(1);
    setDeleteWhenDone(true);
}

EventMessageBase::EventMessageBase(Object* sender, uint32_t eventId, uint32_t targetListenerId, int32_t period,
                                   int32_t repeatCount)
    : myEventId(eventId), mySender(sender), myTarget(targetListenerId), myHandled(0), myHandledNow(0)
{
    setTypeId(TypeId_EventMessageBase);
    setPeriod(period);
    setRepeatCount(repeatCount);
    setDeleteWhenDone(true);
}

EventMessageBase::~EventMessageBase() = default;

// A false answer leaves earlier true ones standing, so the flags tell whether at least one
// listener handled the event.
void EventMessageBase::noteAnswer(bool handled)
{
    if (handled) {
        myHandled = 1;
        myHandledNow = 1;
    }
}

EventMessage::EventMessage() : myArgCount(0), myArgs{} { setTypeId(TypeId_EventMessage); }

EventMessage::EventMessage(Object* sender, uint32_t eventId, uint32_t targetListenerId, int32_t argCount,
                           const EventArg* args)
    : EventMessageBase(sender, eventId, targetListenerId, 0, 1), myArgCount(0), myArgs{}
{
    // Replaces the type id that the base constructor has just set.
    setTypeId(TypeId_EventMessage);
    assign(sender, eventId, targetListenerId, argCount, args);
}

EventMessage::~EventMessage() = default;

// The handled flags are not reset here, so a refilled message keeps its earlier answers until a
// delivery clears the per-delivery one.
void EventMessage::assign(Object* sender, uint32_t eventId, uint32_t targetListenerId, int32_t argCount,
                          const EventArg* args)
{
    setEventId(eventId);
    setSender(sender);
    setTarget(targetListenerId);
    if (argCount < 0 || args == nullptr) {
        argCount = 0;
    }
    if (argCount > EventMaxArgs) {
        argCount = EventMaxArgs;
    }
    myArgCount = argCount;
    // Slots past the count are zeroed so that no argument of an earlier use remains: with a count
    // of 2, slots 0 and 1 are copied and 2 to 7 cleared. A count of 12 is cut to 8.
    for (int32_t i = 0; i < EventMaxArgs; ++i) {
        myArgs[i] = i < argCount ? args[i] : EventArg{0, 0, 0};
    }
}

void EventMessage::run()
{
    beginDelivery();
    ListenerList* list = eventListenerList(eventListenerTable(), eventId(), nullptr);
    // Returning before beginEventDelivery keeps the depth balanced.
    if (list == nullptr) {
        return;
    }
    beginEventDelivery();
    if (target() != 0) {
        ListenerEntry* entry = nullptr;
        // At most one entry is called here, even if the listener subscribed twice. An entry marked
        // during an enclosing delivery has no target, hence the null test.
        if (list->find(0, target(), &entry) && entry->target() != nullptr) {
            CallbackListener* listener = static_cast<CallbackListener*>(entry->target());
            noteAnswer(listener->handler()(this, listener));
        }
    } else {
        // Entries taken out during the walk are only marked until the delivery ends, so the
        // successor read after each handler is always a live link.
        for (ListenerIterator it(list->first()); it.differs(list->end()); it.advance()) {
            ListenerEntry* entry = it.entry();
            if (entry->target() == nullptr) {
                continue;
            }
            // The table stores plain Object pointers, so whatever is subscribed must really be a
            // CallbackListener for this cast to hold.
            CallbackListener* listener = static_cast<CallbackListener*>(entry->target());
            noteAnswer(listener->handler()(this, listener));
        }
    }
    endEventDelivery();
}

bool postEvent(Object* sender, uint32_t eventId, int32_t a, int32_t b)
{
    const EventArg args[2] = {intEventArg(a), intEventArg(b)};
    EventMessage* message = new (std::nothrow) EventMessage(sender, eventId, 0, 2, args);
    if (message == nullptr) {
        return false;
    }
    // After Update_Deleted the message is gone and must not be touched, which is why the
    // listeners' answers are not returned.
    if (TimerTask::update(message) != TimerTask::Update_Deleted) {
        // No game loop to run it by: nothing was delivered and the message stays ours.
        delete message;
        return false;
    }
    return true;
}
