// Listener lists: walking order, unlinking, lookup, and the hash index.
#include "core/containers/IntHashMap.h"
#include "core/runtime/ListenerList.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

namespace {

// Owns the entries it inserts, so every case frees them whatever the list did.
struct Fixture {
    ListenerList list;
    // Growing the vector moves the unique_ptrs, not the entries, so pointers returned by add() and
    // links held by the list stay valid.
    std::vector<std::unique_ptr<ListenerEntry>> entries;

    ListenerEntry* add(uint32_t id, int32_t priority, uint32_t targetType = 0)
    {
        entries.emplace_back(new ListenerEntry(id, nullptr, targetType, priority));
        list.insert(entries.back().get());
        return entries.back().get();
    }
    // Members are destroyed in reverse order, entries before the list. Clearing first leaves the
    // list without links to entries that are about to be freed.
    ~Fixture() { list.clear(); }
};

std::vector<uint32_t> walkIds(ListenerList& list)
{
    std::vector<uint32_t> ids;
    // The walk ends at the list's end marker, not at null, so it must be compared with end().
    for (ListenerIterator it(list.first()); it.differs(list.end()); it.advance()) {
        ids.push_back(it.entry()->id());
    }
    return ids;
}

// The backward links must mirror the forward walk, or later inserts and removals go wrong.
std::vector<uint32_t> walkIdsBackwards(ListenerList& list)
{
    std::vector<uint32_t> ids;
    // On an empty list last() is the end marker itself, so without this check the marker's id
    // would be reported as an entry.
    if (list.isEmpty()) {
        return ids;
    }
    for (ListenerEntry* at = list.last(); at != nullptr; at = at->previous()) {
        // Each id goes in at the front, so the result reads in forward order and can be compared
        // directly with walkIds().
        ids.insert(ids.begin(), at->id());
    }
    return ids;
}

// A new entry goes behind those of equal priority. With priorities 5, 9, 5, 1, 9 the nines are ids
// 2 and 5, the fives 1 and 3, and the one is 4, so the walk is 2, 5, 1, 3, 4.
TEST(ListenerList, WalksByDescendingPriorityEarliestFirstAmongEquals)
{
    struct Case {
        std::vector<int32_t> priorities;  // inserted in this order, ids 1, 2, ...
        std::vector<uint32_t> walk;
    };
    const Case cases[] = {
        {{}, {}},
        {{5, 9, 5, 1, 9}, {2, 5, 1, 3, 4}},
        {{7, 7, 7}, {1, 2, 3}},
        {{1, 2, 3}, {3, 2, 1}},
        {{3, 2, 1}, {1, 2, 3}},
        // Signed order: INT_MAX first, INT_MIN last.
        {{-1, INT_MAX, INT_MIN, 0}, {2, 4, 1, 3}},
        {{0x3FFFFFFF, 0x3FFFFFFF, 0x40000000}, {3, 1, 2}},
    };
    for (const Case& c : cases) {
        Fixture f;
        for (size_t i = 0; i < c.priorities.size(); ++i) {
            f.add(static_cast<uint32_t>(i + 1), c.priorities[i]);
        }
        EXPECT_EQ(walkIds(f.list), c.walk);
        EXPECT_EQ(walkIdsBackwards(f.list), c.walk);
        EXPECT_EQ(f.list.first() == f.list.end(), c.walk.empty());
        EXPECT_EQ(f.list.end()->isEndMarker(), true);
        // The end marker links back to the last entry, or to null when the list is empty; a
        // backward walk and an insert at the end depend on it.
        EXPECT_EQ(f.list.end()->previous(), c.walk.empty() ? nullptr : f.list.last());
    }
}

// Each position touches different links: removing the first moves first(), removing the last moves
// last() and the end marker's back link, and removing the only entry must bring both ends back to
// the marker.
TEST(ListenerList, RemoveUnlinksFirstMiddleLastAndOnly)
{
    struct Case {
        int32_t count;  // entries 1..count, all priority 0
        uint32_t removeId;
        std::vector<uint32_t> walk;
    };
    const Case cases[] = {
        {1, 1, {}},
        {3, 1, {2, 3}},
        {3, 2, {1, 3}},
        {3, 3, {1, 2}},
    };
    for (const Case& c : cases) {
        Fixture f;
        // Slot 0 is a filler, so an entry's id is also its index.
        std::vector<ListenerEntry*> byId(1, nullptr);
        for (int32_t i = 1; i <= c.count; ++i) {
            byId.push_back(f.add(static_cast<uint32_t>(i), 0));
        }
        EXPECT_TRUE(f.list.remove(byId[c.removeId]));
        EXPECT_EQ(walkIds(f.list), c.walk);
        EXPECT_EQ(walkIdsBackwards(f.list), c.walk);
        if (c.walk.empty()) {
            EXPECT_EQ(f.list.first(), f.list.end());
            EXPECT_EQ(f.list.last(), f.list.end());
        } else {
            EXPECT_EQ(f.list.first()->id(), c.walk.front());
            EXPECT_EQ(f.list.last()->id(), c.walk.back());
            EXPECT_EQ(f.list.first()->previous(), nullptr);
        }
        // The list stays usable: a new entry lands at the back of its equals.
        f.add(99, 0);
        std::vector<uint32_t> after = c.walk;
        after.push_back(99);
        EXPECT_EQ(walkIds(f.list), after);
        EXPECT_EQ(walkIdsBackwards(f.list), after);
    }
}

// A 0 for type or id means that it does not matter, but two zeros find nothing. Type 20 with id 1
// must pass over the first entry, which has the id but type 10, and the second, which has the type
// but id 2, to reach the third.
TEST(ListenerList, FindMatchesIdTypeOrBoth)
{
    struct Case {
        uint32_t targetType;
        uint32_t id;
        int32_t expected;  // index into the entries, -1 = not found
    };
    const Case cases[] = {
        {20, 1, 2}, {0, 1, 0}, {20, 0, 1}, {0, 0, -1}, {30, 1, -1}, {10, 2, -1}, {0, 7, -1},
    };
    for (bool indexed : {false, true}) {
        Fixture f;
        if (indexed) {
            // The list owns its index and deletes it, so the test keeps no pointer.
            f.list.setIndex(new ListenerIndex(7, 4, true));
        }
        // Braces evaluate from left to right, so the third entry is surely the one inserted last.
        // That matters for the lookup by id 1: without an index the walk meets the first entry,
        // priority 5, before the third, priority 1; with one, the third is found.
        ListenerEntry* e[] = {f.add(1, 5, 10), f.add(2, 5, 20), f.add(1, 1, 20)};
        for (const Case& c : cases) {
            ListenerEntry* out = e[0];  // must be overwritten on failure too
            const bool found = f.list.find(c.targetType, c.id, &out);
            SCOPED_TRACE(testing::Message() << "indexed " << indexed << " type " << c.targetType << " id " << c.id);
            if (c.expected < 0) {
                EXPECT_FALSE(found);
                EXPECT_EQ(out, nullptr);
            } else if (indexed && c.targetType == 0 && c.id == 1) {
                // By id through the index: the entry inserted last under the id.
                EXPECT_TRUE(found);
                EXPECT_EQ(out, e[2]);
            } else {
                EXPECT_TRUE(found);
                EXPECT_EQ(out, e[c.expected]);
            }
        }
    }
}

// clear() only drops the list's own links. The entry can still be read afterwards because the
// fixture owns it, and its id, priority and type are unchanged.
TEST(ListenerList, ClearForgetsEntriesWithoutTouchingThem)
{
    Fixture f;
    ListenerEntry* a = f.add(1, 4, 11);
    f.add(2, 3);
    f.list.clear();
    EXPECT_EQ(f.list.first(), f.list.end());
    EXPECT_TRUE(walkIds(f.list).empty());
    EXPECT_EQ(a->id(), 1u);
    EXPECT_EQ(a->priority(), 4);
    EXPECT_EQ(a->targetTypeId(), 11u);
    ListenerEntry* out = nullptr;
    EXPECT_FALSE(f.list.find(0, 1, &out));
}

// Ids 1 and 2 are inserted before the index is set and id 3 after it, so the lookups show that
// attaching takes in old entries and that later inserts keep it up to date. The walk still follows
// priority: 9, 7, 5.
TEST(ListenerIndex, AttachIndexesExistingEntriesAndKeepsWalkingOrder)
{
    Fixture f;
    f.add(1, 5);
    f.add(2, 9);
    ListenerIndex* index = new ListenerIndex(150, 50, true);
    f.list.setIndex(index);
    ASSERT_TRUE(index->hasMap());
    EXPECT_EQ(index->list(), &f.list);
    f.add(3, 7);
    EXPECT_EQ(walkIds(f.list), (std::vector<uint32_t>{2, 3, 1}));
    for (uint32_t id : {1u, 2u, 3u}) {
        ListenerEntry* out = nullptr;
        EXPECT_TRUE(f.list.find(0, id, &out));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->id(), id);
    }
    // Replacing the index deletes the old one (the sanitizer build sees a leak otherwise).
    f.list.setIndex(new ListenerIndex(3, 2, false));
    ListenerEntry* out = nullptr;
    EXPECT_TRUE(f.list.find(0, 3, &out));
    // Setting null removes the index but not the entries; lookups go back to walking the list.
    f.list.setIndex(nullptr);
    EXPECT_EQ(f.list.index(), nullptr);
    EXPECT_TRUE(f.list.find(0, 3, &out));
}

