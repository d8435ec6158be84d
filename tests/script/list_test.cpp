/*
 * Exercises the doubly linked List, the SList helpers for plain records, and the ArenaBlock and
 * Pool allocators. The List cases build chains of Node with Chain, hand them to a list and read
 * them back through Values, which also asserts the links, owner and count, so a broken link fails
 * wherever the list is read. A list owns what it holds: nodes left in it are deleted with it,
 * while a removed node has to be deleted by the test. The Pool cases use the same list operations,
 * because a pool keeps its ArenaBlocks as list nodes.
 */
#include "script/list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Node : ListNode {
  explicit Node(int v = 0, int* deaths = nullptr) : value(v), deaths(deaths) {}
  ~Node() override {
    // Counting in the destructor lets a test see deletions made by the list, which knows the node
    // only as a ListNode.
    if (deaths) ++*deaths;
  }
  int value;
  int* deaths;
};

// Checks every invariant of the list and returns the values from head to tail.
std::vector<int> Values(const List& list) {
  std::vector<int> values;
  const ListNode* prev = nullptr;
  for (const ListNode* n = list.head; n; n = n->next) {
    EXPECT_EQ(n->owner, &list);
    EXPECT_EQ(n->prev, prev);
    values.push_back(static_cast<const Node*>(n)->value);
    prev = n;
  }
  // For an empty list prev is still null here, so the tail must be null as well.
  EXPECT_EQ(list.tail, prev);
  EXPECT_EQ(list.count, values.size());
  return values;
}

// Joins free nodes into a chain through next and prev.
ListNode* Chain(std::vector<Node*> nodes) {
  // Comparing i + 1 avoids the unsigned wrap of size() - 1, but front() below still needs at least
  // one node.
  for (size_t i = 0; i + 1 < nodes.size(); ++i) {
    nodes[i]->next = nodes[i + 1];
    nodes[i + 1]->prev = nodes[i];
  }
  return nodes.front();
}

TEST(List, InsertsChainsAtTheEndAndBeforeTheHead) {
  List list;
  Node* a = new Node(1);
  // A null position appends, and the return value is the last node of the inserted chain, not the
  // first.
  ListNode* last = list.Insert(nullptr, Chain({a, new Node(2), new Node(3)}));
  EXPECT_EQ(static_cast<Node*>(last)->value, 3);
  EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));

  list.Insert(a, Chain({new Node(8), new Node(9)}));
  EXPECT_EQ(Values(list), (std::vector<int>{8, 9, 1, 2, 3}));
  EXPECT_EQ(static_cast<Node*>(list.tail)->value, 3);

  // At(-1) is the node with 3, and Insert places the new node before it, so 7 lands between 2 and
  // 3.
  list.Insert(list.At(-1), new Node(7));
  EXPECT_EQ(Values(list), (std::vector<int>{8, 9, 1, 2, 7, 3}));
  EXPECT_EQ(list.Insert(nullptr, nullptr), nullptr);
  EXPECT_EQ(list.count, 6u);
}

TEST(List, RemoveRefusesNodesOfOtherListsAndFreeNodes) {
  List one, two;
  Node* a = new Node(1);
  Node* b = new Node(2);
  one.Insert(nullptr, a);
  two.Insert(nullptr, b);
  EXPECT_EQ(one.Remove(b), nullptr);
  EXPECT_EQ(one.Remove(nullptr), nullptr);
  Node loose(5);
  EXPECT_EQ(one.Remove(&loose), nullptr);
  // A node claiming the list without being linked into it must not unlink the real nodes.
  loose.owner = &one;
  EXPECT_EQ(one.Remove(&loose), nullptr);
  // Destroying a node unlinks it from its owner, so the false claim is withdrawn before loose goes
  // out of scope.
  loose.owner = nullptr;
  EXPECT_EQ(Values(one), std::vector<int>{1});
  EXPECT_EQ(Values(two), std::vector<int>{2});
  EXPECT_EQ(one.Remove(a), a);
  EXPECT_EQ(one.count, 0u);
  EXPECT_EQ(one.head, nullptr);
  EXPECT_EQ(a->owner, nullptr);
  delete a;
}

TEST(List, AtCountsFromBothEnds) {
  List list;
  std::vector<Node*> nodes;
  for (int i = 0; i < 5; ++i) nodes.push_back(new Node(i));
  list.Insert(nullptr, Chain(nodes));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(list.At(i), nodes[i]);
    // Negative indexes count from the tail: with five nodes, i = 0 asks for At(-5), the head, and
    // i = 4 for At(-1), the tail.
    EXPECT_EQ(list.At(i - 5), nodes[i]);
    EXPECT_EQ(list.IndexOf(nodes[i]), i);
  }
  EXPECT_EQ(list.At(5), nullptr);
  EXPECT_EQ(list.At(-6), nullptr);
  Node other;
  EXPECT_EQ(list.IndexOf(&other), -1);
  EXPECT_EQ(List().At(0), nullptr);
  EXPECT_EQ(List().IndexOf(nodes[0]), -1);
}

