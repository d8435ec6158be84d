#pragma once
// The vector rows of the hot operations, written once over a small set of lane operations. The SSE2
// and AVX2 files each supply the operations (type V) and instantiate the rows. All arithmetic is in
// unsigned 16-bit lanes whose intermediate values stay below 65536, so every lane gives exactly what
// the scalar packed-integer form gives. Row ends shorter than a vector run the scalar reference.
//
// V provides: reg, kPixels, Load, Store, Set32, Set64, Zero, Lo8 and Hi8 (bytes to 16-bit lanes), Pack
// (16-bit lanes to bytes, saturating), Add16, Sub16, Mul16 (low half), MulHi16, Shr8, Shr7, Min16,
// AddSat8, SubSat8, Max8, Min8, And, Or, AndNot; SpreadAlpha (each pixel's alpha over its four bytes);
// ExpandMask (kPixels mask bytes, each over its pixel's four bytes); ExpandWeights (kPixels 16-bit
// weights, each over its pixel's four lanes); MaskDwords (kPixels mask bytes, one per 32-bit lane);
// AlphaDwords and ToAlpha (a pixel's alpha to the low byte of its 32-bit lane and back); AllZero and
// AnyZeroAlpha; Weights (the weights of g_weightTable[da][o], da and o given one per 32-bit lane, in
// all four 16-bit lanes of each pixel).

#include <cstdint>

#include "gfx/pixel_reference.h"

namespace pixel_simd {

template <class V>
struct Rows {
  using R = typename V::reg;

  // Lanes blue, green, red carry m; alpha carries 0, which is what keeps the destination's alpha.
  static R ColorLanes(uint64_t m) { return V::Set64(m | m << 16 | m << 32); }
  static R NoAlpha() { return V::Set64(0x0000FFFFFFFFFFFFull); }

  // (d x (256 - m) + t x m + bias) >> 8 per lane; every term and the sum stay below 65536.
  static R Mix(R d, R t, R m, R bias) {
    const R inv = V::Sub16(V::Set64(0x0100010001000100ull), m);
    return V::Shr8(V::Add16(V::Add16(V::Mul16(d, inv), V::Mul16(t, m)), bias));
  }

  // floor(x / 255) for 16-bit x.
  static R Div255(R x) { return V::Shr7(V::MulHi16(x, V::Set64(0x8081808180818081ull))); }

  // q + (q >= 128) with q = x y / 256: the packed form's product of two fractions.
  static R Product(R x, R y) {
    const R q = V::Shr8(V::Mul16(x, y));
    return V::Add16(q, V::Shr7(q));
  }

  // The opacity g_mulTable[a][x] turned into its weight, per 16-bit lane.
  static R WeightOf(R aLanes, R x) {
    const R o = Div255(V::Add16(V::Mul16(aLanes, x), V::Set64(0x007F007F007F007Full)));
    return V::Add16(o, V::Min16(o, V::Set64(0x0001000100010001ull)));
  }

  template <int Mode>
  static R Half(R d, R s, R m, R s8, R d8, bool hi) {
    const R zero = V::Zero();
    if constexpr (Mode == 0) return Mix(d, s, m, zero);
    if constexpr (Mode == 3) return Mix(d, Product(s, d), m, zero);
    if constexpr (Mode == 4) {
      const R k255 = V::Set64(0x00FF00FF00FF00FFull);
      return Mix(d, V::Sub16(k255, Product(V::Sub16(k255, s), V::Sub16(k255, d))), m, zero);
    }
    if constexpr (Mode == 5 || Mode == 6) {
      const R t8 = Mode == 5 ? V::Max8(s8, d8) : V::Min8(s8, d8);
      return Mix(d, hi ? V::Hi8(t8) : V::Lo8(t8), m, zero);
    }
    return zero;
  }

  // One vector of pixels blended in a mode; mLo and mHi are the weights of the low and high halves.
  template <int Mode>
  static R Blend(R d8, R s8, R mLo, R mHi) {
    if constexpr (Mode == 1 || Mode == 2) {
      const R t = V::Pack(V::Shr8(V::Mul16(V::Lo8(s8), mLo)), V::Shr8(V::Mul16(V::Hi8(s8), mHi)));
      return Mode == 1 ? V::AddSat8(d8, t) : V::SubSat8(d8, t);
    } else {
      const R lo = Half<Mode>(V::Lo8(d8), V::Lo8(s8), mLo, s8, d8, false);
      const R hi = Half<Mode>(V::Hi8(d8), V::Hi8(s8), mHi, s8, d8, true);
      return V::Pack(lo, hi);
    }
  }

