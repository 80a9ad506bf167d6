// Events: delivery order and targeting, handled flags, subscriptions, and changes of the
// subscriptions while a delivery is under way.
#include "core/runtime/CallbackListener.h"
#include "core/runtime/EventListenerTable.h"
#include "core/runtime/EventMessage.h"
#include "core/runtime/ListenerList.h"
#include "tests/support/TestRoot.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Checks event delivery from subscription to handler call. A listener bound to an id, user data
// and a handler enters itself, with a priority, into the list its event id has in the table;
// posting or running a message walks that list and calls the handlers before it returns. A removal
// during a walk stops later calls at once, while cleanup of the list waits for the outermost
// delivery to end. The Probe behind a listener records what arrived and can change subscriptions
// from inside the handler. Tests that deliver events create a TestRoot first, as the current
// instance comes from it.
constexpr uint32_t EventA = 0x1111u;
constexpr uint32_t EventB = 0x2222u;

// A listener whose handler logs its id and then runs an optional action.
struct Probe {
    std::vector<uint32_t>* log = nullptr;
    bool answer = false;
    std::function<void()> action;
    // Deleted by Listeners; a test that deletes the listener itself also sets this to null.
    CallbackListener* listener = nullptr;
    std::vector<int32_t> seenArgs;
    Object* seenSender = nullptr;
    uint32_t seenEvent = 0;
};

// Finds its Probe through the listener's user data. The id is logged before the action runs, so a
// nested delivery started by the action logs after it, and the answer is read beforehand too. The
// Probe outlives the listener, which is why an action may delete the listener.
bool probeHandler(EventMessage* message, CallbackListener* listener)
{
    Probe* probe = static_cast<Probe*>(listener->userData());
    probe->log->push_back(listener->listenerId());
    probe->seenEvent = message->eventId();
    probe->seenSender = message->sender();
    probe->seenArgs = {message->argValue(0), message->argValue(1)};
    const bool answer = probe->answer;
    if (probe->action) {
        probe->action();  // may delete the listener: read nothing of it after this
    }
    return answer;
}

struct Listeners {
    std::vector<uint32_t> log;
    // Held by pointer: each listener keeps the address of its Probe as user data, and growing the
    // vector must not move it.
    std::vector<std::unique_ptr<Probe>> probes;

    CallbackListener* make(uint32_t id)
    {
        probes.emplace_back(new Probe());
        Probe* probe = probes.back().get();
        probe->log = &log;
        probe->listener = new CallbackListener();
        probe->listener->bind(id, probe, probeHandler);
        return probe->listener;
    }
    // Counts from zero while the tests number their listeners from 1: probe(1) belongs to listener
    // 2.
    Probe& probe(size_t i) { return *probes[i]; }
    // Runs before the TestRoot declared ahead of it is destroyed, so the listeners leave while the
    // root still exists. Deleting a null listener does nothing.
    ~Listeners()
    {
        for (auto& p : probes) {
            delete p->listener;
        }
    }
};

// Counts the entries in an event's list, or gives -1 when there is no list for it. A list goes
// away with its last entry, so tests look for -1, not 0. Looking does not create a list.
int32_t entriesOf(uint32_t eventId)
{
    ListenerList* list = eventListenerList(eventListenerTable(), eventId, nullptr);
    if (list == nullptr) {
        return -1;  // no list at all
    }
    int32_t n = 0;
    for (ListenerIterator it(list->first()); it.differs(list->end()); it.advance()) {
        ++n;
    }
    return n;
}

// Posts from the current root and requires success, so it suits only tests that have a game loop.
// The handlers have run by the time it returns.
void post(uint32_t eventId, int32_t a = 0, int32_t b = 0)
{
    EXPECT_TRUE(postEvent(gameRootBaseInstance(), eventId, a, b));
}

TEST(EventDelivery, CallsListenersByDescendingPriorityThenSubscriptionOrder)
{
    struct Case {
        std::vector<int32_t> priorities;  // listeners 1, 2, ... subscribe in this order
        std::vector<uint32_t> calls;
    };
    // Second row: listeners 2 and 5 have priority 9, 1 and 3 have 5, and 4 has 1; equals keep
    // their subscription order, which gives 2, 5, 1, 3, 4. The last row shows that priorities are
    // signed, with 0 ahead of -4.
    const Case cases[] = {
        {{5, 9}, {2, 1}},
        {{5, 9, 5, 1, 9}, {2, 5, 1, 3, 4}},
        {{0x3FFFFFFF, 0x3FFFFFFF}, {1, 2}},  // "GameApp" then "Graphics"
        {{-4, 0}, {2, 1}},
    };
    for (const Case& c : cases) {
        TestRoot root;
        Listeners l;
        for (size_t i = 0; i < c.priorities.size(); ++i) {
            ASSERT_TRUE(l.make(static_cast<uint32_t>(i + 1))->subscribe(EventA, c.priorities[i]));
        }
        post(EventA);
        EXPECT_EQ(l.log, c.calls);
    }
}

