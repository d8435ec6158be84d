#pragma once
// A device context over a window's frame buffer: the window screen copies its back strip into the
// window through it, and every copy marks the rectangle it changed, so that releasing the buffer
// uploads exactly that.

#include <memory>

#include "platform/device_context.h"
#include "platform/window.h"

namespace platform {

class FrameBufferDC {
 public:
  FrameBufferDC();
  ~FrameBufferDC();
  FrameBufferDC(const FrameBufferDC&) = delete;
  FrameBufferDC& operator=(const FrameBufferDC&) = delete;

  // Binds the context to the buffer's current pixels (a resize replaces them, so bind before each
  // batch); false for a missing or empty buffer.
  bool Bind(FrameBuffer* frame);
  DeviceContext* Get() const { return frame_ ? dc_.get() : nullptr; }

 private:
  static void Mark(void* frame, const Rect& changed);

  std::unique_ptr<DeviceContext> dc_;
  FrameBuffer* frame_ = nullptr;
};

}  // namespace platform
