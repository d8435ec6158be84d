#pragma once
// PackedDib: a BITMAPINFO (header and colour table) with its pixel rows, owned or attached, and the
// conversion of rectangles between 1, 4, 8, 16, 24 and 32 bits per pixel.

#include <cstddef>
#include <cstdint>

#include "gfx/bitmap_types.h"

// The position and width of one channel's run of mask bits.
struct ChannelMask {
  uint8_t shift = 0;
  uint8_t bits = 0;
};

// Red, green and blue of a 16 (or 32) bit format.
struct ChannelMasks {
  ChannelMask red;
  ChannelMask green;
  ChannelMask blue;

  // An 8-bit channel placed into the mask's position; masks wider than 8 bits take it as their top bits.
  static uint32_t Pack(uint8_t value, ChannelMask mask);
  // The channel of a pixel widened (or, for masks wider than 8 bits, cut) to 8 bits.
  static uint8_t Expand(uint32_t pixel, ChannelMask mask);

  // The three channels of a B, G, R triple combined into one pixel, and back.
  uint32_t PackBgr(const uint8_t* bgr) const;
  void ExpandToBgr(uint32_t pixel, uint8_t* bgr) const;

  friend bool operator==(const ChannelMasks& a, const ChannelMasks& b) {
    return a.red.shift == b.red.shift && a.red.bits == b.red.bits && a.green.shift == b.green.shift &&
           a.green.bits == b.green.bits && a.blue.shift == b.blue.shift && a.blue.bits == b.blue.bits;
  }
};

class PackedDib {
 public:
  PackedDib() = default;
  PackedDib(const PackedDib&) = delete;
  PackedDib& operator=(const PackedDib&) = delete;
  virtual ~PackedDib();

  static bool CheckHeader(const BitmapInfoHeader* header);
  static uint32_t GetColorCount(const BitmapInfoHeader* header);
  // Bytes per row, padded to 4; 0 when the row would not fit a 32-bit size.
  static uint64_t RowStride(int32_t width, uint32_t bpp);

  // Points the object at a block it does not own. The first form trusts the block; the second is for
  // outside data and also fails when the header, colour table or rows do not fit in `length` bytes
  // (rows counted from the end of the colour table when `bits` is null, else `bits` is not checked).
  bool Attach(BitmapInfo* info, uint8_t* bits);
  bool Attach(BitmapInfo* info, size_t length, uint8_t* bits);

  bool CreateCopy(const BitmapInfo* header);
  bool Create(int32_t width, int32_t height, uint32_t bpp);

  ChannelMasks* GetChannelMasks(ChannelMasks* out) const;

  bool ConvertFrom(int32_t x, int32_t y, const PackedDib* src, const Rect* srcRect);

  BitmapInfo* Info() const { return info_; }
  const BitmapInfoHeader& Header() const { return info_->bmiHeader; }
  const RgbQuad* Colors() const {
    return reinterpret_cast<const RgbQuad*>(reinterpret_cast<const uint8_t*>(info_) +
                                            info_->bmiHeader.biSize);
  }
  RgbQuad* Colors() {
    return reinterpret_cast<RgbQuad*>(reinterpret_cast<uint8_t*>(info_) + info_->bmiHeader.biSize);
  }
  uint32_t ColorCount() const { return colors_; }
  // The colour-table entry of a palette index; indices past the table read as black.
  RgbQuad PaletteEntry(uint32_t index) const;

  uint8_t* Scan0() const { return scan0_; }
  uint8_t* Bits() const { return bits_; }
  ptrdiff_t Pitch() const { return pitch_; }
  int32_t Width() const { return info_ ? info_->bmiHeader.biWidth : 0; }
  int32_t Height() const;
  uint32_t Bpp() const { return info_ ? info_->bmiHeader.biBitCount : 0; }
  bool Owns() const { return owns_ != 0; }
  uint8_t* Row(int32_t y) const { return scan0_ + static_cast<ptrdiff_t>(y) * pitch_; }

 private:
  void Free();
  void AttachUnchecked(BitmapInfo* info, uint8_t* bits);

  BitmapInfo* info_ = nullptr;
  uint8_t* scan0_ = nullptr;
  uint8_t* bits_ = nullptr;
  uint32_t colors_ = 0;
  ptrdiff_t pitch_ = 0;
  uint32_t owns_ = 0;
};

// Trims a destination rectangle `a` and a source rectangle `b` of the same size together so that each
// lies within its bounds; false when nothing is left.
bool ClipRectPair(Rect* a, Rect* b, const Rect* boundsA, const Rect* boundsB);

// The grey value of B, G, R bytes; the weights sum to 2^24 so white stays 255.
inline uint8_t Luminance(const uint8_t* bgr) {
  return static_cast<uint8_t>((bgr[0] * 1920606u + bgr[1] * 9841699u + bgr[2] * 5014911u) >> 24);
}