TEST(EventDelivery, PostWithoutAGameLoopReportsThatNothingRan)
{
    TestRoot::Options options;
    options.myGameLoop = false;
    TestRoot root(options);
    Listeners l;
    ASSERT_TRUE(l.make(1)->subscribe(EventA, 0));
    EXPECT_FALSE(postEvent(&root, EventA, 0, 0));
    EXPECT_TRUE(l.log.empty());
}

TEST(EventDelivery, CarriesIdSenderAndTwoIntegerArguments)
{
    TestRoot root;
    Listeners l;
    l.make(7)->subscribe(EventA, 0);
    post(EventA, -5, 0x00100020);
    Probe& p = l.probe(0);
    EXPECT_EQ(p.seenEvent, EventA);
    EXPECT_EQ(p.seenSender, &root);
    EXPECT_EQ(p.seenArgs, (std::vector<int32_t>{-5, 0x00100020}));
}

TEST(EventDelivery, TargetedMessageReachesOnlyItsListener)
{
    TestRoot root;
    Listeners l;
    l.make(1)->subscribe(EventA, 9);
    l.make(2)->subscribe(EventA, 1);
    l.make(3)->subscribe(EventA, 5);
    // The third argument is the id of the one listener to reach; 0, used in the next test,
    // addresses all subscribers. run() delivers in place and leaves the message alive, so it can
    // sit on the stack.
    EventMessage message(&root, EventA, 2, 0, nullptr);
    message.run();
    EXPECT_EQ(l.log, (std::vector<uint32_t>{2}));
    EventMessage nobody(&root, EventA, 42, 0, nullptr);
    nobody.run();
    EXPECT_EQ(l.log, (std::vector<uint32_t>{2}));
}

TEST(EventDelivery, HandledFlags)
{
    TestRoot root;
    Listeners l;
    l.make(1)->subscribe(EventA, 9);
    l.make(2)->subscribe(EventA, 1);
    l.probe(1).answer = true;

    EventMessage message(&root, EventA, 0, 0, nullptr);
    message.run();
    EXPECT_EQ(l.log.size(), 2u);  // a true answer does not stop the walk
    EXPECT_TRUE(message.isHandled());
    EXPECT_TRUE(message.isHandledNow());

    // Redelivered with nobody answering true: only the per-delivery flag is cleared.
    l.probe(1).answer = false;
    message.run();
    EXPECT_TRUE(message.isHandled());
    EXPECT_FALSE(message.isHandledNow());

    EventMessage unheard(&root, EventB, 0, 0, nullptr);
    unheard.run();
    EXPECT_FALSE(unheard.isHandled());
    EXPECT_FALSE(unheard.isHandledNow());
}

TEST(EventMessage, DefaultsAndArgumentSlots)
{
    EventMessage empty;
    EXPECT_EQ(empty.repeatCount(), 1);
    EXPECT_EQ(empty.period(), 0);
    EXPECT_TRUE(empty.deletesWhenDone());
    EXPECT_EQ(empty.eventId(), 0u);
    EXPECT_EQ(empty.typeId(), TypeId_EventMessage);

    EventArg args[10];
    for (int32_t i = 0; i < 10; ++i) {
        args[i] = intEventArg(100 + i);
    }
    EventMessage full(nullptr, EventA, 0, 10, args);  // more than 8: the first 8 are kept
    EXPECT_EQ(full.argCount(), 8);
    EXPECT_EQ(full.arg(7).myValue, 107);
    EXPECT_EQ(full.arg(0).myType, EventArgType_Int);
    EXPECT_EQ(full.argValue(8), 0);

    // Slot 1 held 101 until now. With one argument assigned it must read 0 and not the old value.
    full.assign(nullptr, EventB, 3, 1, args);
    EXPECT_EQ(full.eventId(), EventB);
    EXPECT_EQ(full.target(), 3u);
    EXPECT_EQ(full.argCount(), 1);
    EXPECT_EQ(full.argValue(1), 0);
}

