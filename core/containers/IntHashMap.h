// IntHashMap: unsigned 32-bit keys to untyped pointers; BlockPool: its entry allocator.
//
// The map has an odd prime number of buckets (nextOddPrime of the hint given to init); a bucket
// holds the entries whose key mod bucket count equals its index, newest first. insert does not
// look for an existing key, so a newer entry hides an older one from find until it is removed.
// The map never deletes the objects its values point to; their owners do.
//
// Walking the map while values are deleted: a block given back to the pool may be reused or its
// overflow pool freed at once, so never read an entry after it was removed. forEach takes the next
// link before it calls the visitor, so the visitor may remove (or delete the owner of) the entry it
// is given, and only that one. To delete every value whatever their destructors remove, drain the
// map with takeFirst instead.
//
// BlockPool hands out fixed-size blocks from one storage block, reusing freed blocks last in,
// first out. A growable pool that runs out chains an overflow pool of the same geometry, and an
// overflow pool at the tail of the chain deletes itself as soon as every block it handed out is
// free again. A pool whose storage could not be allocated hands out nothing.
#pragma once

#include "core/base/Object.h"

#include <cstdint>

class BlockPool : public Object {
public:
    // No storage: hands out no blocks.
    BlockPool();
    BlockPool(int32_t blockCount, int32_t blockSize, bool growable);
    // An overflow pool of `parent`: the parent's geometry, growable.
    explicit BlockPool(BlockPool* parent);
    ~BlockPool() override;

    // A block of blockSize() bytes, or null. The size argument is not used: every block has the
    // pool's size.
    virtual void* alloc(int32_t size);
    // Gives a block back; null and blocks of no pool in the chain are ignored.
    virtual void free(void* block);

    bool hasStorage() const { return myStorage != nullptr; }
    int32_t blockCount() const { return myBlockCount; }
    // The block size given, rounded up so that every block is aligned for any record.
    int32_t blockSize() const { return myBlockSize; }
    bool isGrowable() const { return myGrowable; }
    const BlockPool* overflow() const { return myOverflow; }
    const BlockPool* parent() const { return myParent; }

    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

private:
    void allocateStorage();
    bool owns(const void* block) const;

    BlockPool* myParent;
    BlockPool* myOverflow;
    uint8_t* myStorage;
    void** myFreeStack;
    int32_t myFreeCount;
    int32_t myBlockCount;
    int32_t myBlockSize;
    uint8_t* myNext;
    uint8_t* myEnd;
    bool myGrowable;
};

struct IntHashMapEntry {
    uint32_t myKey;
    void* myValue;
    IntHashMapEntry* myNext;
};

// Called with each entry; see the header comment for what it may remove.
using IntHashMapVisitor = void (*)(void* user, uint32_t key, void* value);

class IntHashMap : public Object {
public:
    IntHashMap();
    ~IntHashMap() override;

    // Buckets = nextOddPrime(bucketHint); entries come from a pool of blocksPerPool entries.
    // False when the buckets or the pool cannot be allocated; the map then stays uninitialised.
    bool init(int32_t bucketHint, int32_t blocksPerPool, bool growable);
    // Frees the buckets and the pool with every entry; init may be called again.
    void destroy();

    // False when no entry block can be had (or the map is not initialised).
    bool insert(uint32_t key, void* value);
    // key = hashIdentifier(name) (no case folding, bit 31 as the hash gives it).
    bool insertByName(const char* name, void* value, uint32_t* outKey);
    // The newest entry with the key; writes *outValue only when found.
    bool find(uint32_t key, void** outValue = nullptr) const;
    // Removes the newest entry with the key.
    bool remove(uint32_t key);
    // Removes the newest entry with both the key and the value: what an object registered under
    // a key uses to take out its own entry, whatever else was inserted under the key since.
    bool removeEntry(uint32_t key, void* value);
    // Gives every entry back; the buckets end empty.
    void clear();

    // Unlinks one entry (the head of the first non-empty bucket) and hands out its key and value;
    // false when the map is empty. Either out place may be null.
    bool takeFirst(uint32_t* outKey, void** outValue);
    void forEach(IntHashMapVisitor visitor, void* user);

    int32_t bucketCount() const { return myBucketCount; }
    const IntHashMapEntry* bucketHead(int32_t index) const;
    // key mod bucket count, unsigned; 0 before init.
    uint32_t bucketIndex(uint32_t key) const;
    const BlockPool* pool() const { return myPool; }

    IntHashMap(const IntHashMap&) = delete;
    IntHashMap& operator=(const IntHashMap&) = delete;

private:
    BlockPool* myPool;
    int32_t myBucketCount;
    IntHashMapEntry** myBuckets;
};

// An even n is raised to n + 1, then n grows by 2 while it has an odd divisor d, 3 <= d, d*d <= n:
// 20 -> 23, 100 -> 101, 500 -> 503, 0 -> 1, 1 -> 1, 2 -> 3.
int32_t nextOddPrime(int32_t n);
