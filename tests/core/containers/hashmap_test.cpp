/*
 * Tests the chained hash map from 32-bit keys to pointers together with the block pool that stores
 * its entries. init must come first; it picks a prime bucket count and creates a pool, which
 * chains overflow pools when growable and drops an overflow pool once it is empty and last in the
 * chain. A new entry goes to the head of its bucket, so it hides older ones with the same key. The
 * later tests remove entries while walking, through objects whose destructors unregister
 * themselves.
 */
#include "core/base/Identifier.h"
#include "core/containers/IntHashMap.h"
#include "core/base/Memory.h"

#include <gtest/gtest.h>

#include <set>

namespace {

int gValues[64];

void* value(int i) { return &gValues[i]; }

int32_t entryCount(const IntHashMap& map)
{
    // Walks the chains, so hidden entries with a repeated key are counted too.
    int32_t n = 0;
    for (int32_t b = 0; b < map.bucketCount(); ++b)
        for (const IntHashMapEntry* e = map.bucketHead(b); e; e = e->myNext)
            ++n;
    return n;
}

TEST(NextOddPrime, Examples)
{
    // Input that already fits is returned as it is, and 1 is accepted as such: 1 gives 1, 9 skips
    // to 11. The last row needs a search that stops at the largest int32_t.
    const struct {
        int32_t in, out;
    } cases[] = {{20, 23}, {100, 101}, {500, 503}, {0, 1},   {1, 1},
                 {2, 3},   {9, 11},    {25, 29},   {33, 37}, {2147483646, 2147483647}};
    for (const auto& c : cases)
        EXPECT_EQ(nextOddPrime(c.in), c.out) << c.in;
}

TEST(IntHashMap, InitSizesBucketsToAnOddPrime)
{
    IntHashMap map;
    EXPECT_EQ(map.typeId(), TypeId_IntHashMap);
    EXPECT_FALSE(map.insert(1, value(0)));  // not initialised
    EXPECT_FALSE(map.find(1));
    ASSERT_TRUE(map.init(20, 20, true));
    EXPECT_EQ(map.bucketCount(), 23);
    EXPECT_EQ(map.pool()->typeId(), TypeId_BlockPool);
    EXPECT_EQ(map.pool()->blockCount(), 20);
    EXPECT_GE(map.pool()->blockSize(), static_cast<int32_t>(sizeof(IntHashMapEntry)));
    map.destroy();
    EXPECT_EQ(map.bucketCount(), 0);
    ASSERT_TRUE(map.init(500, 33, true));
    EXPECT_EQ(map.bucketCount(), 503);
}

TEST(IntHashMap, NewerEntryHidesOlderUntilRemoved)
{
    IntHashMap map;
    ASSERT_TRUE(map.init(20, 20, true));
    map.insert(7, value(1));
    map.insert(7, value(2));
    void* out = nullptr;
    EXPECT_TRUE(map.find(7, &out));
    EXPECT_EQ(out, value(2));
    EXPECT_TRUE(map.remove(7));
    EXPECT_TRUE(map.find(7, &out));
    EXPECT_EQ(out, value(1));
    EXPECT_TRUE(map.remove(7));
    EXPECT_FALSE(map.find(7));
    EXPECT_FALSE(map.remove(7));
}

TEST(IntHashMap, AbsentKeyWritesNothing)
{
    IntHashMap map;
    ASSERT_TRUE(map.init(20, 20, true));
    // With 23 buckets 30 % 23 = 7, so the search meets a foreign key and must compare keys, not
    // just buckets.
    map.insert(30, value(1));  // same bucket as 7
    void* out = value(9);
    EXPECT_FALSE(map.find(7, &out));
    EXPECT_EQ(out, value(9));
    EXPECT_FALSE(map.find(7));
}

TEST(IntHashMap, RemoveEntryTakesOutOnlyThatValue)
{
    IntHashMap map;
    ASSERT_TRUE(map.init(20, 20, true));
    map.insert(7, value(1));  // the object registered first
    map.insert(7, value(2));  // a later one under the same key
    // remove(7) would take the newest entry; matching the value as well reaches the older one
    // behind it.
    EXPECT_TRUE(map.removeEntry(7, value(1)));
    void* out = nullptr;
    EXPECT_TRUE(map.find(7, &out));
    EXPECT_EQ(out, value(2));
    EXPECT_FALSE(map.removeEntry(7, value(1)));
    EXPECT_FALSE(map.removeEntry(8, value(2)));
    EXPECT_EQ(entryCount(map), 1);
}

TEST(IntHashMap, KeysWithBit31UseTheUnsignedRemainder)
{
    IntHashMap map;
    ASSERT_TRUE(map.init(20, 20, true));
    // A signed remainder would turn negative for these keys and index before the first bucket.
    // 0x80000000 and 0x80000017 differ by 23 and share bucket 6.
    const uint32_t keys[] = {nameToId("GameApp"), 0x80000000u, 0xFFFFFFFFu, 0x80000017u};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(map.bucketIndex(keys[i]), keys[i] % 23u);
        ASSERT_TRUE(map.insert(keys[i], value(i)));
        EXPECT_EQ(map.bucketHead(static_cast<int32_t>(keys[i] % 23u))->myKey, keys[i]);
    }
    for (int i = 0; i < 4; ++i) {
        void* out = nullptr;
        EXPECT_TRUE(map.find(keys[i], &out));
        EXPECT_EQ(out, value(i));
    }
}

