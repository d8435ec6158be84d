#pragma once
// Memory for machine code made at run time. A block is writable until it is sealed and executable
// only after: it is never writable and executable at once.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

class ExecutableMemory {
 public:
  // A writable block of at least `size` bytes (whole pages). Null when the system refuses.
  static std::unique_ptr<ExecutableMemory> Allocate(size_t size);
  ~ExecutableMemory();
  ExecutableMemory(const ExecutableMemory&) = delete;
  ExecutableMemory& operator=(const ExecutableMemory&) = delete;

  size_t Size() const { return size_; }
  // The bytes to write the code into; null while sealed.
  uint8_t* Writable() const { return sealed_ ? nullptr : base_; }
  // Makes the block read-and-execute. False when the system refuses (then it stays writable).
  bool Seal();
  // Makes a sealed block writable again for new code (it stops being executable).
  bool Unseal();
  bool IsSealed() const { return sealed_; }

  // The start of the code as a function pointer; null while not sealed.
  template <typename Function>
  Function Entry() const {
    return sealed_ ? reinterpret_cast<Function>(base_) : nullptr;
  }

 private:
  ExecutableMemory(uint8_t* base, size_t size) : base_(base), size_(size) {}
  uint8_t* base_;
  size_t size_;
  bool sealed_ = false;
};

}  // namespace platform
