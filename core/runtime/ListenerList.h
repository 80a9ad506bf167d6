// ListenerList: the engine's priority-ordered list of entries naming target objects.
//
// Walking a list from first() by next() until end() visits the entries from the largest priority
// to the smallest, and entries of equal priority in the order they were inserted (earliest first).
// Registries, event subscriptions and task lists are all ListenerLists.
//
// Ownership: a list owns neither its entries nor their targets. remove() only unlinks an entry;
// whoever removes it deletes it (and its target when it owns that). Destroying a list destroys
// only its attached index. A walk that removes the current entry takes it, advances, then removes.
//
// A list may carry a ListenerIndex, a hash index from entry id to entry. While it is attached,
// insert, remove, clear and find go through the index, which keeps its map in step; a lookup by
// id then returns the entry inserted last under that id (the list's own search returns the first
// in walking order).
//
// Every list is also a TimerTask (repeat count -1, period 0), so a list can be an entry of a task
// list; a plain list's run does nothing.
#pragma once

#include "core/runtime/TimerTask.h"

#include <cstdint>

class IntHashMap;
class ListenerList;

constexpr uint32_t TypeId_ListenerEntryBase = 0x99C757B7u;
constexpr uint32_t TypeId_ListenerEntry = 0xB79257B5u;
constexpr uint32_t TypeId_ListenerListBase = 0x364E423Du;
constexpr uint32_t TypeId_ListenerList = 0x431E438Fu;
constexpr uint32_t TypeId_ListenerIndexBase = 0x786E96C9u;
constexpr uint32_t TypeId_ListenerIndex = 0x21D748FFu;

class ListenerEntryBase : public PrioritizedObject {
public:
    ListenerEntryBase(uint32_t id, Object* target, uint32_t targetTypeId, int32_t priority);
    ~ListenerEntryBase() override;

    uint32_t id() const { return myId; }
    void setId(uint32_t id) { myId = id; }
    uint32_t targetTypeId() const { return myTargetTypeId; }
    Object* target() const { return myTarget; }
    void setTarget(Object* target, uint32_t targetTypeId);

private:
    uint32_t myId;
    uint32_t myTargetTypeId;
    Object* myTarget;  // not owned
};

class ListenerEntry : public ListenerEntryBase {
public:
    ListenerEntry(uint32_t id, Object* target, uint32_t targetTypeId, int32_t priority);
    ListenerEntry(uint32_t id, int32_t priority);                            // no target
    ListenerEntry(Object* target, uint32_t targetTypeId, int32_t priority);  // id 0
    ~ListenerEntry() override;

    ListenerEntry* next() const { return myNext; }
    ListenerEntry* previous() const { return myPrevious; }
    bool isEndMarker() const { return myEndMarker != 0; }

    ListenerEntry(const ListenerEntry&) = delete;
    ListenerEntry& operator=(const ListenerEntry&) = delete;

private:
    friend class ListenerList;

    ListenerEntry* myNext;
    uint8_t myEndMarker;
    ListenerEntry* myPrevious;
};

// A cursor over one entry; the usual walk:
//   for (ListenerIterator it(list.first()); it.differs(list.end()); it.advance()) use(it.entry());
class ListenerIterator {
public:
    ListenerIterator() : myEntry(nullptr) {}
    explicit ListenerIterator(ListenerEntry* entry) : myEntry(entry) {}

    ListenerEntry* entry() const { return myEntry; }
    bool differs(const ListenerEntry* entry) const { return myEntry != entry; }
    void advance();

private:
    ListenerEntry* myEntry;
};

class ListenerIndexBase : public Object {
public:
    ListenerIndexBase();
    ~ListenerIndexBase() override;

    virtual void add(ListenerEntry* entry) = 0;
    virtual bool remove(ListenerEntry* entry) = 0;
    virtual void clear() = 0;
    virtual bool find(uint32_t targetTypeId, uint32_t id, ListenerEntry** outEntry) = 0;
    virtual void attach(ListenerList* list);

