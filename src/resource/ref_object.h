#pragma once
// The reference-counted base of archives, folder sources, byte streams and sound sources. An object
// starts with one reference (the creator's); the last Release destroys it.

#include <cstdint>

class RefObject {
 public:
  RefObject() = default;
  RefObject(const RefObject&) = delete;
  RefObject& operator=(const RefObject&) = delete;

  // Answers 1 and writes nothing: no interface is looked up by id in this system.
  virtual int32_t QueryInterface(const void* interfaceId, void** out) {
    (void)interfaceId;
    (void)out;
    return 1;
  }
  uint32_t AddRef() { return ++refCount_; }
  // 0 and nothing happens when the count is already 0.
  uint32_t Release() {
    if (refCount_ == 0) return 0;
    if (--refCount_ != 0) return refCount_;
    delete this;
    return 0;
  }
  uint32_t RefCount() const { return refCount_; }

 protected:
  virtual ~RefObject() = default;

 private:
  uint32_t refCount_ = 1;
};
