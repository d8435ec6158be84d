/*
 * Points one device context at a frame buffer's pixels and passes the changed rectangles it
 * reports on to that buffer's MarkRect.
 */
#include "platform/frame_buffer_dc.h"

namespace platform {

FrameBufferDC::FrameBufferDC() : dc_(DeviceContext::CreateCompatible()) {}
FrameBufferDC::~FrameBufferDC() = default;

bool FrameBufferDC::Bind(FrameBuffer* frame) {
  // Cleared first, so that after a failed Bind Get returns null instead of a context over the
  // previous buffer.
  frame_ = nullptr;
  if (!frame || frame->Width() <= 0 || frame->Height() <= 0) return false;
  DcPixelBuffer buffer;
  buffer.width = frame->Width();
  buffer.height = -frame->Height();  // top-down rows of 0xAARRGGBB words
  buffer.bpp = 32;
  buffer.stride = static_cast<size_t>(frame->Width()) * 4;
  buffer.bits = reinterpret_cast<uint8_t*>(frame->Row(0));
  if (!dc_->SelectBuffer(buffer)) return false;
  dc_->SetChangeListener(&FrameBufferDC::Mark, frame);
  frame_ = frame;
  return true;
}

void FrameBufferDC::Mark(void* frame, const Rect& changed) {
  static_cast<FrameBuffer*>(frame)->MarkRect(Rect{changed.left, changed.top, changed.right, changed.bottom});
}

}  // namespace platform
