#pragma once
// The containers under every object of the script language: an intrusive doubly linked list whose
// nodes know the list that owns them (deleting a node anywhere unlinks it), helpers for singly linked
// chains whose link is the record's `next`, and a pool that bumps through arena blocks.

#include <cstddef>
#include <cstdint>

class List;

class ListNode {
 public:
  ListNode() = default;
  ListNode(const ListNode&) = delete;
  ListNode& operator=(const ListNode&) = delete;
  // Leaves the owning list, so holders of raw pointers only have to stop using the node.
  virtual ~ListNode();

  ListNode* prev = nullptr;
  ListNode* next = nullptr;
  List* owner = nullptr;
};

class List : public ListNode {
 public:
  List() = default;
  ~List() override;

  // Deletes the head node until the list is empty; each node's destructor unlinks it.
  void DeleteAll();
  // Links a chain (joined through next, the last next NULL) in front of `before`, or at the end when
  // `before` is NULL. Returns the chain's last node, or NULL for an empty chain.
  ListNode* Insert(ListNode* before, ListNode* chain);
  // Unlinks `node` and returns it; 0 when the list is empty, node is NULL or not one of ours.
  ListNode* Remove(ListNode* node);
  // Position from the head counted from 0, or -1.
  int32_t IndexOf(const ListNode* node) const;
  // Node at `index`; a negative index counts from the end (-1 is the tail). NULL out of range.
  ListNode* At(int32_t index) const;

  ListNode* head = nullptr;
  ListNode* tail = nullptr;
  uint32_t count = 0;
};

// A list of one element kind; the kind is the caller's promise.
class TypedList : public List {};

// Chain helpers for records whose `next` member links the chain (NULL at the end).
template <class Record>
Record* SList_Append(Record* head, Record* item) {
  if (!head) return item;
  Record* last = head;
  while (last->next) last = last->next;
  last->next = item;
  return head;
}

template <class Record>
Record* SList_Nth(Record* head, uint32_t n) {
  Record* record = head;
  for (uint32_t i = 0; i < n && record; ++i) record = record->next;
  return record;
}

class ArenaBlock : public ListNode {
 public:
  explicit ArenaBlock(uint32_t blockSize);
  ~ArenaBlock() override;

  // Bumps the cursor by n rounded up to 4 (0 counts as 1); 0 when the block has no room.
  void* Alloc(uint32_t n);
  // 1 when p lies inside the block (its live count drops), 0 otherwise. Memory is never reused.
  int Release(const void* p);

  uint8_t* base = nullptr;
  uint8_t* cursor = nullptr;
  uint32_t left = 0;
  uint32_t live = 0;
  uint32_t size = 0;
};

class Pool : public List {
 public:
  explicit Pool(uint32_t defaultBlockSize);

  // Memory from the first block with room, or from a new block; NULL only when the heap is spent.
  void* Alloc(uint32_t n);
  // 1 for NULL or a pointer of this pool (a block whose last allocation goes is deleted), else 0.
  int Free(const void* p);

  uint32_t blockSize;

 private:
  ArenaBlock* AppendBlock(uint32_t size);
};