  // At full weight (m = 256) the first three modes need no multiply: s x 256 / 256 is s itself.
  template <int Mode>
  static R Full(R d8, R s8) {
    const R alpha = V::Set32(0xFF000000u);
    if constexpr (Mode == 0) return V::Or(V::AndNot(alpha, s8), V::And(alpha, d8));
    if constexpr (Mode == 1) return V::AddSat8(d8, V::AndNot(alpha, s8));
    return V::SubSat8(d8, V::AndNot(alpha, s8));
  }

  template <int Mode>
  static void BlendImage(uint32_t* d, const uint32_t* s, int n, int m) {
    int i = 0;
    if (Mode <= 2 && m == 256) {
      for (; i + V::kPixels <= n; i += V::kPixels)
        V::Store(d + i, Full<Mode>(V::Load(d + i), V::Load(s + i)));
    } else {
      const R mv = ColorLanes(static_cast<uint64_t>(m));
      for (; i + V::kPixels <= n; i += V::kPixels)
        V::Store(d + i, Blend<Mode>(V::Load(d + i), V::Load(s + i), mv, mv));
    }
    pixel_ref::BlendImageRow(Mode, true, d + i, s + i, n - i, m);
  }

  template <int Mode>
  static void BlendColor(uint32_t* d, int n, uint32_t color, int m) {
    const R s8 = V::Set32(color);
    int i = 0;
    if (Mode <= 2 && m == 256) {
      for (; i + V::kPixels <= n; i += V::kPixels) V::Store(d + i, Full<Mode>(V::Load(d + i), s8));
    } else {
      const R mv = ColorLanes(static_cast<uint64_t>(m));
      for (; i + V::kPixels <= n; i += V::kPixels) V::Store(d + i, Blend<Mode>(V::Load(d + i), s8, mv, mv));
    }
    pixel_ref::BlendColorRow(Mode, true, d + i, n - i, color, m);
  }

  static void BlendWeights(uint32_t* d, const uint32_t* s, const uint16_t* m, int n) {
    int i = 0;
    for (; i + V::kPixels <= n; i += V::kPixels) {
      R mLo, mHi;
      V::ExpandWeights(m + i, &mLo, &mHi);
      const R d8 = V::Load(d + i), s8 = V::Load(s + i);
      V::Store(d + i, V::Pack(Mix(V::Lo8(d8), V::Lo8(s8), V::And(mLo, NoAlpha()), V::Zero()),
                              Mix(V::Hi8(d8), V::Hi8(s8), V::And(mHi, NoAlpha()), V::Zero())));
    }
    pixel_ref::BlendWeightsRow(d + i, s + i, m + i, n - i);
  }

  // Per-pixel weights from each pixel's alpha (or mask) byte spread over its four bytes.
  static void PixelWeights(R spread8, R aLanes, R* mLo, R* mHi) {
    *mLo = V::And(WeightOf(aLanes, V::Lo8(spread8)), NoAlpha());
    *mHi = V::And(WeightOf(aLanes, V::Hi8(spread8)), NoAlpha());
  }

  template <int Mode>
  static void BlendImageAlpha(uint32_t* d, const uint32_t* s, int n, const uint8_t* mulRow) {
    // The row of g_mulTable is that of the constant opacity a: entry 255 is a itself.
    const R aLanes = V::Set64(0x0001000100010001ull * mulRow[255]);
    // Mode 0 takes its pixels two at a time, so a vector never splits a pair; an odd last pixel is
    // left to the reference, which treats it as the row's end.
    int i = 0;
    for (; i + V::kPixels <= n; i += V::kPixels) {
      const R d8 = V::Load(d + i), s8 = V::Load(s + i);
      R mLo, mHi;
      PixelWeights(V::SpreadAlpha(s8), aLanes, &mLo, &mHi);
      if constexpr (Mode == 0) {
        const R lo = Mix(V::Lo8(d8), V::Lo8(s8), mLo, V::Lo8(d8));
        const R hi = Mix(V::Hi8(d8), V::Hi8(s8), mHi, V::Hi8(d8));
        V::Store(d + i, V::Pack(lo, hi));
      } else {
        V::Store(d + i, Blend<Mode>(d8, s8, mLo, mHi));
      }
    }
    pixel_ref::BlendImageAlphaRow(Mode, true, d + i, s + i, n - i, mulRow);
  }

  template <int Mode>
  static void BlendColorMask(uint32_t* d, const uint8_t* mask, int n, uint32_t color, const uint8_t* mulRow) {
    const R aLanes = V::Set64(0x0001000100010001ull * mulRow[255]);
    const R s8 = V::Set32(color);
    int i = 0;
    for (; i + V::kPixels <= n; i += V::kPixels) {
      R mLo, mHi;
      PixelWeights(V::ExpandMask(mask + i), aLanes, &mLo, &mHi);
      V::Store(d + i, Blend<Mode>(V::Load(d + i), s8, mLo, mHi));
    }
    pixel_ref::BlendColorMaskRow(Mode, true, d + i, mask + i, n - i, color, mulRow);
  }

