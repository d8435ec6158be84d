#pragma once
// Helpers shared by the two pixel-operation drivers: the sampling plan of a stretched blit, the
// horizontal box blur of one row and the form the operations run in.

#include <cstdint>
#include <vector>

#include "gfx/dib_surface.h"
#include "gfx/pixel_reference.h"

namespace pixel_common {

// The source column and row (and, smoothed, the 8-bit fraction toward the next one) of every
// destination column and row of a clipped stretched blit. Positions are kept inside the source, so a
// sample and its neighbours can never be read from outside it.
struct StretchPlan {
  Rect d;
  bool smooth = false;
  std::vector<int32_t> col;
  std::vector<uint8_t> wx;
  std::vector<int32_t> row;
  std::vector<uint8_t> wy;

  int Width() const { return d.right - d.left; }
  int Height() const { return d.bottom - d.top; }
};

// False when nothing is left to draw.
bool MakeStretchPlan(const DibSurface* dst, const Rect& dstRect, const DibSurface* src, const Rect& srcRect,
                     bool smooth, StretchPlan* plan);

// The horizontal box blur of radius r >= 1 of one row of `count` values spaced `step` bytes apart
// (one channel), for the output positions first .. first + n - 1; edges repeat the row's first and
// last value. Sums are 64-bit, so no radius can overflow them.
void BlurRow(const uint8_t* row, int32_t count, int step, int64_t radius, int32_t first, int32_t n,
             uint8_t* out, int outStep);

// Which arithmetic form runs, and the vector rows standing in for the packed-integer form.
struct Form {
  bool mmx;
  const SimdKernels* simd;     // rows standing for the packed form; null in the plain form
  const SimdKernels* anyForm;  // rows whose bits are the same in both forms
};
Form CurrentForm();

inline uint32_t FlagsOf(const BlitParams* p) {
  return p ? p->flags : 0;
}
inline int ModeOf(const BlitParams* p) {
  return static_cast<int>(FlagsOf(p) & kBlitModeMask);
}
inline Rect Bounds(const DibSurface* s) {
  return s->Bounds();
}

}  // namespace pixel_common
