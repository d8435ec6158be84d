#pragma once
// Blocks that the loaders and decoders hand out come from malloc and are released with free; this
// owner does that on scope exit.

#include <cstdlib>
#include <memory>

struct FreeDeleter {
  void operator()(void* block) const { std::free(block); }
};
template <class T>
using MallocPtr = std::unique_ptr<T, FreeDeleter>;
