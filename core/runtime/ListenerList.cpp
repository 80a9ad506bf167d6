/*
 * Implements a doubly linked list ordered by priority, whose links live in the entries and which
 * ends in a marker embedded in the list itself. The public operations go to the attached index, if
 * there is one. The index marks itself busy and calls the same operation on the list, which then
 * works on the links directly instead of calling the index again. The index updates its hash map
 * after the links have changed, and lookups use that map only while it covers every entry.
 */
#include "core/runtime/ListenerList.h"

#include "core/containers/IntHashMap.h"

#include <new>

ListenerEntryBase::ListenerEntryBase(uint32_t id, Object* target, uint32_t targetTypeId, int32_t priority)
    : myId(id), myTargetTypeId(targetTypeId), myTarget(target)
{
    // Each constructor in the chain sets its own type id, so the most derived one, which runs
    // last, decides the final value.
    setTypeId(TypeId_ListenerEntryBase);
    setPriority(priority);
}

ListenerEntryBase::~ListenerEntryBase() = default;

void ListenerEntryBase::setTarget(Object* target, uint32_t targetTypeId)
{
    myTarget = target;
    myTargetTypeId = targetTypeId;
}

ListenerEntry::ListenerEntry(uint32_t id, Object* target, uint32_t targetTypeId, int32_t priority)
    : ListenerEntryBase(id, target, targetTypeId, priority), myNext(nullptr), myEndMarker(0), myPrevious(nullptr)
{
    setTypeId(TypeId_ListenerEntry);
}

ListenerEntry::ListenerEntry(uint32_t id, int32_t priority) : ListenerEntry(id, nullptr, 0, priority) {}

ListenerEntry::ListenerEntry(Object* target, uint32_t targetTypeId, int32_t priority)
    : ListenerEntry(0, target, targetTypeId, priority)
{}

ListenerEntry::~ListenerEntry() = default;

void ListenerIterator::advance()
{
    // The end marker has no next entry, so a cursor that reached it stays there however often it
    // is advanced.
    if (myEntry != nullptr && myEntry->next() != nullptr) {
        myEntry = myEntry->next();
    }
}

ListenerIndexBase::ListenerIndexBase() : myBusy(0), myList(nullptr) { setTypeId(TypeId_ListenerIndexBase); }

ListenerIndexBase::~ListenerIndexBase() = default;

void ListenerIndexBase::attach(ListenerList* list) { myList = list; }

ListenerIndex::ListenerIndex(int32_t bucketHint, int32_t entriesPerBlock, bool growable)
    : myMap(nullptr), myComplete(true)
{
    setTypeId(TypeId_ListenerIndex);
    myMap = new (std::nothrow) IntHashMap();
    if (myMap != nullptr && !myMap->init(bucketHint, entriesPerBlock, growable)) {
        delete myMap;
        myMap = nullptr;
    }
}

ListenerIndex::~ListenerIndex() { delete myMap; }

void ListenerIndex::attach(ListenerList* list)
{
    ListenerIndexBase::attach(list);
    if (myMap == nullptr || list == nullptr) {
        return;
    }
    // Later insertions win a lookup by id, so of two entries sharing an id, the one with the
    // smaller priority is found after attaching.
    for (ListenerIterator it(list->first()); it.differs(list->end()); it.advance()) {
        mapEntry(it.entry());
    }
}

void ListenerIndex::mapEntry(ListenerEntry* entry)
{
    // One failure makes the map unusable for lookups until clear, even if the unmapped entry is
    // removed before then.
    if (!myMap->insert(entry->id(), entry)) {
        myComplete = false;
    }
}

// The entry is linked before it is mapped, so it is in the list even when mapping fails.
void ListenerIndex::add(ListenerEntry* entry)
{
    setBusy(true);
    list()->insert(entry);
    setBusy(false);
    if (myMap != nullptr) {
        mapEntry(entry);
    }
}

// The entry must still have the id it was mapped under, because the mapping is looked up by the
// current id.
bool ListenerIndex::remove(ListenerEntry* entry)
{
    setBusy(true);
    const bool removed = list()->remove(entry);
    setBusy(false);
    if (removed && myMap != nullptr) {
        // Take out this entry's own mapping: with two entries under one id, removing by key alone
        // could drop the other one and leave this (soon deleted) entry in the map.
        myMap->removeEntry(entry->id(), entry);
    }
    return removed;
}

void ListenerIndex::clear()
{
    setBusy(true);
    list()->clear();
    setBusy(false);
    if (myMap != nullptr) {
        myMap->clear();
        // An empty map matches the empty list exactly, so lookups may use the map again after an
        // earlier failure.
        myComplete = true;
    }
}

bool ListenerIndex::find(uint32_t targetTypeId, uint32_t id, ListenerEntry** outEntry)
{
    if (myMap == nullptr || !myComplete || id == 0) {
        // Search by target type alone (or no usable map): the list walks itself.
        setBusy(true);
        const bool found = list()->find(targetTypeId, id, outEntry);
        setBusy(false);
        return found;
    }
    void* value = nullptr;
    ListenerEntry* hit = myMap->find(id, &value) ? static_cast<ListenerEntry*>(value) : nullptr;
    // A target type of 0 accepts the hit whatever its type.
    if (hit != nullptr && targetTypeId != 0 && hit->targetTypeId() != targetTypeId) {
        hit = nullptr;
    }
    if (outEntry != nullptr) {
        *outEntry = hit;
    }
    return hit != nullptr;
}