// With two entries under one id, taking out the older must leave the newer findable, not a
// mapping to the entry just removed.
TEST(ListenerIndex, RemovingOneOfTwoEntriesUnderAnIdKeepsTheOther)
{
    for (bool removeOlder : {true, false}) {
        Fixture f;
        f.list.setIndex(new ListenerIndex(11, 4, true));
        ListenerEntry* older = f.add(5, 0);
        ListenerEntry* newer = f.add(5, 0);
        // Both orders are tried because the index prefers the newer entry: removing it must bring
        // the older one back, while removing the older must leave the newer's mapping alone.
        ListenerEntry* gone = removeOlder ? older : newer;
        ListenerEntry* kept = removeOlder ? newer : older;
        EXPECT_TRUE(f.list.remove(gone));
        ListenerEntry* out = nullptr;
        EXPECT_TRUE(f.list.find(0, 5, &out));
        EXPECT_EQ(out, kept);
        EXPECT_TRUE(f.list.remove(kept));
        // Once both are gone the id must not be found, and the output must be set to null rather
        // than keep the earlier result.
        EXPECT_FALSE(f.list.find(0, 5, &out));
        EXPECT_EQ(out, nullptr);
        EXPECT_TRUE(f.list.isEmpty());
    }
}

// List and index must be emptied together. If the index kept its mappings, a lookup would return
// entries that are no longer in the list, perhaps already freed by their owner.
TEST(ListenerIndex, ClearEmptiesListAndMap)
{
    Fixture f;
    f.list.setIndex(new ListenerIndex(11, 4, true));
    f.add(1, 0);
    f.add(2, 0);
    f.list.clear();
    EXPECT_TRUE(f.list.isEmpty());
    ListenerEntry* out = nullptr;
    EXPECT_FALSE(f.list.find(0, 1, &out));
    EXPECT_FALSE(f.list.find(0, 2, &out));
    // An insert after the clear shows that both list and index can be used again.
    f.add(3, 0);
    EXPECT_EQ(walkIds(f.list), (std::vector<uint32_t>{3}));
}

