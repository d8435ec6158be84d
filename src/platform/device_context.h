#pragma once
// Software device contexts: a drawing context bound to a pixel buffer in memory. The drawing library
// binds one to each surface that asks for a memory DC; text output and painting draw through it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/font.h"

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
  // Back to the state of a new context (no font, black text on white, opaque, no listener), keeping
  // the selected buffer: an owner that reuses one context object behaves as if it made a new one.
  void ResetState();
  const DcPixelBuffer& Buffer() const { return buffer_; }

  // The first byte of displayed row y (0 at the top), or null outside the buffer.
  uint8_t* Row(int32_t y) const;
  // Drawing is immediate, so there is nothing to wait for before the pixels are read directly.
  void Flush() {}

  // Text (device_context_text.cpp). Colours are 0x00BBGGRR; at 8 bpp they become the nearest entry
  // of the grey table, at 32 bpp B, G, R and a zero fourth byte. The font is not owned.
  enum : int32_t { kTransparent = 1, kOpaque = 2 };
  enum : uint32_t { kEtoOpaque = 0x2, kEtoClipped = 0x4 };
  Font* SelectFont(Font* font);
  uint32_t SetTextColor(uint32_t colorRef);
  uint32_t SetBkColor(uint32_t colorRef);
  int32_t SetBkMode(int32_t mode);
  // kEtoOpaque fills `rect` with the background colour first; kEtoClipped keeps the text inside it.
  // In opaque mode the text's own cell is filled with the background as well.
  bool ExtTextOut(int32_t x, int32_t y, uint32_t options, const Rect* rect, std::string_view text);
  bool GetTextExtentPoint32(std::string_view text, TextExtent* size);
  bool GetTextMetrics(TextMetrics* metrics);

  // Told of every rectangle a copy into this context changed (a window's context marks its frame
  // buffer for upload this way).
  using ChangeListener = void (*)(void* listenerData, const Rect& changed);
  void SetChangeListener(ChangeListener listener, void* listenerData) {
    listener_ = listener;
    listenerData_ = listenerData;
  }
  void NoteChanged(const Rect& changed) {
    if (listener_) listener_(listenerData_, changed);
  }

 private:
  DeviceContext() = default;
  GlyphTarget GlyphTargetOf() const;

  DcPixelBuffer buffer_;
  Font* font_ = nullptr;
  uint32_t textColor_ = 0x000000;
  uint32_t bkColor_ = 0xFFFFFF;
  int32_t bkMode_ = kOpaque;
  ChangeListener listener_ = nullptr;
  void* listenerData_ = nullptr;
};

}  // namespace platform
