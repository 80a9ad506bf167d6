// EventMessage: one event in flight, with its id, sender, an optional target listener and up to
// eight typed arguments.
//
// A message is a TimerTask that runs once and deletes itself (repeat count 1, delete-when-done):
// posting an event is making its message with new and calling TimerTask::update on it once, which
// delivers it and returns Update_Deleted. Delivery calls every listener subscribed to the event id
// in the event-listener table, in list order (descending priority, equal priorities in order of
// subscription), or with a target listener id only that listener. Every listener is called
// whatever the earlier ones answered. A listener may subscribe or unsubscribe (itself or others)
// while a delivery is under way: one unsubscribed before its turn is not called.
#pragma once

#include "core/runtime/TimerTask.h"

#include <cstdint>

constexpr uint32_t TypeId_EventMessageBase = 0x02720394u;
constexpr uint32_t TypeId_EventMessage = 0x7B245719u;

constexpr uint32_t EventArgType_Int = 0x013F9702u;

// The platform's events; a position packs y in the high 16 bits and x in the low 16 bits.
constexpr uint32_t EventId_Start = 0x67542658u;
constexpr uint32_t EventId_Shutdown = 0x36754280u;
constexpr uint32_t EventId_Pause = 0x54246DE3u;
constexpr uint32_t EventId_Resume = 0x75424363u;
constexpr uint32_t EventId_Repaint = 0x24314258u;
constexpr uint32_t EventId_KeyDown = 0xC7424BE6u;
constexpr uint32_t EventId_KeyUp = 0x43A39818u;
constexpr uint32_t EventId_PointerMove = 0x8251B8DEu;
constexpr uint32_t EventId_PointerDown = 0x8918794Cu;
constexpr uint32_t EventId_PointerUp = 0x52A91971u;
constexpr uint32_t EventId_PointerDoubleClick = 0x7B8428CDu;
constexpr uint32_t EventId_DisplayReset = 0x747AB255u;
constexpr uint32_t EventId_ScreenSizeChanged = 0x32B482C3u;

constexpr int32_t EventMaxArgs = 8;

struct EventArg {
    uint32_t myType;    // EventArgType_Int
    uint32_t mySecond;  // 0 for an integer
    int32_t myValue;
};

inline EventArg intEventArg(int32_t value) { return EventArg{EventArgType_Int, 0, value}; }

class EventMessageBase : public TimerTask {
public:
    ~EventMessageBase() override;

    uint32_t eventId() const { return myEventId; }
    void setEventId(uint32_t eventId) { myEventId = eventId; }
    Object* sender() const { return mySender; }
    void setSender(Object* sender) { mySender = sender; }
    uint32_t target() const { return myTarget; }
    void setTarget(uint32_t listenerId) { myTarget = listenerId; }

    // Set by any listener answering true, never cleared by a delivery.
    bool isHandled() const { return myHandled != 0; }
    // Cleared when a delivery starts, set by a listener answering true.
    bool isHandledNow() const { return myHandledNow != 0; }

protected:
    // Event 0, no sender, no target, runs once and deletes itself.
    EventMessageBase();
    EventMessageBase(Object* sender, uint32_t eventId, uint32_t targetListenerId, int32_t period, int32_t repeatCount);

    void beginDelivery() { myHandledNow = 0; }
    void noteAnswer(bool handled);

private:
    uint32_t myEventId;
    Object* mySender;   // not owned
    uint32_t myTarget;  // listener id, 0 = every listener
    uint8_t myHandled;
    uint8_t myHandledNow;
};

class EventMessage : public EventMessageBase {
public:
    EventMessage();
    // argCount is clamped to 0..8; args holds argCount arguments (may be null when 0).
    EventMessage(Object* sender, uint32_t eventId, uint32_t targetListenerId, int32_t argCount, const EventArg* args);
    ~EventMessage() override;

    // Refills event id, sender, target and arguments.
    void assign(Object* sender, uint32_t eventId, uint32_t targetListenerId, int32_t argCount, const EventArg* args);

    // Delivery.
    void run() override;

    int32_t argCount() const { return myArgCount; }
    // Slot i, 0-based; i must be below 8.
    const EventArg& arg(int32_t i) const { return myArgs[i]; }
    // The value word of slot i, 0 for a slot past the count.
    int32_t argValue(int32_t i) const { return i >= 0 && i < myArgCount && i < EventMaxArgs ? myArgs[i].myValue : 0; }

private:
    int32_t myArgCount;
    EventArg myArgs[EventMaxArgs];
};

// Posts an event with two integer arguments to every listener of its id: one message, updated
// once. False when the message could not be made or no game loop runs it (then nobody was called).
bool postEvent(Object* sender, uint32_t eventId, int32_t a, int32_t b);
