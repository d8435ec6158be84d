/*
 * Implements a doubly linked list whose nodes know their owner, and a memory pool whose blocks are
 * nodes of such a list. Deleting a node unlinks it, which is how the list empties itself and how
 * the pool drops a block. The pool tries its blocks in order and appends one when none has room. A
 * block only counts its live allocations: space freed inside it is not reused, and the block goes
 * when the count reaches zero.
 */
#include "script/list.h"

#include <cstdlib>
#include <new>

ListNode::~ListNode() {
  if (owner) owner->Remove(this);
}

List::~List() {
  DeleteAll();
}

void List::DeleteAll() {
  while (count != 0 && head) delete head;
}

// Links a whole chain in front of `before`, or at the end when that is null, and returns the
// chain's last node. Putting X-Y before B in A-B gives A-X-Y-B and returns Y. `chain` must be the
// first node of a run that is in no list, and `before` must belong to this list.
ListNode* List::Insert(ListNode* before, ListNode* chain) {
  if (!chain) return nullptr;
  if (!before) {
    if (count != 0) {
      tail->next = chain;
      chain->prev = tail;
    } else {
      head = chain;
    }
  } else if (!before->prev) {
    head = chain;
  } else {
    before->prev->next = chain;
    chain->prev = before->prev;
  }
  ListNode* last = chain;
  for (;;) {
    ++count;
    last->owner = this;
    if (!last->next) break;
    last = last->next;
  }
  if (before) {
    last->next = before;
    before->prev = last;
  } else {
    tail = last;
  }
  return last;
}

// Only unlinks: the node is not deleted, and null means it was not a member.
ListNode* List::Remove(ListNode* node) {
  if (count == 0 || !node || node->owner != this) return nullptr;
  // A node that claims this list but is not linked into it would unlink the real head or tail.
  if ((!node->prev && head != node) || (!node->next && tail != node)) return nullptr;
  if (node->next)
    node->next->prev = node->prev;
  else
    tail = node->prev;
  if (node->prev)
    node->prev->next = node->next;
  else
    head = node->next;
  node->next = nullptr;
  node->prev = nullptr;
  node->owner = nullptr;
  --count;
  return node;
}

int32_t List::IndexOf(const ListNode* node) const {
  int32_t index = 0;
  for (const ListNode* n = head; n; n = n->next, ++index)
    if (n == node) return index;
  return -1;
}

// Negative indexes count from the end, -1 being the last node. With 5 nodes, -2 gives k = 1,
// forward = 3 and backward = 1, so the walk is one step from the tail.
ListNode* List::At(int32_t index) const {
  const int64_t c = count;
  int64_t forward;  // steps from the head
  if (index >= 0) {
    if (index >= c) return nullptr;
    forward = index;
  } else {
    // Widened first, because INT32_MIN cannot be negated in 32 bits.
    const int64_t k = -static_cast<int64_t>(index) - 1;
    if (k >= c) return nullptr;
    forward = c - k - 1;
  }
  const int64_t backward = c - forward - 1;
  ListNode* node;
  if (forward <= backward) {
    node = head;
    for (int64_t i = 0; i < forward; ++i) node = node->next;
  } else {
    node = tail;
    for (int64_t i = 0; i < backward; ++i) node = node->prev;
  }
  return node;
}

namespace {

// Sizes become multiples of 4: 5 gives 8, and 0 gives 4, so even an empty request gets its own
// address.
uint32_t RoundUp4(uint32_t n) {
  if (n == 0) n = 1;
  if (n > UINT32_MAX - 3) return 0;  // cannot be had; callers treat 0 as "no room"
  return (n + 3) & ~3u;
}

}  // namespace

ArenaBlock::ArenaBlock(uint32_t blockSize) : left(blockSize), size(blockSize) {
  base = static_cast<uint8_t*>(std::malloc(blockSize ? blockSize : 1));
  cursor = base;
  if (!base) left = 0;
}

ArenaBlock::~ArenaBlock() {
  std::free(base);
}

void* ArenaBlock::Alloc(uint32_t n) {
  const uint32_t rounded = RoundUp4(n);
  if (rounded == 0 || left < rounded) return nullptr;
  void* p = cursor;
  cursor += rounded;
  left -= rounded;
  ++live;
  return p;
}

int ArenaBlock::Release(const void* p) {
  if (!p || !base || size == 0) return 0;
  const auto address = reinterpret_cast<uintptr_t>(p);
  const auto first = reinterpret_cast<uintptr_t>(base);
  // Comparing with the last byte, not one past it, avoids an overflow at the top of the address
  // space.
  if (address < first || address > first + size - 1) return 0;
  --live;
  return 1;
}

Pool::Pool(uint32_t defaultBlockSize) : blockSize(defaultBlockSize) {
  AppendBlock(defaultBlockSize);
}

ArenaBlock* Pool::AppendBlock(uint32_t blockBytes) {
  auto* block = new (std::nothrow) ArenaBlock(blockBytes);
  if (!block) return nullptr;
  if (!block->base) {  // no memory: leave no unusable block behind
    delete block;
    return nullptr;
  }
  Insert(nullptr, block);
  return block;
}

void* Pool::Alloc(uint32_t n) {
  for (ListNode* node = head; node; node = node->next)
    if (void* p = static_cast<ArenaBlock*>(node)->Alloc(n)) return p;
  const uint32_t rounded = RoundUp4(n);
  if (rounded == 0) return nullptr;
  // A request larger than the usual block gets a block of its own rounded size.
  ArenaBlock* block = AppendBlock(rounded > blockSize ? rounded : blockSize);
  return block ? block->Alloc(n) : nullptr;
}

int Pool::Free(const void* p) {
  if (!p) return 1;
  for (ListNode* node = head; node; node = node->next) {
    auto* block = static_cast<ArenaBlock*>(node);
    if (block->Release(p)) {
      // Deleting the block unlinks it, so the loop must not go on from this node; the return sees
      // to that.
      if (block->live == 0) delete block;
      return 1;
    }
  }
  return 0;
}
