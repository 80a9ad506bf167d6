/*
 * Stores who listens to which event as a list of lists, and keeps entries readable while a
 * delivery walks them. Subscribing finds or makes the event's list and inserts an entry;
 * unsubscribing finds the entry by listener id and pointer, then drops the event's list if it
 * became empty. A file-wide depth counter decides how entries leave: at depth 0 they are deleted
 * at once, otherwise they are marked and a purge is noted. The end of the outermost delivery
 * carries out that purge, so each begin needs its matching end.
 */
#include "core/runtime/EventListenerTable.h"

#include "core/runtime/ListenerList.h"
#include "core/runtime/RuntimeRoot.h"

#include <new>

namespace {

// Nested deliveries count up, for example 1, 2, 1, 0, and marked entries are deleted only on the
// return to 0. The counter covers deliveries of every event, so a handler for one event also
// defers removals from the lists of others.
int32_t gDeliveryDepth = 0;
bool gPurgePending = false;

constexpr int32_t TableBucketHint = 150;
constexpr int32_t TableEntriesPerBlock = 50;

bool isDelivering() { return gDeliveryDepth > 0; }

// Takes an entry out of an event's list: at once, or during a delivery by marking it.
void takeOutEntry(ListenerList* list, ListenerEntry* entry)
{
    // A handler may be running from this very entry, and the walk still needs its link to reach
    // the next one. Clearing the id also keeps a marked entry from matching a later removal, since
    // the callers refuse listener id 0, so no entry is counted twice.
    if (isDelivering()) {
        entry->setId(0);
        entry->setTarget(nullptr, 0);
        gPurgePending = true;
        return;
    }
    list->remove(entry);
    delete entry;
}

// Removes the listener's first entry (or every entry) from one event's list.
int32_t takeOutListener(ListenerList* list, Object* listener, uint32_t listenerId, bool all)
{
    int32_t count = 0;
    ListenerIterator it(list->first());
    while (it.differs(list->end())) {
        ListenerEntry* entry = it.entry();
        // Step on first: takeOutEntry may delete the entry the iterator stands on.
        it.advance();
        if (entry->id() == listenerId && entry->target() == listener) {
            takeOutEntry(list, entry);
            ++count;
            if (!all) {
                break;
            }
        }
    }
    return count;
}

// An event's list goes away with its table entry once it is empty (never during a delivery).
void dropIfEmpty(ListenerList* table, ListenerEntry* tableEntry)
{
    ListenerList* list = static_cast<ListenerList*>(tableEntry->target());
    // A delivery holds a pointer to its event's list for the whole walk, so no list may be deleted
    // before the depth is back at 0.
    if (isDelivering() || !list->isEmpty()) {
        return;
    }
    table->remove(tableEntry);
    delete list;
    delete tableEntry;
}

// Must run at depth 0, as dropIfEmpty would otherwise keep the emptied lists. Marked entries are
// recognised by their null target, and every event's list is searched because the pending flag
// does not say where the marks are.
void purgeMarkedEntries(ListenerList* table)
{
    ListenerIterator tableIt(table->first());
    while (tableIt.differs(table->end())) {
        ListenerEntry* tableEntry = tableIt.entry();
        tableIt.advance();
        ListenerList* list = static_cast<ListenerList*>(tableEntry->target());
        ListenerIterator it(list->first());
        while (it.differs(list->end())) {
            ListenerEntry* entry = it.entry();
            it.advance();
            if (entry->target() == nullptr) {
                list->remove(entry);
                delete entry;
            }
        }
        dropIfEmpty(table, tableEntry);
    }
}

}  // namespace

bool listenerIndexSizes(uint32_t eventId, int32_t* outBucketHint, int32_t* outPoolSize)
{
    (void)eventId;
    *outBucketHint = 0;
    *outPoolSize = 0;
    return false;
}

// The index is optional: when it cannot be allocated the table is registered without one. Until
// the registry entry exists the table belongs to this function, which deletes it on failure.
bool addEventListenerTable(ListenerList* registry)
{
    ListenerList* table = new (std::nothrow) ListenerList();
    if (table == nullptr) {
        return false;
    }
    ListenerIndex* index = new (std::nothrow) ListenerIndex(TableBucketHint, TableEntriesPerBlock, true);
    if (index != nullptr) {
        table->setIndex(index);
    }
    ListenerEntry* entry =
        registry->createEntryFor(RegistryId_EventListeners, table, TypeId_ListenerList, DefaultPriority);
    if (entry == nullptr) {
        delete table;
        return false;
    }
    registry->insert(entry);
    return true;
}

