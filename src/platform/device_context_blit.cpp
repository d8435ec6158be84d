/*
 * Copies pixels between device contexts, or within one, at 8 or 32 bits per pixel. Each entry
 * point refuses contexts it cannot draw, clips the request in 64-bit coordinates, moves the pixels
 * and then reports the changed rectangle through NoteChanged. BitBlt and ScrollDC share CopyRows,
 * which orders its rows for overlap, while StretchBlt samples pixel by pixel when the sizes
 * differ. A request that clips away to nothing still counts as success, but reports no change.
 */
#include "platform/device_context_blit.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// A half-open rectangle; 64-bit edges let sums such as x + w be formed from 32-bit arguments
// without overflow.
struct Area {
  int64_t left, top, right, bottom;
  bool Empty() const { return left >= right || top >= bottom; }
};

int32_t RowsOf(const DcPixelBuffer& buffer) {
  return buffer.height < 0 ? -buffer.height : buffer.height;
}

Area BoundsOf(const DeviceContext* dc) {
  return Area{0, 0, dc->Buffer().width, RowsOf(dc->Buffer())};
}

bool Drawable(const DeviceContext* dc) {
  return dc && dc->HasBuffer() && (dc->Buffer().bpp == 8 || dc->Buffer().bpp == 32);
}

// One pixel from a buffer of `fromBpp` to one of `toBpp`.
void ConvertPixel(const uint8_t* from, uint32_t fromBpp, uint8_t* to, uint32_t toBpp) {
  if (fromBpp == toBpp) {
    std::memcpy(to, from, toBpp / 8);
  } else if (fromBpp == 8) {
    // The grey table: index i is (i, i, i); the fourth byte is 0, as GDI writes it.
    to[0] = to[1] = to[2] = from[0];
    to[3] = 0;
  } else {
    // The bytes lie in memory as B, G, R and are regrouped as 0x00BBGGRR: 10 20 30 in hex becomes
    // 0x102030.
    to[0] = NearestGreyIndex(uint32_t{from[2]} | uint32_t{from[1]} << 8 | uint32_t{from[0]} << 16);
  }
}

// Copies `width` pixels of each of `height` rows, from (sx, sy) to (x, y), in an order that is safe
// when both lie in one buffer.
void CopyRows(DeviceContext* dst, int64_t x, int64_t y, const DeviceContext* src, int64_t sx, int64_t sy,
              int64_t width, int64_t height) {
  const uint32_t toBpp = dst->Buffer().bpp;
  const uint32_t fromBpp = src->Buffer().bpp;
  // Moving down within one context starts at the last row, so no source row is overwritten before
  // it is read: rows 0 to 2 going to 1 to 3 are copied as 2, 1, 0.
  const bool upward = dst == src && y > sy;
  for (int64_t i = 0; i < height; ++i) {
    const int64_t row = upward ? height - 1 - i : i;
    uint8_t* to = dst->Row(static_cast<int32_t>(y + row)) + x * (toBpp / 8);
    const uint8_t* from = src->Row(static_cast<int32_t>(sy + row)) + sx * (fromBpp / 8);
    if (toBpp == fromBpp) {
      std::memmove(to, from, static_cast<std::size_t>(width * (toBpp / 8)));
    } else {
      for (int64_t column = 0; column < width; ++column) {
        ConvertPixel(from + column * (fromBpp / 8), fromBpp, to + column * (toBpp / 8), toBpp);
      }
    }
  }
}

}  // namespace

bool BitBlt(DeviceContext* dst, int32_t x, int32_t y, int32_t w, int32_t h, DeviceContext* src, int32_t sx,
            int32_t sy, uint32_t rop) {
  if (rop != kSrcCopy || !Drawable(dst) || !Drawable(src)) return false;
  int64_t left = x, top = y, fromLeft = sx, fromTop = sy, width = w, height = h;
  const Area to = BoundsOf(dst);
  const Area from = BoundsOf(src);
  // Cut the pair together at each edge of each buffer.
  auto cutStart = [](int64_t& a, int64_t& b, int64_t& size, int64_t boundA, int64_t boundB) {
    // The start being cut is changed last, because the other two steps need its old value. With x
    // = -5, sx = -8 and w = 20, the first line gives 0, -3 and 15, the second 3, 0 and 12.
    if (a < boundA) size -= boundA - a, b += boundA - a, a = boundA;
    if (b < boundB) size -= boundB - b, a += boundB - b, b = boundB;
  };
  cutStart(left, fromLeft, width, to.left, from.left);
  cutStart(top, fromTop, height, to.top, from.top);
  // Both starts are now at or past the buffer origins, so the far edges only shorten the size,
  // which turns negative when a start lies beyond its buffer.
  width = std::min({width, to.right - left, from.right - fromLeft});
  height = std::min({height, to.bottom - top, from.bottom - fromTop});
  if (width <= 0 || height <= 0) return true;
  CopyRows(dst, left, top, src, fromLeft, fromTop, width, height);
  dst->NoteChanged(Rect{static_cast<int32_t>(left), static_cast<int32_t>(top),
                             static_cast<int32_t>(left + width), static_cast<int32_t>(top + height)});
  return true;
}

