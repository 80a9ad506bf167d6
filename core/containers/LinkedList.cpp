/*
 * Links caller-owned nodes into a doubly linked list and keeps head, tail and count in step. The
 * push functions and insertSorted all go through insertBefore or insertAfter, which record the
 * list in the node as its owner. That record lets a node be unlinked without knowing its list, and
 * remove clears it so that the node can be inserted again.
 */
#include "core/containers/LinkedList.h"

LinkedListNode::LinkedListNode() : myOwner(nullptr), myNext(nullptr), myPrev(nullptr), myPayload(nullptr) {}

LinkedListNode::~LinkedListNode() = default;

void LinkedListNode::unlink()
{
    if (myOwner)
        myOwner->remove(this);
}

LinkedList::LinkedList() : myHead(nullptr), myTail(nullptr), myCount(0) {}

LinkedList::~LinkedList() = default;

void LinkedList::pushFront(LinkedListNode* node, void* payload) { insertBefore(nullptr, node, payload); }

void LinkedList::pushBack(LinkedListNode* node, void* payload) { insertAfter(nullptr, node, payload); }

void LinkedList::insertBefore(LinkedListNode* reference, LinkedListNode* node, void* payload)
{
    if (!node)
        return;
    node->myOwner = this;
    node->myPayload = payload ? payload : node;
    // The node's own links are set first, then the neighbours are pointed at it through them. In
    // an empty list both links are null and the node becomes head and tail.
    node->myNext = reference ? reference : myHead;
    node->myPrev = reference ? reference->myPrev : nullptr;
    if (node->myNext)
        node->myNext->myPrev = node;
    if (node->myPrev)
        node->myPrev->myNext = node;
    if (!reference || reference == myHead)
        myHead = node;
    if (!myTail)
        myTail = node;
    ++myCount;
}

void LinkedList::insertAfter(LinkedListNode* reference, LinkedListNode* node, void* payload)
{
    if (!node)
        return;
    node->myOwner = this;
    node->myPayload = payload ? payload : node;
    node->myPrev = reference ? reference : myTail;
    node->myNext = reference ? reference->myNext : nullptr;
    if (node->myNext)
        node->myNext->myPrev = node;
    if (node->myPrev)
        node->myPrev->myNext = node;
    if (!myHead)
        myHead = node;
    if (!reference || reference == myTail)
        myTail = node;
    ++myCount;
}

void LinkedList::insertSorted(LinkedListCompare compare, LinkedListNode* node, void* payload)
{
    if (!node || !compare)
        return;
    // The same fallback as in insertBefore, so compare sees the payload the node will carry.
    void* key = payload ? payload : node;
    // Stops at the first match, so the list must already be in the order of this compare. If
    // compare gives new minus existing, adding 3 to 1, 3, 5 yields 2, then 0, and the new node
    // lands before the old 3.
    for (LinkedListNode* n = myHead; n; n = n->myNext) {
        if (compare(n, key) <= 0) {
            insertBefore(n, node, payload);
            return;
        }
    }
    insertAfter(nullptr, node, payload);
}

void LinkedList::remove(LinkedListNode* node)
{
    if (!node || !node->myOwner)
        return;
    if (node->myOwner != this) {
        // The owner matches in the second call, so this goes one level deep.
        node->myOwner->remove(node);
        return;
    }
    --myCount;
    // Head, tail and neighbours are all mended from the node's links, so those are cleared last.
    if (node == myHead)
        myHead = node->myNext;
    if (node == myTail)
        myTail = node->myPrev;
    if (node->myPrev)
        node->myPrev->myNext = node->myNext;
    if (node->myNext)
        node->myNext->myPrev = node->myPrev;
    node->myOwner = nullptr;
    node->myNext = nullptr;
    node->myPrev = nullptr;
}

void LinkedList::removeAll()
{
    while (myHead)
        remove(myHead);
}

LinkedListNode* LinkedList::find(LinkedListNode* start, LinkedListPredicate predicate, void* key) const
{
    if (!key)
        return nullptr;
    // start itself is tested, so a search for further matches passes the last hit's next(); when
    // that is null the search begins again at the head.
    for (LinkedListNode* n = start ? start : myHead; n; n = n->myNext) {
        if (predicate ? predicate(n, key) : n->myPayload == key)
            return n;
    }
    return nullptr;
}