void removeEventListenerTable(ListenerList* registry)
{
    ListenerEntry* registryEntry = nullptr;
    if (registry == nullptr || !registry->find(0, RegistryId_EventListeners, &registryEntry)) {
        return;
    }
    ListenerList* table = static_cast<ListenerList*>(registryEntry->target());
    if (table != nullptr) {
        ListenerIterator tableIt(table->first());
        while (tableIt.differs(table->end())) {
            ListenerEntry* tableEntry = tableIt.entry();
            // Both walks advance before deleting, because the next link is read from the current
            // entry.
            tableIt.advance();
            ListenerList* list = static_cast<ListenerList*>(tableEntry->target());
            if (list != nullptr) {
                ListenerIterator it(list->first());
                while (it.differs(list->end())) {
                    ListenerEntry* entry = it.entry();
                    it.advance();
                    delete entry;
                }
                delete list;
            }
            delete tableEntry;
        }
        table->clear();
        delete table;
    }
    registry->remove(registryEntry);
    delete registryEntry;
}

ListenerList* eventListenerTable()
{
    const RuntimeRoot* root = runtimeRoot();
    ListenerList* registry = root != nullptr ? root->registry() : nullptr;
    ListenerEntry* entry = nullptr;
    if (registry == nullptr || !registry->find(0, RegistryId_EventListeners, &entry)) {
        return nullptr;
    }
    return static_cast<ListenerList*>(entry->target());
}

ListenerList* eventListenerList(ListenerList* table, uint32_t eventId, ListenerEntry** outTableEntry)
{
    ListenerEntry* entry = nullptr;
    ListenerList* list = nullptr;
    if (table != nullptr && eventId != 0 && table->find(0, eventId, &entry)) {
        list = static_cast<ListenerList*>(entry->target());
    }
    // The out parameter is written on failure too, so a caller never sees a stale entry.
    if (outTableEntry != nullptr) {
        *outTableEntry = list != nullptr ? entry : nullptr;
    }
    return list;
}

// The table must not be null, as it is used unchecked when a list has to be made;
// CallbackListener::subscribe tests it first. Nothing looks for an existing entry of the same
// listener, so repeated calls add up.
bool addEventListenerEntry(ListenerList* table, uint32_t eventId, Object* listener, uint32_t listenerId,
                           int32_t priority)
{
    ListenerList* list = eventListenerList(table, eventId, nullptr);
    ListenerEntry* tableEntry = nullptr;
    if (list == nullptr) {
        list = new (std::nothrow) ListenerList();
        if (list == nullptr) {
            return false;
        }
        int32_t bucketHint = 0;
        int32_t poolSize = 0;
        if (listenerIndexSizes(eventId, &bucketHint, &poolSize)) {
            ListenerIndex* index = new (std::nothrow) ListenerIndex(bucketHint, poolSize, true);
            if (index != nullptr) {
                list->setIndex(index);
            }
        }
        tableEntry = table->createEntryFor(eventId, list, 0, DefaultPriority);
        if (tableEntry == nullptr) {
            delete list;
            return false;
        }
        table->insert(tableEntry);
    }
    ListenerEntry* entry = list->createEntryFor(listenerId, listener, listener->typeId(), priority);
    if (entry == nullptr) {
        // tableEntry is set only when this call made the list, so a failure takes back the new
        // empty list and leaves one that was already there alone.
        if (tableEntry != nullptr) {
            dropIfEmpty(table, tableEntry);
        }
        return false;
    }
    list->insert(entry);
    return true;
}

bool removeEventListenerEntry(ListenerList* table, uint32_t eventId, Object* listener, uint32_t listenerId)
{
    ListenerEntry* tableEntry = nullptr;
    ListenerList* list = eventListenerList(table, eventId, &tableEntry);
    if (list == nullptr || listenerId == 0) {
        return false;
    }
    // The result is taken before dropIfEmpty, which may delete both the list and its table entry.
    const bool removed = takeOutListener(list, listener, listenerId, false) > 0;
    dropIfEmpty(table, tableEntry);
    return removed;
}

// With all false, a listener subscribed twice to one event and once to another loses one entry
// from each, giving 2; a second call gives 1.
int32_t removeEventListenerEverywhere(ListenerList* table, Object* listener, uint32_t listenerId, bool all)
{
    if (table == nullptr || listenerId == 0) {
        return 0;
    }
    int32_t count = 0;
    ListenerIterator tableIt(table->first());
    while (tableIt.differs(table->end())) {
        ListenerEntry* tableEntry = tableIt.entry();
        tableIt.advance();  // before the entry may go away
        count += takeOutListener(static_cast<ListenerList*>(tableEntry->target()), listener, listenerId, all);
        dropIfEmpty(table, tableEntry);
    }
    return count;
}

void beginEventDelivery() { ++gDeliveryDepth; }

void endEventDelivery()
{
    if (gDeliveryDepth > 0) {
        --gDeliveryDepth;
    }
    // The depth is already 0 here, which lets the purge delete emptied lists.
    if (gDeliveryDepth == 0 && gPurgePending) {
        gPurgePending = false;
        ListenerList* table = eventListenerTable();
        if (table != nullptr) {
            purgeMarkedEntries(table);
        }
    }
}
