// The event-listener table: the list in the root registry that maps each event id to that event's
// list of listeners.
//
// The table is a ListenerList under RegistryId_EventListeners (target type TypeId_ListenerList)
// with a ListenerIndex (bucket hint 150, 50 entries per pool block, growable). Its entries: id =
// event id, target = the event's ListenerList, target type 0. An event's list holds entries
// {listener id, the listener, the listener's type id, subscription priority} and exists exactly
// while a listener is subscribed to the event (outside a delivery, see below). The table owns the
// event lists and all entries; no entry owns a listener.
//
// Unsubscribing while a delivery is under way only marks the listener's entry (id 0, no target):
// the walk skips it and nothing it may still read is freed. When the outermost delivery ends,
// marked entries are deleted and emptied event lists go away.
#pragma once

#include <cstdint>

class ListenerEntry;
class ListenerList;
class Object;

// The sizes of the index that a new event's list would carry; false = no index (every event).
bool listenerIndexSizes(uint32_t eventId, int32_t* outBucketHint, int32_t* outPoolSize);

// Makes the table and registers it in the registry. False (nothing registered) when memory runs out.
bool addEventListenerTable(ListenerList* registry);
// Unregisters the table and deletes it with every event list and entry it holds (not the listeners).
void removeEventListenerTable(ListenerList* registry);

// The table in the current game root's registry, or null.
ListenerList* eventListenerTable();
// The listener list of an event in the table, or null; *outTableEntry (optional) is its entry.
ListenerList* eventListenerList(ListenerList* table, uint32_t eventId, ListenerEntry** outTableEntry);

// Subscribes: adds an entry {listenerId, listener, listener's type id, priority} to the event's
// list, creating the list and its table entry when needed. False when memory runs out.
bool addEventListenerEntry(ListenerList* table, uint32_t eventId, Object* listener, uint32_t listenerId,
                           int32_t priority);
// Takes one entry of (listenerId, listener) out of the event's list; an emptied list goes away.
// False when there was none.
bool removeEventListenerEntry(ListenerList* table, uint32_t eventId, Object* listener, uint32_t listenerId);
// The same for one entry in every event's list (all = false) or for every entry (all = true).
// Returns the number of entries taken out.
int32_t removeEventListenerEverywhere(ListenerList* table, Object* listener, uint32_t listenerId, bool all);

// Brackets a delivery; deliveries may nest.
void beginEventDelivery();
void endEventDelivery();