TEST(Subscription, TwiceMeansCalledTwiceAndUnsubscribeAllTakesOneAtATime)
{
    TestRoot root;
    Listeners l;
    CallbackListener* a = l.make(1);
    a->subscribe(EventA, 0);
    a->subscribe(EventA, 0);
    a->subscribe(EventB, 0);
    post(EventA);
    EXPECT_EQ(l.log, (std::vector<uint32_t>{1, 1}));

    // One call takes one entry per event: EventA goes from two to one, EventB from one to none.
    a->unsubscribeAll();
    EXPECT_EQ(entriesOf(EventA), 1);
    EXPECT_EQ(entriesOf(EventB), -1);  // its only entry went, and the list with it
    a->unsubscribeAll();
    EXPECT_EQ(entriesOf(EventA), -1);
    a->unsubscribeAll();  // nothing left: no effect
}

TEST(Subscription, DestroyingAListenerSubscribedTwiceLeavesNoEntry)
{
    TestRoot root;
    Listeners l;
    CallbackListener* stays = l.make(2);
    stays->subscribe(EventA, 0);
    // Kept outside Listeners, whose destructor would delete it a second time; its own log shows
    // any stray call.
    CallbackListener* doomed = new CallbackListener();
    std::vector<uint32_t> log;
    Probe probe;
    probe.log = &log;
    doomed->bind(1, &probe, probeHandler);
    doomed->subscribe(EventA, 5);
    doomed->subscribe(EventA, 5);
    doomed->subscribe(EventB, 5);
    // The destructor has to clear both entries for EventA and the one for EventB, where a single
    // unsubscribeAll() would leave one behind.
    delete doomed;
    EXPECT_EQ(entriesOf(EventA), 1);
    EXPECT_EQ(entriesOf(EventB), -1);
    post(EventA);  // would reach the freed listener if an entry were left
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(l.log, (std::vector<uint32_t>{2}));
}

TEST(Subscription, LastListenerLeavingRemovesTheEventListAndItComesBack)
{
    TestRoot root;
    Listeners l;
    CallbackListener* a = l.make(1);
    CallbackListener* b = l.make(2);
    a->subscribe(EventA, 0);
    b->subscribe(EventA, 0);
    EXPECT_EQ(entriesOf(EventA), 2);
    a->unsubscribe(EventA);
    EXPECT_EQ(entriesOf(EventA), 1);
    b->unsubscribe(EventA);
    EXPECT_EQ(entriesOf(EventA), -1);
    // The table entry is gone too, not just emptied; the next subscribe() has to build a new list.
    ListenerEntry* tableEntry = nullptr;
    EXPECT_FALSE(eventListenerTable()->find(0, EventA, &tableEntry));
    b->subscribe(EventA, 0);
    EXPECT_EQ(entriesOf(EventA), 1);
    post(EventA);
    EXPECT_EQ(l.log, (std::vector<uint32_t>{2}));
}

TEST(Subscription, ListsOfEventIds)
{
    TestRoot root;
    Listeners l;
    CallbackListener* a = l.make(1);
    // The list ends at the 0, so 0 cannot serve as an event id in it.
    const uint32_t ids[] = {EventA, EventB, 0};
    EXPECT_TRUE(a->subscribeList(ids, 0));
    post(EventB);
    post(EventA);
    EXPECT_EQ(l.log, (std::vector<uint32_t>{1, 1}));
    a->unsubscribeList(ids);
    EXPECT_EQ(entriesOf(EventA), -1);
    EXPECT_EQ(entriesOf(EventB), -1);
}

TEST(Subscription, WithoutATableNothingSubscribesAndNothingIsDelivered)
{
    TestRoot::Options options;
    options.myEventTable = false;
    TestRoot root(options);
    Listeners l;
    CallbackListener* a = l.make(1);
    EXPECT_FALSE(a->subscribe(EventA, 0));
    const uint32_t ids[] = {EventA, 0};
    EXPECT_FALSE(a->subscribeList(ids, 0));
    post(EventA);  // the message is still deleted (the sanitizer build checks)
    EXPECT_TRUE(l.log.empty());
}

TEST(Subscription, UnboundListenerUnsubscribesNothing)
{
    TestRoot root;
    Listeners l;
    l.make(1)->subscribe(EventA, 0);
    CallbackListener unbound;
    unbound.unsubscribeAll();
    unbound.unsubscribe(EventA);
    EXPECT_EQ(entriesOf(EventA), 1);
}

