#pragma once
// A sequence of tagged chunks (4-byte tag, u32 little-endian size, the data), the framing of the
// save data file. Nodes and their data are malloc blocks that the list owns.

#include <cstdint>

struct ChunkNode {
  ChunkNode* next;
  char tag[4];  // zero-padded when shorter
  uint32_t size;
  uint8_t* data;  // null when the size is 0 or no data is attached yet
};

class ChunkList {
 public:
  using Function = int32_t (*)(ChunkNode* node, void* context);

  ChunkList() = default;
  virtual ~ChunkList();
  ChunkList(const ChunkList&) = delete;
  ChunkList& operator=(const ChunkList&) = delete;

  void Append(ChunkNode* node);
  // Appends every chunk of the buffer. A last chunk cut short (header or data) is dropped. Returns 1.
  int32_t Parse(const uint8_t* buffer, uint32_t length);
  // A new empty node with the tag's first four characters, appended; null when memory runs out.
  ChunkNode* Add(const char* tag);
  ChunkNode* Find(const char* tag) const;
  static int32_t Apply(ChunkNode* node, Function function, void* context);
  int32_t ForEach(Function function, void* context);
  ChunkNode* First() const { return first_; }

 private:
  ChunkNode* first_ = nullptr;
};
