#include "gfx/text_render.h"

#include <climits>
#include <cstring>

#include "gfx/dib_surface.h"
#include "gfx/gfx_environment.h"
#include "gfx/packed_dib.h"
#include "gfx/text_font.h"
#include "platform/device_context.h"

namespace {

// Work-surface values of a covered pixel: 15 at four times the size (sixteen of them sum to 240),
// 255 at the normal size.
constexpr uint32_t kLargeCoverageColor = 0x0F0F0F;
constexpr uint32_t kCoverageColor = 0xFFFFFF;
constexpr uint32_t kTextColorFlags = kBlitDestAlpha | kBlitColorSource | kBlitPixelAlpha;  // 0x8E0

}  // namespace

void Downsample4x4(uint8_t* bits, int32_t pitch, int32_t width, int32_t height) {
  for (int32_t j = 0; j < height; ++j) {
    uint8_t* out = bits + static_cast<std::ptrdiff_t>(j) * pitch;
    const uint8_t* in = bits + static_cast<std::ptrdiff_t>(4 * j) * pitch;
    for (int32_t i = 0; i < width; ++i) {
      // Four pixels per load; the two 16-bit lanes hold the sums of the even and the odd bytes.
      uint32_t lanes = 0;
      for (int32_t row = 0; row < 4; ++row) {
        uint32_t word;
        std::memcpy(&word, in + static_cast<std::ptrdiff_t>(row) * pitch + 4 * i, 4);
        lanes += (word & 0x00FF00FFu) + (word >> 8 & 0x00FF00FFu);
      }
      const uint32_t t = (lanes & 0xFFFFu) + (lanes >> 16);
      out[i] = static_cast<uint8_t>(t | (t >> 3 & 7));
    }
  }
}

bool DibSurface::MeasureText(const char* text, Rect* out) {
  if (!font_ || !text || !out) return false;
  platform::DeviceContext* dc = GetMemDC();
  if (!dc) return false;
  const bool large = antialias_ != 0;
  platform::Font* font = font_->GetHFont(large);
  if (!font) {
    ReleaseMemDC();
    return false;
  }
  platform::Font* old = dc->SelectFont(font);
  platform::TextExtent size;
  const bool measured = dc->GetTextExtentPoint32(text, &size);
  if (measured) {
    if (large) {
      size.cx = static_cast<int32_t>((int64_t{size.cx} + 3) / 4);
      size.cy = static_cast<int32_t>((int64_t{size.cy} + 3) / 4);
    }
    // A slanted face reaches past its advances; the box makes room for the slant.
    platform::TextMetrics metrics;
    if (dc->GetTextMetrics(&metrics) && metrics.italic) size.cx += metrics.ascent + metrics.descent;
  }
  dc->SelectFont(old);
  ReleaseMemDC();
  if (!measured) return false;
  *out = Rect{0, 0, size.cx, size.cy};
  return true;
}

bool DibSurface::DrawText(int32_t x, int32_t y, const Rect* clip, const char* text,
                          const BlitParams* params) {
  if (!font_) return false;
  Rect box;
  if (!MeasureText(text, &box)) return false;
  const int32_t w = box.right, h = box.bottom;
  if (w <= 0 || h <= 0) return true;
  Rect dst{x, y, static_cast<int32_t>(int64_t{x} + w), static_cast<int32_t>(int64_t{y} + h)};
  Rect src{0, 0, w, h};
  if (clip && !ClipRectPair(&dst, &src, clip, nullptr)) return true;

  const bool large = antialias_ != 0;
  const int32_t scale = large ? 4 : 1;
  if (int64_t{w} * scale > INT32_MAX || int64_t{h} * scale > INT32_MAX) return false;
  DibSurface* work = GetGfxEnvironment()->GetWorkSurface(w * scale, h * scale);
  if (!work) return false;
  platform::Font* font = font_->GetHFont(large);
  platform::DeviceContext* dc = work->GetMemDC();
  if (!dc) return false;
  if (!font) {
    work->ReleaseMemDC();
    return false;
  }
  platform::Font* old = dc->SelectFont(font);
  dc->SetBkColor(0);
  dc->SetTextColor(large ? kLargeCoverageColor : kCoverageColor);
  // The whole box is drawn at the work surface's origin, so a clipped text keeps the pixels of the
  // unclipped one. The opaque rectangle clears the work area first: the shared surface still holds
  // the coverage of earlier texts, which the text's own cell does not cover everywhere (the columns
  // added by rounding the large box up to whole 4 x 4 blocks, and the room made for a slanted face).
  const platform::Rect area = large ? platform::Rect{0, 0, 4 * w, 4 * h}
                                         : platform::Rect{src.left, src.top, src.right, src.bottom};
  dc->ExtTextOut(0, 0, platform::DeviceContext::kEtoOpaque | platform::DeviceContext::kEtoClipped, &area,
                 text);
  dc->SelectFont(old);
  work->ReleaseMemDC();
  dc = nullptr;
  if (large) {
    // Scan0 is the top row shown and the pitch steps down, whichever way the rows are stored.
    const PackedDib& pixels = work->Pixels();
    Downsample4x4(pixels.Scan0(), static_cast<int32_t>(pixels.Pitch()), w, h);
  }
  return Blt(&dst, work, &src, params);
}

bool DibSurface::DrawTextColor(int32_t x, int32_t y, const Rect* clip, const char* text, Color32 color) {
  BlitParams params;
  params.flags = kTextColorFlags;
  params.color = color;
  return DrawText(x, y, clip, text, &params);
}
