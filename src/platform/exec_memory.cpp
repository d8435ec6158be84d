/*
 * Maps private pages for generated code and switches the whole block between read-write and
 * read-execute. Code is written first, Seal then makes it runnable, and the destructor unmaps it.
 */
#include "platform/exec_memory.h"

#include <sys/mman.h>
#include <unistd.h>

namespace platform {

std::unique_ptr<ExecutableMemory> ExecutableMemory::Allocate(size_t size) {
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // The upper bound keeps the rounding sum from wrapping. With 4096-byte pages, 5000 becomes 8192.
  if (size == 0 || size > SIZE_MAX - page) return nullptr;
  size_t rounded = (size + page - 1) / page * page;
  void* base = mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  return std::unique_ptr<ExecutableMemory>(new ExecutableMemory(static_cast<uint8_t*>(base), rounded));
}

ExecutableMemory::~ExecutableMemory() {
  munmap(base_, size_);
}

bool ExecutableMemory::Seal() {
  if (sealed_) return true;
  // Processors with separate instruction caches must see the new bytes.
  __builtin___clear_cache(reinterpret_cast<char*>(base_), reinterpret_cast<char*>(base_ + size_));
  if (mprotect(base_, size_, PROT_READ | PROT_EXEC) != 0) return false;
  // Set only after mprotect succeeds, so the flag matches the real protection.
  sealed_ = true;
  return true;
}

bool ExecutableMemory::Unseal() {
  if (!sealed_) return true;
  if (mprotect(base_, size_, PROT_READ | PROT_WRITE) != 0) return false;
  sealed_ = false;
  return true;
}

}  // namespace platform