TEST(List, DeletingANodeUnlinksItAndTheListDeletesTheRest) {
  int deaths = 0;
  {
    List list;
    Node* middle = new Node(2, &deaths);
    list.Insert(nullptr, Chain({new Node(1, &deaths), middle, new Node(3, &deaths)}));
    // The node has to leave the list as it dies, or the list would delete it a second time at the
    // end of the scope.
    delete middle;
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3}));
    EXPECT_EQ(deaths, 1);
  }
  EXPECT_EQ(deaths, 3);
}

TEST(List, AListIsItselfANodeOfAnotherList) {
  List outer;
  auto* inner = new List;
  outer.Insert(nullptr, inner);
  inner->Insert(nullptr, new Node(4));
  delete inner;
  EXPECT_EQ(outer.count, 0u);
}

struct Record {
  Record* next = nullptr;
};

TEST(SList, AppendAndNth) {
  Record a, b, c;
  EXPECT_EQ(SList_Append<Record>(nullptr, &a), &a);
  EXPECT_EQ(SList_Append(&a, &b), &a);
  EXPECT_EQ(SList_Append(&a, &c), &a);
  EXPECT_EQ(b.next, &c);
  EXPECT_EQ(SList_Nth(&a, 0), &a);
  EXPECT_EQ(SList_Nth(&a, 2), &c);
  EXPECT_EQ(SList_Nth(&a, 3), nullptr);
  EXPECT_EQ(SList_Nth(&a, 9), nullptr);
}

TEST(ArenaBlock, RoundsRequestsToFourBytes) {
  ArenaBlock block(16);
  // A request for 0 bytes still takes 4, and 5 is rounded up to 8, which leaves 16 - 4 - 8 = 4
  // bytes.
  uint8_t* p0 = static_cast<uint8_t*>(block.Alloc(0));
  uint8_t* p1 = static_cast<uint8_t*>(block.Alloc(5));
  ASSERT_NE(p0, nullptr);
  EXPECT_EQ(p1, p0 + 4);
  EXPECT_EQ(block.left, 4u);
  EXPECT_EQ(block.live, 2u);
  EXPECT_EQ(block.Alloc(5), nullptr);
  EXPECT_NE(block.Alloc(4), nullptr);
  EXPECT_EQ(block.Release(p1), 1);
  // Release goes by address range, not by exact allocation: base + 15 is the last byte inside the
  // block, base + 16 is already outside.
  EXPECT_EQ(block.Release(block.base + 15), 1);
  EXPECT_EQ(block.Release(block.base + 16), 0);
  EXPECT_EQ(block.Release(nullptr), 0);
  EXPECT_EQ(block.live, 1u);
}

TEST(Pool, GrowsByTheLargerOfDefaultAndRequest) {
  Pool pool(64);
  ASSERT_EQ(pool.count, 1u);
  void* small = pool.Alloc(61);  // takes all 64 bytes
  // 65 rounds up to 68, more than the default of 64, so the new block is sized to the request and
  // is full at once.
  void* big = pool.Alloc(65);
  ASSERT_NE(big, nullptr);
  ASSERT_EQ(pool.count, 2u);
  auto* second = static_cast<ArenaBlock*>(pool.tail);
  EXPECT_EQ(second->size, 68u);
  EXPECT_EQ(second->base, big);
  void* third = pool.Alloc(1);  // neither block has room left
  EXPECT_EQ(pool.count, 3u);
  EXPECT_EQ(static_cast<ArenaBlock*>(pool.tail)->size, 64u);
  EXPECT_NE(small, nullptr);
  EXPECT_NE(third, nullptr);
}

TEST(Pool, FreeingTheLastAllocationOfABlockDeletesIt) {
  Pool pool(32);
  EXPECT_EQ(pool.Free(nullptr), 1);
  void* a = pool.Alloc(8);
  void* b = pool.Alloc(8);
  int outside = 0;
  EXPECT_EQ(pool.Free(&outside), 0);
  // The block still has b live after this, so it stays; freeing b brings the live count to 0 and
  // removes it.
  EXPECT_EQ(pool.Free(a), 1);
  EXPECT_EQ(pool.count, 1u);
  EXPECT_EQ(pool.Free(b), 1);
  EXPECT_EQ(pool.count, 0u);  // also the only block
  EXPECT_NE(pool.Alloc(4), nullptr);
  EXPECT_EQ(pool.count, 1u);
}

}  // namespace
