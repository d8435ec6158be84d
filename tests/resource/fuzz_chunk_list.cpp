// Chunk framing of any bytes: the parse must stop at a cut chunk without reading past the buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "resource/chunk_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly `size` bytes, so the sanitizer sees any read past the end.
  uint8_t* copy = static_cast<uint8_t*>(std::malloc(size ? size : 1));
  if (size) std::memcpy(copy, data, size);
  ChunkList list;
  list.Parse(copy, static_cast<uint32_t>(size));
  uint64_t total = 0;
  for (ChunkNode* node = list.First(); node; node = node->next) {
    total += 8 + node->size;
    if (node->size && node->data[node->size - 1] != copy[total - 1]) __builtin_trap();
  }
  if (total > size) __builtin_trap();
  list.Find("SAVE");
  std::free(copy);
  return 0;
}
