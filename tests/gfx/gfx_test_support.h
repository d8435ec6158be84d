/*
 * Builds surfaces and blit parameters for tests in one call, gives direct access to their pixels
 * and channels, and forces a chosen arithmetic form for a scope.
 */
#pragma once
// Small helpers shared by the drawing-library tests.

#include <gtest/gtest.h>

#include <memory>

#include "gfx/gfx.h"

namespace gfx_test {

// Pins the arithmetic form (and vector level) for the lifetime of the object.
class ScopedForm {
 public:
  ScopedForm(bool mmx, SimdLevel simd = SimdLevel::kNone) {
    const GfxFeatureOverride f{mmx ? 1u : 0u, 0u, simd};
    SetGfxFeatureOverride(&f);
  }
  // Sets null and not the earlier override, so an inner scope that ends also cancels the outer
  // one.
  ~ScopedForm() { SetGfxFeatureOverride(nullptr); }
};

inline std::unique_ptr<DibSurface> Surface(uint32_t bpp, int32_t w, int32_t h) {
  auto s = std::make_unique<DibSurface>(bpp);
  EXPECT_TRUE(s->Create(w, h));
  return s;
}

inline std::unique_ptr<DibSurface> Filled(int32_t w, int32_t h, Color32 c) {
  auto s = Surface(32, w, h);
  s->FillRect(nullptr, c);
  return s;
}

inline uint32_t& Px(DibSurface& s, int x, int y) {
  return *s.Pixel32(x, y);
}
inline uint8_t& Px8(DibSurface& s, int x, int y) {
  return *s.Pixel8(x, y);
}

inline int Blue(uint32_t c) {
  return c & 0xFF;
}
inline int Green(uint32_t c) {
  return (c >> 8) & 0xFF;
}
inline int Red(uint32_t c) {
  return (c >> 16) & 0xFF;
}
inline int Alpha(uint32_t c) {
  return c >> 24;
}

// An alpha of 0 leaves kBlitAlphaValid unset, which means "no opacity given". A test that wants
// opacity 0 must set the flag itself.
inline BlitParams Params(uint32_t flags, uint32_t alpha = 0) {
  BlitParams p;
  p.flags = flags | (alpha ? uint32_t{kBlitAlphaValid} : 0u);
  p.alpha = alpha;
  return p;
}

}  // namespace gfx_test
