// LinkedList and LinkedListNode: an intrusive doubly linked list.
//
// Nodes are embedded in (or are bases of) the objects listed, so linking never allocates. A node
// knows the list that holds it and carries a payload pointer that find compares against; a node
// inserted without a payload is its own payload. Neither side owns anything: destroying a list
// leaves its nodes as they are, and destroying a node does not unlink it. A node must be removed
// from its list before it is inserted again; a null node makes every insertion do nothing.
#pragma once

#include <cstdint>

class LinkedList;

class LinkedListNode {
public:
    LinkedListNode();
    virtual ~LinkedListNode();

    // Removes the node from the list that holds it, if any.
    void unlink();

    LinkedList* owner() const { return myOwner; }
    LinkedListNode* next() const { return myNext; }
    LinkedListNode* prev() const { return myPrev; }
    void* payload() const { return myPayload; }

    LinkedListNode(const LinkedListNode&) = delete;
    LinkedListNode& operator=(const LinkedListNode&) = delete;

private:
    friend class LinkedList;

    LinkedList* myOwner;
    LinkedListNode* myNext;
    LinkedListNode* myPrev;
    void* myPayload;
};

// > 0 while the new payload belongs after the existing node.
using LinkedListCompare = int32_t (*)(const LinkedListNode* existing, void* payload);
using LinkedListPredicate = bool (*)(const LinkedListNode* node, void* key);

class LinkedList {
public:
    LinkedList();
    virtual ~LinkedList();

    LinkedListNode* first() const { return myHead; }
    LinkedListNode* last() const { return myTail; }
    int32_t count() const { return myCount; }

    void pushFront(LinkedListNode* node, void* payload = nullptr);
    void pushBack(LinkedListNode* node, void* payload = nullptr);
    // Before / after `reference`, a node of this list; a null reference means the head / tail.
    void insertBefore(LinkedListNode* reference, LinkedListNode* node, void* payload = nullptr);
    void insertAfter(LinkedListNode* reference, LinkedListNode* node, void* payload = nullptr);
    // Before the first node for which compare(node, payload) <= 0, so a new node goes in front
    // of nodes that compare equal; at the tail when there is none.
    void insertSorted(LinkedListCompare compare, LinkedListNode* node, void* payload = nullptr);
    // Unlinks the node from whichever list holds it; null or unlisted nodes are ignored.
    // The payload stays.
    void remove(LinkedListNode* node);
    // Unlinks every node; none is deleted.
    void removeAll();
    // From start (or the head), the first node for which predicate(node, key) holds, or without a
    // predicate the first whose payload is key; null for a null key or when there is none.
    LinkedListNode* find(LinkedListNode* start, LinkedListPredicate predicate, void* key) const;

    LinkedList(const LinkedList&) = delete;
    LinkedList& operator=(const LinkedList&) = delete;

private:
    LinkedListNode* myHead;
    LinkedListNode* myTail;
    int32_t myCount;
};
