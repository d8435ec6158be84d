/*
 * Keeps a drawing context's text state and its pixel buffer, and turns displayed rows into
 * addresses within that buffer for either storage order.
 */
#include "platform/device_context.h"

namespace platform {

std::unique_ptr<DeviceContext> DeviceContext::CreateCompatible() {
  return std::unique_ptr<DeviceContext>(new DeviceContext);
}

bool DeviceContext::SelectBuffer(const DcPixelBuffer& buffer) {
  // A refused buffer leaves the previous one selected.
  if (!buffer.bits || buffer.width <= 0 || buffer.height == 0) return false;
  if (buffer.bpp != 8 && buffer.bpp != 32) return false;
  buffer_ = buffer;
  return true;
}

void DeviceContext::ResetState() {
  font_ = nullptr;
  textColor_ = 0x000000;
  bkColor_ = 0xFFFFFF;
  bkMode_ = kOpaque;
  listener_ = nullptr;
  listenerData_ = nullptr;
}

uint8_t* DeviceContext::Row(int32_t y) const {
  const int64_t rows = buffer_.height < 0 ? -int64_t{buffer_.height} : buffer_.height;
  if (!buffer_.bits || y < 0 || y >= rows) return nullptr;
  // Bottom-up buffers store the last displayed row first: with height 4, row 0 is stored row 3.
  const int64_t stored = buffer_.height > 0 ? rows - 1 - y : y;
  return buffer_.bits + static_cast<size_t>(stored) * buffer_.stride;
}

}  // namespace platform
