// The text operations of the software device contexts: the selected font, the text and background
// colours and modes, and output, extent and metrics as GDI gives them.

#include <algorithm>

#include "platform/device_context.h"
#include "platform/device_context_blit.h"

namespace platform {

// Adding 1 before the division rounds to the nearest third: a sum of 2 gives 1, a sum of 1 gives
// 0. The largest sum, 765, gives 766 / 3 = 255, so the result fits the byte.
uint8_t NearestGreyIndex(uint32_t colorRef) {
  uint32_t sum = (colorRef & 0xFF) + (colorRef >> 8 & 0xFF) + (colorRef >> 16 & 0xFF);
  return static_cast<uint8_t>((sum + 1) / 3);
}

namespace {

uint32_t ColorRefToPixel(uint32_t colorRef, uint32_t bpp) {
  if (bpp == 8) return NearestGreyIndex(colorRef);
  // 0x00BBGGRR to the B, G, R bytes of a 32 bpp pixel; GDI leaves the fourth byte 0.
  return (colorRef & 0xFF) << 16 | (colorRef & 0xFF00) | (colorRef >> 16 & 0xFF);
}

}  // namespace

// Describes the buffer to the font as a top row and a signed step. Without a buffer the target
// comes back as constructed, and ExtTextOut gives up on a null top.
GlyphTarget DeviceContext::GlyphTargetOf() const {
  GlyphTarget target;
  if (!HasBuffer()) return target;
  const int32_t rows = buffer_.height < 0 ? -buffer_.height : buffer_.height;
  target.top = Row(0);
  // A positive height means the rows are stored bottom-up, so going one row down the picture steps
  // back in memory. The cast comes before the minus so that the negation is done on a signed type.
  target.stride = buffer_.height > 0 ? -static_cast<std::ptrdiff_t>(buffer_.stride)
                                     : static_cast<std::ptrdiff_t>(buffer_.stride);
  target.width = buffer_.width;
  target.height = rows;
  target.bitsPerPixel = static_cast<int32_t>(buffer_.bpp);
  return target;
}

Font* DeviceContext::SelectFont(Font* font) {
  Font* previous = font_;
  font_ = font;
  return previous;
}

uint32_t DeviceContext::SetTextColor(uint32_t colorRef) {
  uint32_t previous = textColor_;
  textColor_ = colorRef & 0x00FFFFFF;
  return previous;
}

uint32_t DeviceContext::SetBkColor(uint32_t colorRef) {
  uint32_t previous = bkColor_;
  bkColor_ = colorRef & 0x00FFFFFF;
  return previous;
}

int32_t DeviceContext::SetBkMode(int32_t mode) {
  int32_t previous = bkMode_;
  // An unknown mode is ignored, yet the caller still gets the mode in force.
  if (mode == kTransparent || mode == kOpaque) bkMode_ = mode;
  return previous;
}

bool DeviceContext::ExtTextOut(int32_t x, int32_t y, uint32_t options, const Rect* rect,
                               std::string_view text) {
  if (!HasBuffer()) return false;
  GlyphTarget target = GlyphTargetOf();
  if (!target.top) return false;
  const uint32_t background = ColorRefToPixel(bkColor_, buffer_.bpp);
  // The fill needs no font and no text. Right and bottom are exclusive and the rectangle is cut to
  // the buffer: left -5 and right 10 fill columns 0 to 9.
  if ((options & kEtoOpaque) && rect) {
    const int32_t left = std::max(rect->left, 0), right = std::min(rect->right, target.width);
    const int32_t top = std::max(rect->top, 0), bottom = std::min(rect->bottom, target.height);
    for (int32_t row = top; row < bottom && left < right; ++row) {
      uint8_t* line = target.top + row * target.stride;
      if (buffer_.bpp == 8) {
        std::fill(line + left, line + right, static_cast<uint8_t>(background));
      } else {
        // Here the offsets count four-byte pixels, not bytes.
        std::fill(reinterpret_cast<uint32_t*>(line) + left, reinterpret_cast<uint32_t*>(line) + right,
                  background);
      }
    }
  }
  // With no font selected only an empty text succeeds, so a call that just fills a rectangle still
  // returns true.
  if (!font_) return text.empty();
  const Rect* clip = (options & kEtoClipped) ? rect : nullptr;
  font_->Draw(target, x, y, clip, text, ColorRefToPixel(textColor_, buffer_.bpp), background,
              bkMode_ == kOpaque);
  return true;
}

bool DeviceContext::GetTextExtentPoint32(std::string_view text, TextExtent* size) {
  if (!font_ || !size) return false;
  *size = font_->Measure(text);
  return true;
}

bool DeviceContext::GetTextMetrics(TextMetrics* metrics) {
  if (!font_ || !metrics) return false;
  *metrics = font_->Metrics();
  return true;
}

}  // namespace platform