    // True while the index calls back into its list, which then does the work itself.
    bool isBusy() const { return myBusy != 0; }
    ListenerList* list() const { return myList; }

protected:
    void setBusy(bool busy) { myBusy = busy ? 1 : 0; }

private:
    uint8_t myBusy;
    ListenerList* myList;  // not owned
};

class ListenerIndex : public ListenerIndexBase {
public:
    // The map is made with these sizes (IntHashMap::init); when that fails the index keeps no map
    // and every operation falls back to the list's own, as lookups do once an entry could not be
    // mapped.
    ListenerIndex(int32_t bucketHint, int32_t entriesPerBlock, bool growable);
    ~ListenerIndex() override;

    void add(ListenerEntry* entry) override;
    bool remove(ListenerEntry* entry) override;
    void clear() override;
    bool find(uint32_t targetTypeId, uint32_t id, ListenerEntry** outEntry) override;
    // Remembers the list and indexes the entries already in it, in walking order.
    void attach(ListenerList* list) override;

    bool hasMap() const { return myMap != nullptr; }

    ListenerIndex(const ListenerIndex&) = delete;
    ListenerIndex& operator=(const ListenerIndex&) = delete;

private:
    void mapEntry(ListenerEntry* entry);

    IntHashMap* myMap;  // owned
    // False once an entry could not be mapped (memory ran out): lookups then walk the list.
    bool myComplete;
};

class ListenerListBase : public TimerTask {
public:
    ListenerListBase();
    ~ListenerListBase() override;

    // Null in this base.
    virtual ListenerEntry* createEntry(uint32_t id, int32_t priority);
    virtual ListenerEntry* createEntryFor(uint32_t id, Object* target, uint32_t targetTypeId, int32_t priority);
    virtual void insert(ListenerEntry* entry) = 0;
    virtual bool remove(ListenerEntry* entry) = 0;
    virtual void clear() = 0;
    virtual bool find(uint32_t targetTypeId, uint32_t id, ListenerEntry** outEntry) = 0;
};

class ListenerList : public ListenerListBase {
public:
    ListenerList();
    ~ListenerList() override;

    void run() override {}

    // New entries, not inserted; null when memory runs out.
    ListenerEntry* createEntry(uint32_t id, int32_t priority) override;
    ListenerEntry* createEntryFor(uint32_t id, Object* target, uint32_t targetTypeId, int32_t priority) override;

    // After every entry of greater or equal priority, before every entry of smaller priority.
    void insert(ListenerEntry* entry) override;
    // Unlinks an entry of this list; always true. The entry is not deleted.
    bool remove(ListenerEntry* entry) override;
    // Forgets every entry without deleting any.
    void clear() override;
    // Both non-zero: id and target type must match; one of them 0: the other alone; both 0:
    // false. The first match in walking order (with an index: see the header). *outEntry is the
    // match, or null on failure.
    bool find(uint32_t targetTypeId, uint32_t id, ListenerEntry** outEntry) override;

    // Deletes the attached index, then attaches the new one (null: none), which indexes the
    // entries already present. The list owns it.
    void setIndex(ListenerIndex* index);
    ListenerIndex* index() const { return myIndex; }

    ListenerEntry* first() const { return myFirst; }
    ListenerEntry* last() const { return myLast; }
    ListenerEntry* end() { return &myEndMarker; }
    const ListenerEntry* end() const { return &myEndMarker; }
    bool isEmpty() const { return myFirst == &myEndMarker; }

    ListenerList(const ListenerList&) = delete;
    ListenerList& operator=(const ListenerList&) = delete;

private:
    friend class ListenerIndex;

    // The operations without the index.
    void insertLinked(ListenerEntry* entry);
    void removeLinked(ListenerEntry* entry);
    void clearLinked();
    bool findLinear(uint32_t targetTypeId, uint32_t id, ListenerEntry** outEntry) const;
    bool usesIndex() const { return myIndex != nullptr && !myIndex->isBusy(); }

    ListenerEntry myEndMarker;
    ListenerEntry* myFirst;
    ListenerEntry* myLast;
    ListenerIndex* myIndex;  // owned
};
