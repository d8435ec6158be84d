#pragma once
// Software device contexts: a drawing context bound to a pixel buffer in memory. The drawing library
// binds one to each surface that asks for a memory DC; text output and painting draw through it.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

// A pixel buffer in DIB layout: rows of `stride` bytes starting at `bits`, bottom-up when height is
// positive and top-down when it is negative.
struct DcPixelBuffer {
  int32_t width = 0;
  int32_t height = 0;
  uint32_t bpp = 0;
  size_t stride = 0;
  uint8_t* bits = nullptr;
};

class DeviceContext {
 public:
  // A memory context compatible with the screen, with no buffer selected yet.
  static std::unique_ptr<DeviceContext> CreateCompatible();

  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;
  ~DeviceContext() = default;

  // Selects the buffer drawing goes into; false for a buffer without pixels or of a depth this
  // context cannot draw (8 and 32 bits per pixel).
  bool SelectBuffer(const DcPixelBuffer& buffer);
  bool HasBuffer() const { return buffer_.bits != nullptr; }
  const DcPixelBuffer& Buffer() const { return buffer_; }

  // The first byte of displayed row y (0 at the top), or null outside the buffer.
  uint8_t* Row(int32_t y) const;
  // Drawing is immediate, so there is nothing to wait for before the pixels are read directly.
  void Flush() {}

 private:
  DeviceContext() = default;

  DcPixelBuffer buffer_;
};

}  // namespace platform
