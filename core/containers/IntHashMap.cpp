/*
 * Chains map entries from a table of buckets and carves them out of pooled storage, so an insert
 * needs the heap only when a pool has to grow. An insert takes a block from the map's root pool,
 * builds the entry in it and links it at the head of its bucket. A removal unlinks the entry, then
 * returns the block to the root pool, which passes it along the chain to the pool that owns it.
 * Unlinking comes first because returning a block can delete the overflow pool it lies in.
 */
#include "core/containers/IntHashMap.h"

#include "core/base/Identifier.h"

#include <cstddef>
#include <new>

namespace {

// Blocks are laid end to end in one storage block, so each size is rounded up to keep every
// block aligned for any record put in it.
int32_t alignedBlockSize(int32_t size)
{
    constexpr int32_t alignment = static_cast<int32_t>(alignof(std::max_align_t));
    // The upper limit keeps the sum below from overflowing. With an alignment of 16, a size of 24
    // becomes 39 / 16 * 16 = 32. A result of 0 leaves the pool without storage.
    if (size <= 0 || size > INT32_MAX - alignment)
        return 0;
    return (size + alignment - 1) / alignment * alignment;
}

}  // namespace

BlockPool::BlockPool()
    : myParent(nullptr), myOverflow(nullptr), myStorage(nullptr), myFreeStack(nullptr), myFreeCount(0), myBlockCount(0),
      myBlockSize(0), myNext(nullptr), myEnd(nullptr), myGrowable(false)
{
    setTypeId(TypeId_BlockPool);
}

BlockPool::BlockPool(int32_t blockCount, int32_t blockSize, bool growable) : BlockPool()
{
    myBlockCount = blockCount;
    myBlockSize = alignedBlockSize(blockSize);
    myGrowable = growable;
    allocateStorage();
}

BlockPool::BlockPool(BlockPool* parent) : BlockPool()
{
    myParent = parent;
    myBlockCount = parent->myBlockCount;
    // The parent's size is already rounded, so it is copied as it is.
    myBlockSize = parent->myBlockSize;
    myGrowable = true;
    allocateStorage();
}

BlockPool::~BlockPool()
{
    delete myOverflow;
    delete[] myStorage;
    delete[] myFreeStack;
}

void BlockPool::allocateStorage()
{
    if (myBlockCount <= 0 || myBlockSize <= 0)
        return;
    // Multiplied in 64 bits so that a product too large for 32 bits is seen and refused instead of
    // wrapping.
    int64_t bytes = static_cast<int64_t>(myBlockCount) * myBlockSize;
    if (bytes > INT32_MAX)
        return;
    uint8_t* storage = new (std::nothrow) uint8_t[static_cast<size_t>(bytes)];
    void** freeStack = new (std::nothrow) void*[static_cast<size_t>(myBlockCount)];
    // A pool has both arrays or neither; hasStorage tests only the block storage and relies on
    // this.
    if (!storage || !freeStack) {
        delete[] storage;
        delete[] freeStack;
        return;
    }
    myStorage = storage;
    myFreeStack = freeStack;
    myNext = storage;
    myEnd = storage + bytes;
}

bool BlockPool::owns(const void* block) const
{
    const uint8_t* p = static_cast<const uint8_t*>(block);
    return myStorage && p >= myStorage && p < myEnd;
}

void* BlockPool::alloc(int32_t)
{
    // Freed blocks go out first, then untouched ones from myNext on, and only then is the overflow
    // asked. The chain therefore grows only when every pool in it is full.
    if (myFreeCount > 0)
        return myFreeStack[--myFreeCount];
    if (myNext < myEnd) {
        void* block = myNext;
        myNext += myBlockSize;
        return block;
    }
    if (myOverflow)
        return myOverflow->alloc(myBlockSize);
    // A pool without storage of its own never chains: its overflow could not do better.
    if (!myGrowable || !myStorage)
        return nullptr;
    BlockPool* overflow = new (std::nothrow) BlockPool(this);
    if (!overflow)
        return nullptr;
    if (!overflow->hasStorage()) {
        delete overflow;
        return nullptr;
    }
    // Linked only once its storage is known to exist, so a failed attempt leaves the chain as it
    // was and a later call can try again.
    myOverflow = overflow;
    return overflow->alloc(myBlockSize);
}

void BlockPool::free(void* block)
{
    if (!block)
        return;
    if (!owns(block)) {
        if (myOverflow)
            myOverflow->free(block);
        return;
    }
    // Only blocks this pool handed out, and each at most once, can be on the stack.
    if (static_cast<uint8_t*>(block) >= myNext || myFreeCount >= myBlockCount)
        return;
    myFreeStack[myFreeCount++] = block;
    // myNext - myStorage is the size of all blocks ever handed out: after three blocks of 32 bytes
    // it is 96, and the third free gives 3 * 32 = 96. A pool that still has an overflow must stay,
    // since its destructor would delete that overflow while its blocks may be in use. The parent's
    // link is cleared before the delete, and no member may be touched after it.
    if (myParent && !myOverflow && static_cast<int64_t>(myFreeCount) * myBlockSize == myNext - myStorage) {
        myParent->myOverflow = nullptr;
        delete this;
    }
}

IntHashMap::IntHashMap() : myPool(nullptr), myBucketCount(0), myBuckets(nullptr) { setTypeId(TypeId_IntHashMap); }

IntHashMap::~IntHashMap() { destroy(); }

