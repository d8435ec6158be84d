/*
 * Keeps tagged data blocks in a singly linked list, filled from a buffer by Parse or one at a time
 * by Add and Append. Order of arrival is preserved, and lookups and callbacks walk from the first
 * node.
 */
#include "resource/chunk_list.h"

#include <cstdlib>
#include <cstring>

ChunkList::~ChunkList() {
  for (ChunkNode* node = first_; node;) {
    ChunkNode* next = node->next;
    std::free(node->data);
    std::free(node);
    node = next;
  }
}

// The list takes ownership, so the node and its data must come from malloc or calloc. The node
// must not already be linked, as its next pointer is overwritten.
void ChunkList::Append(ChunkNode* node) {
  node->next = nullptr;
  ChunkNode** link = &first_;
  while (*link) link = &(*link)->next;
  *link = node;
}

int32_t ChunkList::Parse(const uint8_t* buffer, uint32_t length) {
  // Linked through a running tail: a save file may hold many chunks.
  ChunkNode** tail = &first_;
  while (*tail) tail = &(*tail)->next;
  uint32_t position = 0;
  while (position < length && length - position >= 8) {
    const uint8_t* header = buffer + position;
    uint32_t size = static_cast<uint32_t>(header[4]) | static_cast<uint32_t>(header[5]) << 8 |
                    static_cast<uint32_t>(header[6]) << 16 | static_cast<uint32_t>(header[7]) << 24;
    // Comparing against the remainder avoids overflow in position + 8 + size. With 20 bytes left,
    // a size of 12 fits and 13 ends the parse.
    if (size > length - position - 8) break;
    auto* node = static_cast<ChunkNode*>(std::calloc(1, sizeof(ChunkNode)));
    if (!node) break;
    std::memcpy(node->tag, header, 4);
    node->size = size;
    if (size != 0) {
      node->data = static_cast<uint8_t*>(std::malloc(size));
      if (!node->data) {
        std::free(node);
        break;
      }
      std::memcpy(node->data, header + 8, size);
    }
    *tail = node;
    tail = &node->next;
    position += 8 + size;
  }
  return 1;
}

ChunkNode* ChunkList::Add(const char* tag) {
  auto* node = static_cast<ChunkNode*>(std::calloc(1, sizeof(ChunkNode)));
  if (!node) return nullptr;
  // A four-character tag fills the field without a terminator, so it must be compared with a
  // length limit.
  for (int i = 0; i < 4 && tag && tag[i]; ++i) node->tag[i] = tag[i];
  Append(node);
  return node;
}

// With duplicate tags the earliest node wins.
ChunkNode* ChunkList::Find(const char* tag) const {
  for (ChunkNode* node = first_; node; node = node->next) {
    if (std::strncmp(node->tag, tag, 4) == 0) return node;
  }
  return nullptr;
}

int32_t ChunkList::Apply(ChunkNode* node, Function function, void* context) {
  return function ? function(node, context) : 0;
}

int32_t ChunkList::ForEach(Function function, void* context) {
  uint32_t sum = 0;
  // The next pointer is read after the callback returns, so a callback must not free its node.
  for (ChunkNode* node = first_; node; node = node->next)
    sum += static_cast<uint32_t>(Apply(node, function, context));
  return static_cast<int32_t>(sum);
}