ListenerListBase::ListenerListBase() { setTypeId(TypeId_ListenerListBase); }

ListenerListBase::~ListenerListBase() = default;

ListenerEntry* ListenerListBase::createEntry(uint32_t, int32_t) { return nullptr; }

ListenerEntry* ListenerListBase::createEntryFor(uint32_t, Object*, uint32_t, int32_t) { return nullptr; }

// An empty list has both ends pointing at the marker. The marker's priority of 0 takes no part in
// ordering, since insertLinked handles the empty list separately and otherwise starts at a real
// entry.
ListenerList::ListenerList()
    : myEndMarker(0, nullptr, 0, 0), myFirst(&myEndMarker), myLast(&myEndMarker), myIndex(nullptr)
{
    setTypeId(TypeId_ListenerList);
    myEndMarker.myEndMarker = 1;
}

ListenerList::~ListenerList() { delete myIndex; }

ListenerEntry* ListenerList::createEntry(uint32_t id, int32_t priority)
{
    return new (std::nothrow) ListenerEntry(id, priority);
}

ListenerEntry* ListenerList::createEntryFor(uint32_t id, Object* target, uint32_t targetTypeId, int32_t priority)
{
    return new (std::nothrow) ListenerEntry(id, target, targetTypeId, priority);
}

void ListenerList::insert(ListenerEntry* entry)
{
    // False while the index is calling back, which is what ends the recursion between list and
    // index.
    if (usesIndex()) {
        myIndex->add(entry);
    } else {
        insertLinked(entry);
    }
}

bool ListenerList::remove(ListenerEntry* entry)
{
    if (usesIndex()) {
        return myIndex->remove(entry);
    }
    removeLinked(entry);
    return true;
}

void ListenerList::clear()
{
    if (usesIndex()) {
        myIndex->clear();
    } else {
        clearLinked();
    }
}

bool ListenerList::find(uint32_t targetTypeId, uint32_t id, ListenerEntry** outEntry)
{
    if (usesIndex()) {
        return myIndex->find(targetTypeId, id, outEntry);
    }
    return findLinear(targetTypeId, id, outEntry);
}

void ListenerList::setIndex(ListenerIndex* index)
{
    // The old index is deleted first, so the new one must be a different object.
    delete myIndex;
    myIndex = index;
    if (index != nullptr) {
        index->attach(this);
    }
}

void ListenerList::insertLinked(ListenerEntry* entry)
{
    const int32_t priority = entry->priority();
    if (myFirst == &myEndMarker) {
        entry->myNext = &myEndMarker;
        entry->myPrevious = nullptr;
        myFirst = entry;
        myLast = entry;
        myEndMarker.myPrevious = entry;
        return;
    }
    // From the back: the new entry goes after the last entry whose priority is >= its own, so
    // equal priorities keep their order of insertion.
    ListenerEntry* at = myLast;
    // With priorities 9, 5, 5, 2 and a new 5, the walk passes the 2 and stops at the second 5,
    // giving 9, 5, 5, 5, 2.
    while (at->priority() < priority) {
        // Even the first entry has a smaller priority, so the new one becomes the head; myLast is
        // unaffected.
        if (at == myFirst) {
            at->myPrevious = entry;
            entry->myPrevious = nullptr;
            entry->myNext = at;
            myFirst = entry;
            return;
        }
        at = at->myPrevious;
    }
    entry->myPrevious = at;
    entry->myNext = at->myNext;
    at->myNext = entry;
    if (entry->myNext == &myEndMarker) {
        myLast = entry;
    }
    // For a new last entry this neighbour is the end marker, so the marker's back link keeps
    // following myLast.
    entry->myNext->myPrevious = entry;
}

// The entry must be linked in this list. Its own links are left as they were; insertLinked
// overwrites both if it is inserted again.
void ListenerList::removeLinked(ListenerEntry* entry)
{
    // Only the first entry has no previous one, so a null here means that the head has to move.
    if (entry->myPrevious != nullptr) {
        entry->myPrevious->myNext = entry->myNext;
    } else {
        myFirst = entry->myNext;
        if (myFirst == &myEndMarker) {
            myLast = &myEndMarker;
            myEndMarker.myPrevious = nullptr;
            return;
        }
    }
    // This also clears the back link of a new head, because the removed head's previous pointer is
    // null.
    if (entry->myNext != nullptr) {
        entry->myNext->myPrevious = entry->myPrevious;
    }
    if (entry->myNext == &myEndMarker) {
        myLast = entry->myPrevious;
    }
}

void ListenerList::clearLinked()
{
    // Only the list's own pointers are reset, so the entries are not touched and may already have
    // been deleted.
    myFirst = &myEndMarker;
    myLast = &myEndMarker;
    myEndMarker.myPrevious = nullptr;
}

bool ListenerList::findLinear(uint32_t targetTypeId, uint32_t id, ListenerEntry** outEntry) const
{
    ListenerEntry* hit = nullptr;
    // A zero argument matches anything, so without this test two zeros would return the first
    // entry.
    if (targetTypeId != 0 || id != 0) {
        for (ListenerEntry* at = myFirst; at != &myEndMarker; at = at->myNext) {
            const bool idMatches = id == 0 || at->id() == id;
            const bool typeMatches = targetTypeId == 0 || at->targetTypeId() == targetTypeId;
            if (idMatches && typeMatches) {
                hit = at;
                break;
            }
        }
    }
    if (outEntry != nullptr) {
        *outEntry = hit;
    }
    return hit != nullptr;
}
