// Counts every allocation through operator new in this test program, so that a test can show that a
// stretch of drawing allocates nothing. Kept in its own file so that no caller sees the pairing of
// operator new with malloc.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
std::atomic<size_t> g_allocations{0};
}  // namespace

size_t AllocationCount() {
  return g_allocations.load(std::memory_order_relaxed);
}

void* operator new(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  std::free(p);
}