bool StretchBlt(DeviceContext* dst, int32_t x, int32_t y, int32_t w, int32_t h, DeviceContext* src,
                int32_t sx, int32_t sy, int32_t sw, int32_t sh, uint32_t rop) {
  if (w == sw && h == sh && w > 0 && h > 0) return BitBlt(dst, x, y, w, h, src, sx, sy, rop);
  if (rop != kSrcCopy || !Drawable(dst) || !Drawable(src)) return false;
  if (w == 0 || h == 0 || sw == 0 || sh == 0) return true;
  // Two negative sizes cancel out; only differing signs mirror the picture.
  const bool mirrorX = (w < 0) != (sw < 0);
  const bool mirrorY = (h < 0) != (sh < 0);
  // A negative size extends left or up from the given corner: x = 10 with w = -4 covers columns 6
  // to 9.
  const int64_t destLeft = std::min<int64_t>(x, int64_t{x} + w),
                destTop = std::min<int64_t>(y, int64_t{y} + h);
  const int64_t destWidth = w < 0 ? -int64_t{w} : w, destHeight = h < 0 ? -int64_t{h} : h;
  const int64_t srcLeft = std::min<int64_t>(sx, int64_t{sx} + sw),
                srcTop = std::min<int64_t>(sy, int64_t{sy} + sh);
  const int64_t srcWidth = sw < 0 ? -int64_t{sw} : sw, srcHeight = sh < 0 ? -int64_t{sh} : sh;
  const Area to = BoundsOf(dst);
  const Area from = BoundsOf(src);
  // Only the destination is clipped here, because cutting the source would change the scale.
  const Area visible{std::max(destLeft, to.left), std::max(destTop, to.top),
                     std::min(destLeft + destWidth, to.right), std::min(destTop + destHeight, to.bottom)};
  if (visible.Empty()) return true;
  const uint32_t toBpp = dst->Buffer().bpp, fromBpp = src->Buffer().bpp;
  for (int64_t row = visible.top; row < visible.bottom; ++row) {
    // The division rounds down, so doubling 2 rows to 4 reads rows 0, 0, 1, 1, or 1, 1, 0, 0 when
    // mirrored.
    int64_t step = (row - destTop) * srcHeight / destHeight;
    const int64_t sourceRow = srcTop + (mirrorY ? srcHeight - 1 - step : step);
    // Destination pixels whose source lies outside the buffer keep their old contents.
    if (sourceRow < from.top || sourceRow >= from.bottom) continue;
    uint8_t* line = dst->Row(static_cast<int32_t>(row));
    const uint8_t* sourceLine = src->Row(static_cast<int32_t>(sourceRow));
    for (int64_t column = visible.left; column < visible.right; ++column) {
      step = (column - destLeft) * srcWidth / destWidth;
      const int64_t sourceColumn = srcLeft + (mirrorX ? srcWidth - 1 - step : step);
      if (sourceColumn < from.left || sourceColumn >= from.right) continue;
      ConvertPixel(sourceLine + sourceColumn * (fromBpp / 8), fromBpp, line + column * (toBpp / 8), toBpp);
    }
  }
  dst->NoteChanged(Rect{static_cast<int32_t>(visible.left), static_cast<int32_t>(visible.top),
                             static_cast<int32_t>(visible.right), static_cast<int32_t>(visible.bottom)});
  return true;
}

bool ScrollDC(DeviceContext* dc, int32_t dx, int32_t dy, const Rect* scroll, const Rect* clip) {
  if (!Drawable(dc)) return false;
  const Area bounds = BoundsOf(dc);
  auto cut = [&bounds](const Rect* r) {
    if (!r) return bounds;
    return Area{std::max<int64_t>(r->left, bounds.left), std::max<int64_t>(r->top, bounds.top),
                std::min<int64_t>(r->right, bounds.right), std::min<int64_t>(r->bottom, bounds.bottom)};
  };
  const Area source = cut(scroll);
  const Area limit = cut(clip);
  if (source.Empty() || limit.Empty()) return true;
  // The source area is shifted first and then clipped. Subtracting dx and dy again below finds the
  // matching source: in a 100-pixel width with dx = 10, columns 10 to 99 come from 0 to 89. The
  // uncovered strip keeps its old pixels.
  const Area dest{std::max(source.left + dx, limit.left), std::max(source.top + dy, limit.top),
                  std::min(source.right + dx, limit.right), std::min(source.bottom + dy, limit.bottom)};
  if (dest.Empty()) return true;
  CopyRows(dc, dest.left, dest.top, dc, dest.left - dx, dest.top - dy, dest.right - dest.left,
           dest.bottom - dest.top);
  dc->NoteChanged(Rect{static_cast<int32_t>(dest.left), static_cast<int32_t>(dest.top),
                            static_cast<int32_t>(dest.right), static_cast<int32_t>(dest.bottom)});
  return true;
}

}  // namespace platform