TEST(IntHashMap, InsertByNameUsesThePlainHash)
{
    IntHashMap map;
    ASSERT_TRUE(map.init(20, 20, true));
    uint32_t key = 0;
    ASSERT_TRUE(map.insertByName("abc", value(3), &key));
    // The plain hash lacks bit 31, so nameToId("abc"), 0x80005743, is a different key from this
    // one.
    EXPECT_EQ(key, 0x5743u);
    EXPECT_TRUE(map.find(0x5743u));
    EXPECT_FALSE(map.insertByName(nullptr, value(3), &key));
}

TEST(IntHashMap, OverflowPoolComesAndGoes)
{
    IntHashMap map;
    ASSERT_TRUE(map.init(20, 20, true));
    for (uint32_t k = 0; k < 20; ++k)
        ASSERT_TRUE(map.insert(k, value(static_cast<int>(k))));
    EXPECT_EQ(map.pool()->overflow(), nullptr);
    // Keys 0 to 19 used all 20 blocks, so this one forces an overflow pool of the same size;
    // removing it empties that pool.
    ASSERT_TRUE(map.insert(20, value(20)));
    const BlockPool* overflow = map.pool()->overflow();
    ASSERT_NE(overflow, nullptr);
    EXPECT_EQ(overflow->parent(), map.pool());
    EXPECT_EQ(overflow->blockCount(), 20);
    EXPECT_TRUE(overflow->isGrowable());
    // This deletes the overflow pool, so the overflow pointer must not be used from here on.
    EXPECT_TRUE(map.remove(20));
    EXPECT_EQ(map.pool()->overflow(), nullptr);
    // Emptying the first pool never deletes it.
    map.clear();
    EXPECT_EQ(entryCount(map), 0);
    EXPECT_TRUE(map.insert(5, value(5)));
}

TEST(IntHashMap, OnlyTheTailPoolOfTheChainGoesAway)
{
    // Pools of 2 blocks: keys 0, 1 in the first pool, 2, 3 in the second, 4, 5 in the third.
    IntHashMap map;
    ASSERT_TRUE(map.init(3, 2, true));
    for (uint32_t k = 0; k < 6; ++k)
        ASSERT_TRUE(map.insert(k, value(static_cast<int>(k))));
    const BlockPool* middle = map.pool()->overflow();
    ASSERT_NE(middle, nullptr);
    ASSERT_NE(middle->overflow(), nullptr);
    map.remove(2);
    map.remove(3);
    EXPECT_EQ(map.pool()->overflow(), middle);  // all free, but not the tail
    ASSERT_NE(middle->overflow(), nullptr);
    map.remove(4);
    map.remove(5);
    EXPECT_EQ(map.pool()->overflow(), middle);  // the tail went; the middle stays
    EXPECT_EQ(middle->overflow(), nullptr);
    // Its free blocks are used before anything new is allocated.
    ASSERT_TRUE(map.insert(9, value(9)));
    // Keys 0 and 1 still fill the first pool, so 9 and 10 take the middle pool's two blocks.
    ASSERT_TRUE(map.insert(10, value(10)));
    EXPECT_EQ(middle->overflow(), nullptr);
    map.clear();
    EXPECT_EQ(entryCount(map), 0);
}

TEST(BlockPool, FreedBlocksComeBackLastInFirstOut)
{
    BlockPool pool(4, 24, false);
    void* a = pool.alloc(0);
    void* b = pool.alloc(0);
    void* c = pool.alloc(0);
    ASSERT_TRUE(a && b && c);
    pool.free(a);
    pool.free(c);
    EXPECT_EQ(pool.alloc(0), c);
    EXPECT_EQ(pool.alloc(0), a);
    EXPECT_NE(pool.alloc(0), nullptr);  // the fourth, never used block
    EXPECT_EQ(pool.alloc(0), nullptr);  // not growable
    pool.free(nullptr);
    int outside = 0;
    pool.free(&outside);  // not from this pool: ignored
    EXPECT_EQ(pool.alloc(0), nullptr);
}

TEST(BlockPool, DefaultPoolHandsOutNothing)
{
    BlockPool pool;
    EXPECT_EQ(pool.alloc(16), nullptr);
    BlockPool empty(0, 24, true);  // growable but without storage: must not chain forever
    EXPECT_EQ(empty.alloc(16), nullptr);
}

TEST(BlockPool, BlocksAreAlignedAndDistinct)
{
    // Blocks of 20 bytes must be spaced wider to keep the alignment, and 20 requests on 8 blocks
    // span three pools.
    BlockPool pool(8, 20, true);
    std::set<void*> seen;
    for (int i = 0; i < 20; ++i) {
        void* block = pool.alloc(0);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u);
        EXPECT_TRUE(seen.insert(block).second);
    }
}

