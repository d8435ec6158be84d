#pragma once
// A 16-bit test image with padded rows and guard pixels on both sides, laid out top-down (positive
// pitch) or bottom-up (negative pitch, row 0 the last row in memory), so that a blit that strays
// outside its rows shows up as a changed guard or padding pixel.

#include <cstdint>
#include <vector>

namespace blit16::testing {

class Image {
 public:
  static constexpr int kGuard = 8;

  Image(int width, int height, int padding, bool bottomUp)
      : width_(width),
        height_(height),
        stride_(width + padding),
        bottomUp_(bottomUp),
        storage_(2 * kGuard + static_cast<size_t>(stride_) * height, 0xA5A5) {}

  uint16_t& At(int x, int y) { return storage_[Index(x, y)]; }
  uint16_t* Row0() { return &storage_[Index(0, 0)]; }
  int32_t Pitch() const { return (bottomUp_ ? -stride_ : stride_) * 2; }
  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint16_t>& storage() const { return storage_; }

 private:
  size_t Index(int x, int y) const {
    const int row = bottomUp_ ? height_ - 1 - y : y;
    return kGuard + static_cast<size_t>(row) * stride_ + x;
  }

  int width_, height_, stride_;
  bool bottomUp_;
  std::vector<uint16_t> storage_;
};

}  // namespace blit16::testing