  enum class MaskRun { kMixed, kEmpty, kFull };
  static MaskRun Run(const uint8_t* mask) {
    uint64_t word = 0;
    __builtin_memcpy(&word, mask, V::kPixels);
    constexpr uint64_t kAll = V::kPixels == 8 ? ~0ull : 0xFFFFFFFFull;
    return word == 0 ? MaskRun::kEmpty : word == kAll ? MaskRun::kFull : MaskRun::kMixed;
  }

  static void ColorMaskToDestAlpha(uint32_t* d, const uint8_t* mask, int n, uint32_t color,
                                   const uint8_t* mulRow) {
    const R aLanes = V::Set64(0x0001000100010001ull * mulRow[255]);
    const R s8 = V::Set32(color);
    const R alphaByte = V::Set32(0xFF000000u);
    const R k127 = V::Set64(0x007F007F007F007Full), k255 = V::Set64(0x00FF00FF00FF00FFull);
    int i = 0;
    const R opaque = V::Set32(color | 0xFF000000u);
    const bool fullOpacity = mulRow[255] == 255;
    for (; i + V::kPixels <= n; i += V::kPixels) {
      // Glyph masks are mostly empty or full. Full coverage at full opacity gives the colour, opaque
      // (weight 255, union 255); coverage 0 leaves a pixel that has any alpha as it is.
      const MaskRun run = Run(mask + i);
      if (run == MaskRun::kFull && fullOpacity) {
        V::Store(d + i, opaque);
        continue;
      }
      const R d8 = V::Load(d + i);
      if (run == MaskRun::kEmpty && !V::AnyZeroAlpha(d8)) continue;
      // One value per pixel in the low half of its 32-bit lane; the high halves stay 0 throughout.
      const R o32 = Div255(V::Add16(V::Mul16(aLanes, V::MaskDwords(mask + i)), k127));  // g_mulTable[a][mask]
      const R da32 = V::AlphaDwords(d8);
      // A transparent layer takes the colour exactly (weight 255) with alpha o: text on a new canvas.
      if (V::AllZero(da32)) {
        V::Store(d + i, V::Or(V::AndNot(alphaByte, s8), V::ToAlpha(o32)));
        continue;
      }
      // The new alpha: da + floor(o x (255 - da) / 255), which never exceeds 255.
      const R u32 = V::Add16(da32, Div255(V::Mul16(o32, V::Sub16(k255, da32))));
      R mLo, mHi;
      V::Weights(da32, o32, &mLo, &mHi);
      const R mixed = V::Pack(Mix(V::Lo8(d8), V::Lo8(s8), V::And(mLo, NoAlpha()), V::Zero()),
                              Mix(V::Hi8(d8), V::Hi8(s8), V::And(mHi, NoAlpha()), V::Zero()));
      V::Store(d + i, V::Or(V::AndNot(alphaByte, mixed), V::ToAlpha(u32)));
    }
    pixel_ref::ColorMaskToDestAlphaRow(d + i, mask + i, n - i, color, mulRow);
  }

#define VELDRAN_BY_MODE(fn, ...) \
  switch (mode) {                \
    case 0:                      \
      return fn<0>(__VA_ARGS__); \
    case 1:                      \
      return fn<1>(__VA_ARGS__); \
    case 2:                      \
      return fn<2>(__VA_ARGS__); \
    case 3:                      \
      return fn<3>(__VA_ARGS__); \
    case 4:                      \
      return fn<4>(__VA_ARGS__); \
    case 5:                      \
      return fn<5>(__VA_ARGS__); \
    default:                     \
      return fn<6>(__VA_ARGS__); \
  }

  static void ImageRow(int mode, uint32_t* d, const uint32_t* s, int n, int m) {
    VELDRAN_BY_MODE(BlendImage, d, s, n, m)
  }
  static void ImageAlphaRow(int mode, uint32_t* d, const uint32_t* s, int n, const uint8_t* mulRow) {
    VELDRAN_BY_MODE(BlendImageAlpha, d, s, n, mulRow)
  }
  static void ColorRow(int mode, uint32_t* d, int n, uint32_t color, int m) {
    VELDRAN_BY_MODE(BlendColor, d, n, color, m)
  }
  static void ColorMaskRow(int mode, uint32_t* d, const uint8_t* mask, int n, uint32_t color,
                           const uint8_t* mulRow) {
    VELDRAN_BY_MODE(BlendColorMask, d, mask, n, color, mulRow)
  }
#undef VELDRAN_BY_MODE

  static SimdKernels Kernels() {
    return SimdKernels{ImageRow, ImageAlphaRow, ColorRow, ColorMaskRow, ColorMaskToDestAlpha, BlendWeights};
  }
};

}  // namespace pixel_simd