// A registered object that removes its own entry when it is destroyed, as a service does.
struct Registered {
    IntHashMap* map;
    uint32_t key;
    Registered* alsoDelete = nullptr;
    std::set<Registered*>* alive;

    Registered(IntHashMap* m, uint32_t k, std::set<Registered*>* a) : map(m), key(k), alive(a)
    {
        map->insert(key, this);
        alive->insert(this);
    }
    // Leaves the map and the alive set before deleting the partner; the alive check keeps an
    // object already deleted by the loop from being deleted twice.
    ~Registered()
    {
        map->removeEntry(key, this);
        alive->erase(this);
        if (alsoDelete && alive->count(alsoDelete))
            delete alsoDelete;
    }
};

TEST(IntHashMap, ForEachLetsTheVisitorDeleteTheVisitedValue)
{
    // Few blocks per pool and few buckets: the walk crosses pools that free themselves while it
    // runs, and bucket neighbours share links.
    IntHashMap map;
    ASSERT_TRUE(map.init(3, 2, true));
    std::set<Registered*> alive;
    for (uint32_t k = 0; k < 12; ++k)
        new Registered(&map, k % 5, &alive);  // repeated keys too
    int visited = 0;
    struct Walk {
        int* visited;
    } walk{&visited};
    // The visitor has no captures, so the counter travels through the user pointer. Deleting the
    // visited value removes its entry and may free the pool under it, so forEach must have the
    // next entry in hand before it calls.
    map.forEach(
        [](void* user, uint32_t key, void* v) {
            Registered* r = static_cast<Registered*>(v);
            EXPECT_EQ(r->key, key);
            ++*static_cast<Walk*>(user)->visited;
            delete r;
        },
        &walk);
    EXPECT_EQ(visited, 12);
    EXPECT_TRUE(alive.empty());
    EXPECT_EQ(entryCount(map), 0);
}

TEST(IntHashMap, TakeFirstDrainsWhateverTheDestructorsRemove)
{
    IntHashMap map;
    ASSERT_TRUE(map.init(3, 2, true));
    std::set<Registered*> alive;
    Registered* objects[9];
    for (uint32_t k = 0; k < 9; ++k)
        objects[k] = new Registered(&map, k, &alive);
    // Deleting one object also deletes another one registered elsewhere in the map.
    objects[0]->alsoDelete = objects[7];
    objects[3]->alsoDelete = objects[4];
    // Two of the 9 objects die through a partner, so the loop deletes 7. That count needs 0 and 3
    // to be taken before 7 and 4: with three buckets they sit in bucket 0, the others in bucket 1.
    int deleted = 0;
    void* v = nullptr;
    uint32_t key = 0;
    // Each round asks the map again, so no link is held across a delete that may remove other
    // entries.
    while (map.takeFirst(&key, &v)) {
        EXPECT_EQ(static_cast<Registered*>(v)->key, key);
        delete static_cast<Registered*>(v);
        ++deleted;
    }
    EXPECT_EQ(deleted, 7);
    EXPECT_TRUE(alive.empty());
    EXPECT_FALSE(map.takeFirst(nullptr, nullptr));
}

TEST(IntHashMap, AllocationFailures)
{
    for (int32_t n = 0; n < 4; ++n) {
        IntHashMap map;
        // n = 2, for example, lets the buckets and the pool object through and fails the storage,
        // after which the map must be as if init had not run.
        MemFailGuard fail(n);  // buckets, pool object, pool storage, pool free stack
        EXPECT_FALSE(map.init(20, 20, true)) << n;
        EXPECT_EQ(map.bucketCount(), 0);
        EXPECT_FALSE(map.insert(1, value(1)));
    }
    IntHashMap map;
    ASSERT_TRUE(map.init(20, 2, true));
    ASSERT_TRUE(map.insert(1, value(1)));
    ASSERT_TRUE(map.insert(2, value(2)));
    {
        MemFailGuard fail(0);  // the overflow pool cannot be made
        EXPECT_FALSE(map.insert(3, value(3)));
        EXPECT_TRUE(fail.fired());
    }
    {
        // The pool object is made and its storage is refused; the half-built pool must not stay
        // linked.
        MemFailGuard fail(1);  // the overflow pool's storage cannot be made
        EXPECT_FALSE(map.insert(3, value(3)));
        EXPECT_TRUE(fail.fired());
    }
    EXPECT_EQ(map.pool()->overflow(), nullptr);
    EXPECT_EQ(entryCount(map), 2);
    EXPECT_TRUE(map.insert(3, value(3)));
    EXPECT_TRUE(map.find(3));
}

TEST(IntHashMap, NonGrowablePoolRunsOut)
{
    IntHashMap map;
    ASSERT_TRUE(map.init(5, 2, false));
    EXPECT_TRUE(map.insert(1, value(1)));
    EXPECT_TRUE(map.insert(2, value(2)));
    EXPECT_FALSE(map.insert(3, value(3)));
    EXPECT_FALSE(map.find(3));
    // Returns a block to the full pool, which makes the next insert possible.
    map.remove(1);
    EXPECT_TRUE(map.insert(3, value(3)));
}

}  // namespace