// A pool that cannot grow fills up; the list itself must still hold and find every entry.
TEST(ListenerIndex, FullPoolStillLeavesEntriesInTheList)
{
    Fixture f;
    // The index has less room than the two entries need and may not grow. Lookups must therefore
    // succeed for an entry the index could not take, so a miss in the index cannot be the final
    // answer.
    f.list.setIndex(new ListenerIndex(3, 1, false));
    f.add(1, 0);
    f.add(2, 0);
    EXPECT_EQ(walkIds(f.list), (std::vector<uint32_t>{1, 2}));
    for (uint32_t id : {1u, 2u}) {
        ListenerEntry* out = nullptr;
        EXPECT_TRUE(f.list.find(0, id, &out));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->id(), id);
    }
}

// A listener list is itself a timer task. Count -1 and period 0 mean that it never ends and is due
// on every update; its own run() does nothing and leaves the list as it was.
TEST(ListenerList, IsAnEndlessTimerTaskThatDoesNothing)
{
    ListenerList list;
    EXPECT_EQ(list.repeatCount(), -1);
    EXPECT_EQ(list.period(), 0);
    EXPECT_EQ(list.typeId(), TypeId_ListenerList);
    list.run();
    EXPECT_TRUE(list.isEmpty());
}

}  // namespace