bool IntHashMap::init(int32_t bucketHint, int32_t blocksPerPool, bool growable)
{
    // The old contents go first, so they are lost even when this call then fails.
    destroy();
    int32_t buckets = nextOddPrime(bucketHint);
    // A negative hint comes back from nextOddPrime negative and is refused here.
    if (buckets <= 0)
        return false;
    IntHashMapEntry** table = new (std::nothrow) IntHashMapEntry*[static_cast<size_t>(buckets)]();
    if (!table)
        return false;
    BlockPool* pool =
        new (std::nothrow) BlockPool(blocksPerPool, static_cast<int32_t>(sizeof(IntHashMapEntry)), growable);
    if (!pool || !pool->hasStorage()) {
        delete pool;
        delete[] table;
        return false;
    }
    myBuckets = table;
    myBucketCount = buckets;
    myPool = pool;
    return true;
}

void IntHashMap::destroy()
{
    delete[] myBuckets;
    myBuckets = nullptr;
    myBucketCount = 0;
    delete myPool;
    myPool = nullptr;
}

uint32_t IntHashMap::bucketIndex(uint32_t key) const
{
    // Avoids a division by zero; callers test myBuckets before they index with the result.
    if (myBucketCount <= 0)
        return 0;
    return key % static_cast<uint32_t>(myBucketCount);
}

bool IntHashMap::insert(uint32_t key, void* value)
{
    if (!myBuckets || !myPool)
        return false;
    // The block is taken before the bucket is touched, so a failure leaves the map unchanged.
    void* block = myPool->alloc(static_cast<int32_t>(sizeof(IntHashMapEntry)));
    if (!block)
        return false;
    IntHashMapEntry*& head = myBuckets[bucketIndex(key)];
    IntHashMapEntry* entry = new (block) IntHashMapEntry{key, value, head};
    head = entry;
    return true;
}

bool IntHashMap::insertByName(const char* name, void* value, uint32_t* outKey)
{
    if (!name)
        return false;
    uint32_t key = hashIdentifier(name, false);
    // The key is handed out even when the insert below then fails.
    if (outKey)
        *outKey = key;
    return insert(key, value);
}

bool IntHashMap::find(uint32_t key, void** outValue) const
{
    if (!myBuckets)
        return false;
    for (const IntHashMapEntry* e = myBuckets[bucketIndex(key)]; e; e = e->myNext) {
        if (e->myKey == key) {
            if (outValue)
                *outValue = e->myValue;
            return true;
        }
    }
    return false;
}

bool IntHashMap::remove(uint32_t key)
{
    if (!myBuckets)
        return false;
    // link points at the pointer that leads to the entry, either the bucket slot or the previous
    // entry's myNext, so unlinking the head needs no case of its own.
    for (IntHashMapEntry** link = &myBuckets[bucketIndex(key)]; *link; link = &(*link)->myNext) {
        IntHashMapEntry* e = *link;
        if (e->myKey == key) {
            *link = e->myNext;
            myPool->free(e);
            return true;
        }
    }
    return false;
}

bool IntHashMap::removeEntry(uint32_t key, void* value)
{
    if (!myBuckets)
        return false;
    for (IntHashMapEntry** link = &myBuckets[bucketIndex(key)]; *link; link = &(*link)->myNext) {
        IntHashMapEntry* e = *link;
        if (e->myKey == key && e->myValue == value) {
            *link = e->myNext;
            myPool->free(e);
            return true;
        }
    }
    return false;
}

void IntHashMap::clear()
{
    for (int32_t i = 0; i < myBucketCount; ++i) {
        IntHashMapEntry* e = myBuckets[i];
        myBuckets[i] = nullptr;
        while (e) {
            // Read before the free, which may delete the pool that holds e.
            IntHashMapEntry* next = e->myNext;
            myPool->free(e);
            e = next;
        }
    }
}

bool IntHashMap::takeFirst(uint32_t* outKey, void** outValue)
{
    for (int32_t i = 0; i < myBucketCount; ++i) {
        IntHashMapEntry* e = myBuckets[i];
        if (!e)
            continue;
        // The entry is unlinked and its fields copied out before the free. Nothing of the walk is
        // kept between calls, so the caller may change the map freely before the next one.
        myBuckets[i] = e->myNext;
        if (outKey)
            *outKey = e->myKey;
        if (outValue)
            *outValue = e->myValue;
        myPool->free(e);
        return true;
    }
    return false;
}

void IntHashMap::forEach(IntHashMapVisitor visitor, void* user)
{
    if (!visitor)
        return;
    // Goes by bucket index, newest entry first. An entry the visitor inserts becomes the head of
    // its bucket, so it is visited only if that bucket comes later in the walk.
    for (int32_t i = 0; i < myBucketCount; ++i) {
        IntHashMapEntry* e = myBuckets[i];
        while (e) {
            IntHashMapEntry* next = e->myNext;
            visitor(user, e->myKey, e->myValue);
            e = next;
        }
    }
}

const IntHashMapEntry* IntHashMap::bucketHead(int32_t index) const
{
    if (index < 0 || index >= myBucketCount)
        return nullptr;
    return myBuckets[index];
}

int32_t nextOddPrime(int32_t n)
{
    // 64 bits keep d * d and the steps of 2 from overflowing. The cast back is exact because
    // INT32_MAX is itself prime. For n = 25: 25 divides by 5, 27 by 3, and 29 has no odd divisor
    // up to its root, so the result is 29.
    int64_t candidate = n;
    if (candidate % 2 == 0)
        ++candidate;
    for (;;) {
        bool composite = false;
        for (int64_t d = 3; d * d <= candidate; d += 2) {
            if (candidate % d == 0) {
                composite = true;
                break;
            }
        }
        if (!composite)
            return static_cast<int32_t>(candidate);
        candidate += 2;
    }
}
