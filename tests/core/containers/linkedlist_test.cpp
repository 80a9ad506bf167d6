/*
 * Exercises an intrusive doubly linked list through small nodes that carry an id. The order tests
 * compare one expected sequence with the ids read forwards, the ids read backwards and the stored
 * count, so a link mended in only one direction is caught. The nodes are locals declared before
 * the lists, so they outlive them.
 */
#include "core/containers/LinkedList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Voice : LinkedListNode {
    int id = 0;
};

std::vector<int> ids(const LinkedList& list)
{
    std::vector<int> out;
    for (LinkedListNode* n = list.first(); n; n = n->next())
        out.push_back(static_cast<Voice*>(n)->id);
    return out;
}

// Walks back from the tail, so both directions of the links are checked.
std::vector<int> idsBackwards(const LinkedList& list)
{
    std::vector<int> out;
    for (LinkedListNode* n = list.last(); n; n = n->prev())
        out.insert(out.begin(), static_cast<Voice*>(n)->id);
    return out;
}

void expectOrder(const LinkedList& list, std::vector<int> expected)
{
    EXPECT_EQ(ids(list), expected);
    EXPECT_EQ(idsBackwards(list), expected);
    EXPECT_EQ(list.count(), static_cast<int32_t>(expected.size()));
}

TEST(LinkedList, PushAndInsert)
{
    Voice v[6];
    for (int i = 0; i < 6; ++i)
        v[i].id = i;
    LinkedList list;
    list.pushFront(&v[0]);
    EXPECT_EQ(list.first(), &v[0]);
    EXPECT_EQ(list.last(), &v[0]);
    EXPECT_EQ(v[0].owner(), &list);
    // Without an explicit payload a node is its own payload, which the search by payload relies
    // on.
    EXPECT_EQ(v[0].payload(), &v[0]);
    list.pushFront(&v[1]);
    list.pushBack(&v[2]);
    // The order goes from 1 0 2 to 1 3 0 2, then 1 3 0 4 2, and ends as 1 3 0 4 2 5.
    list.insertBefore(&v[0], &v[3]);
    list.insertAfter(&v[0], &v[4]);
    list.insertAfter(&v[2], &v[5]);  // after the tail
    expectOrder(list, {1, 3, 0, 4, 2, 5});
    list.pushFront(nullptr);
    list.insertAfter(&v[0], nullptr);
    EXPECT_EQ(list.count(), 6);
}

TEST(LinkedList, RemoveFixesEndsAndClearsTheNode)
{
    Voice v[3];
    for (int i = 0; i < 3; ++i)
        v[i].id = i;
    LinkedList list;
    int payload = 0;
    list.pushBack(&v[0], &payload);
    list.pushBack(&v[1]);
    list.pushBack(&v[2]);
    list.remove(&v[0]);
    expectOrder(list, {1, 2});
    EXPECT_EQ(v[0].owner(), nullptr);
    EXPECT_EQ(v[0].next(), nullptr);
    EXPECT_EQ(v[0].payload(), &payload);  // the payload stays
    list.remove(&v[0]);                   // no longer listed: ignored
    list.remove(nullptr);
    // The node finds its list through its owner; as the tail it must also move the list's end back
    // to node 1.
    v[2].unlink();
    expectOrder(list, {1});
    list.remove(&v[1]);
    EXPECT_EQ(list.first(), nullptr);
    EXPECT_EQ(list.last(), nullptr);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(v[1].prev(), nullptr);
}

TEST(LinkedList, RemoveOnAnotherListRemovesFromTheOwner)
{
    Voice a, b;
    LinkedList listA, listB;
    listA.pushBack(&a);
    listB.pushBack(&b);
    // b is linked in listB, so the call must change listB's ends and count and leave listA alone.
    listA.remove(&b);
    EXPECT_EQ(listB.count(), 0);
    EXPECT_EQ(listB.first(), nullptr);
    EXPECT_EQ(listA.count(), 1);
    listA.removeAll();
    EXPECT_EQ(listA.count(), 0);
    EXPECT_EQ(a.owner(), nullptr);
}

TEST(LinkedList, InsertSortedGoesBeforeEqualNodes)
{
    // Descending by the payload's value; a new node goes in front of equal ones.
    static int prio[] = {5, 3, 3, 9, 1};
    Voice v[5];
    LinkedList list;
    // A nonzero answer means walk on past the existing node. The second 3 passes 5, since 3 < 5,
    // but stops at the first 3, since 3 < 3 is false, and lands in front of it.
    auto cmp = [](const LinkedListNode* existing, void* payload) -> int32_t {
        return *static_cast<int*>(payload) < *static_cast<int*>(existing->payload()) ? 1 : 0;
    };
    for (int i = 0; i < 5; ++i) {
        v[i].id = i;
        list.insertSorted(cmp, &v[i], &prio[i]);
    }
    expectOrder(list, {3, 0, 2, 1, 4});
}

TEST(LinkedList, Find)
{
    Voice v[3];
    int key = 0;
    LinkedList list;
    list.pushBack(&v[0]);
    list.pushBack(&v[1], &key);
    list.pushBack(&v[2]);
    EXPECT_EQ(list.find(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(list.find(nullptr, nullptr, &v[2]), &v[2]);  // its own payload
    EXPECT_EQ(list.find(nullptr, nullptr, &key), &v[1]);
    // The search only runs forwards from the start node, and the key sits on the node before it.
    EXPECT_EQ(list.find(&v[2], nullptr, &key), nullptr);  // from a later start
    // A comparator replaces the payload test: v[2] matches because its predecessor is the key,
    // v[1].
    auto isSecond = [](const LinkedListNode* n, void* k) { return n->prev() == k; };
    EXPECT_EQ(list.find(nullptr, isSecond, &v[1]), &v[2]);
}

}  // namespace