// Changes made by a handler while its event is being delivered.
TEST(EventDelivery, SubscriptionsChangedDuringDelivery)
{
    enum Action { RemoveSelf, DeleteSelf, RemoveLater, RemoveEarlier, AddNewHigh, AddNewLow, RemoveAllOthers };
    struct Case {
        Action action;                // taken by listener 2 of listeners 1, 2, 3 (priorities 9, 5, 1)
        std::vector<uint32_t> calls;  // during the delivery
        std::vector<uint32_t> next;   // at the next delivery
    };
    const Case cases[] =
        {
            {RemoveSelf, {1, 2, 3}, {1, 3}},         {DeleteSelf, {1, 2, 3}, {1, 3}},
            {RemoveLater, {1, 2}, {1, 2}},           {RemoveEarlier, {1, 2, 3}, {2, 3}},
            {AddNewHigh, {1, 2, 3}, {4, 1, 2, 3}},    // lands before the cursor: not called this time
            {AddNewLow, {1, 2, 3, 4}, {1, 2, 3, 4}},  // lands after the cursor: called at once
            {RemoveAllOthers, {1, 2}, {2}},
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        TestRoot root;
        Listeners l;
        CallbackListener* one = l.make(1);
        CallbackListener* two = l.make(2);
        CallbackListener* three = l.make(3);
        CallbackListener* four = l.make(4);
        one->subscribe(EventA, 9);
        two->subscribe(EventA, 5);
        three->subscribe(EventA, 1);
        // The action must run in the first delivery only, or the second would repeat the change,
        // for instance subscribing listener 4 again.
        bool once = true;
        l.probe(1).action = [&]() {
            if (!once) {
                return;
            }
            once = false;
            switch (c.action) {
            case RemoveSelf: two->unsubscribe(EventA); break;
            // The listener goes while its own handler is running. The null keeps the Listeners
            // destructor from deleting it again.
            case DeleteSelf:
                delete two;
                l.probe(1).listener = nullptr;
                break;
            // Listener 3 is still ahead of the cursor, so it is skipped in this same delivery.
            case RemoveLater: three->unsubscribeAll(); break;
            case RemoveEarlier: one->unsubscribe(EventA); break;
            case AddNewHigh: four->subscribe(EventA, 20); break;
            case AddNewLow: four->subscribe(EventA, 0); break;
            case RemoveAllOthers:
                one->unsubscribeAll();
                three->unsubscribeAll();
                break;
            }
        };
        post(EventA);
        EXPECT_EQ(l.log, c.calls);
        l.log.clear();
        post(EventA);
        EXPECT_EQ(l.log, c.next);
        // Entries taken out during the delivery are gone once it has ended.
        EXPECT_EQ(entriesOf(EventA), static_cast<int32_t>(c.next.size()));
    }
}

TEST(EventDelivery, LastListenerLeavingDuringDeliveryRemovesTheListAfterwards)
{
    TestRoot root;
    Listeners l;
    CallbackListener* a = l.make(1);
    a->subscribe(EventA, 0);
    // The list loses its only entry while it is being walked, so it has to last until the walk
    // ends. The second post then finds no list, and the log keeps its single 1.
    l.probe(0).action = [&]() { a->unsubscribeAll(); };
    post(EventA);
    EXPECT_EQ(entriesOf(EventA), -1);
    post(EventA);
    EXPECT_EQ(l.log, (std::vector<uint32_t>{1}));
}

TEST(EventDelivery, NestedDeliveryDefersCleanupToTheOutermost)
{
    TestRoot root;
    Listeners l;
    CallbackListener* outer = l.make(1);
    CallbackListener* inner = l.make(2);
    CallbackListener* bystander = l.make(3);
    outer->subscribe(EventA, 9);
    bystander->subscribe(EventA, 1);
    inner->subscribe(EventB, 0);
    // Listener 1 posts B; B's handler takes the bystander out of A, which is still being walked.
    l.probe(0).action = [&]() {
        l.probe(0).action = nullptr;
        post(EventB);
    };
    // Runs in the delivery of EventB, nested in that of EventA. Listener 3 is passed over when the
    // outer walk resumes, but its entry cannot be freed when the inner delivery ends, as that walk
    // still uses the list.
    l.probe(1).action = [&]() { bystander->unsubscribe(EventA); };
    post(EventA);
    EXPECT_EQ(l.log, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(entriesOf(EventA), 1);
}

}  // namespace
