#pragma once
// The scalar reference arithmetic of the 32 bpp pixel operations, in both forms: the plain form and
// the packed-integer form (selected by GfxEnvironment::hasMmx). The vector paths must give exactly
// the bits of the packed-integer form; the differential test holds them to that.

#include <algorithm>
#include <cstdint>

#include "gfx/blend_tables.h"

namespace pixel_ref {

// d + floor((t - d) x m / 256): the arithmetic shift of the signed product rounds toward minus infinity.
inline int Lerp(int d, int t, int m) {
  return d + (((t - d) * m) >> 8);
}

// The product of two fractions of 255: rounded to nearest in the plain form, approximated as
// q + (q >= 128) with q = x y / 256 in the packed form.
inline int Product(int x, int y, bool mmx) {
  if (!mmx) return g_mulTable[x][y];
  const int q = (x * y) >> 8;
  return q + (q >= 128 ? 1 : 0);
}

inline int BlendChannel(int mode, int s, int d, int m, bool mmx) {
  switch (mode) {
    case 0:
      return Lerp(d, s, m);
    case 1:
      return g_clamp[d + ((s * m) >> 8)];
    case 2:
      return g_clamp[d - ((s * m) >> 8)];
    case 3:
      return Lerp(d, Product(s, d, mmx), m);
    case 4:
      return Lerp(d, 255 - Product(255 - s, 255 - d, mmx), m);
    case 5:
      return Lerp(d, std::max(s, d), m);
    default:
      return Lerp(d, std::min(s, d), m);
  }
}

inline int Channel(uint32_t p, int shift) {
  return static_cast<int>((p >> shift) & 0xFF);
}

// Blue, green and red blended; the destination keeps its alpha.
inline uint32_t BlendPixel(int mode, uint32_t s, uint32_t d, int m, bool mmx) {
  uint32_t out = d & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8)
    out |= static_cast<uint32_t>(BlendChannel(mode, Channel(s, shift), Channel(d, shift), m, mmx)) << shift;
  return out;
}

// The packed form of the per-pixel alpha blend in mode 0 adds the destination before dividing in the
// pixels it takes two at a time; a row's odd last pixel is a plain lerp.
inline uint32_t BlendPairPixel(uint32_t s, uint32_t d, int m) {
  uint32_t out = d & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const int dc = Channel(d, shift), sc = Channel(s, shift);
    out |= static_cast<uint32_t>(dc + (((sc - dc) * m + dc) >> 8)) << shift;
  }
  return out;
}

// --- Same-size rows of the hot operations ---------------------------------------------------------

inline void BlendImageRow(int mode, bool mmx, uint32_t* d, const uint32_t* s, int n, int m) {
  for (int i = 0; i < n; ++i) d[i] = BlendPixel(mode, s[i], d[i], m, mmx);
}

inline void BlendImageAlphaRow(int mode, bool mmx, uint32_t* d, const uint32_t* s, int n,
                               const uint8_t* mulRow) {
  if (mmx && mode == 0) {
    const int paired = n & ~1;
    for (int i = 0; i < paired; ++i)
      d[i] = BlendPairPixel(s[i], d[i], static_cast<int>(Weight(mulRow[s[i] >> 24])));
    if (const int i = paired; i < n)
      d[i] = BlendPixel(0, s[i], d[i], static_cast<int>(Weight(mulRow[s[i] >> 24])), mmx);
    return;
  }
  for (int i = 0; i < n; ++i)
    d[i] = BlendPixel(mode, s[i], d[i], static_cast<int>(Weight(mulRow[s[i] >> 24])), mmx);
}

inline void BlendColorRow(int mode, bool mmx, uint32_t* d, int n, uint32_t color, int m) {
  for (int i = 0; i < n; ++i) d[i] = BlendPixel(mode, color, d[i], m, mmx);
}

inline void BlendColorMaskRow(int mode, bool mmx, uint32_t* d, const uint8_t* mask, int n, uint32_t color,
                              const uint8_t* mulRow) {
  for (int i = 0; i < n; ++i)
    d[i] = BlendPixel(mode, color, d[i], static_cast<int>(Weight(mulRow[mask[i]])), mmx);
}

// Mode 0 with a weight per pixel (the rule transition's opacities turned into weights).
inline void BlendWeightsRow(uint32_t* d, const uint32_t* s, const uint16_t* m, int n) {
  for (int i = 0; i < n; ++i) d[i] = BlendPixel(0, s[i], d[i], m[i], false);
}

// A new layer of colour s and opacity o over a destination whose alpha is its coverage.
inline uint32_t DestAlphaPixel(uint32_t s, uint32_t d, uint32_t o) {
  const uint32_t da = d >> 24;
  const int m = static_cast<int>(Weight(g_weightTable[da][o]));
  return (BlendPixel(0, s, d, m, false) & 0x00FFFFFFu) | static_cast<uint32_t>(g_unionTable[da][o]) << 24;
}

inline void ColorMaskToDestAlphaRow(uint32_t* d, const uint8_t* mask, int n, uint32_t color,
                                    const uint8_t* mulRow) {
  for (int i = 0; i < n; ++i) d[i] = DestAlphaPixel(color, d[i], mulRow[mask[i]]);
}

}  // namespace pixel_ref

// The vector replacements of the rows above, for one instruction-set level. Each entry covers any
// row length, ends included.
struct SimdKernels {
  void (*blendImageRow)(int mode, uint32_t* d, const uint32_t* s, int n, int m);
  void (*blendImageAlphaRow)(int mode, uint32_t* d, const uint32_t* s, int n, const uint8_t* mulRow);
  void (*blendColorRow)(int mode, uint32_t* d, int n, uint32_t color, int m);
  void (*blendColorMaskRow)(int mode, uint32_t* d, const uint8_t* mask, int n, uint32_t color,
                            const uint8_t* mulRow);
  void (*colorMaskToDestAlphaRow)(uint32_t* d, const uint8_t* mask, int n, uint32_t color,
                                  const uint8_t* mulRow);
  // Mode 0 gives the same bits in both forms, so this row serves either.
  void (*blendWeightsRow)(uint32_t* d, const uint32_t* s, const uint16_t* m, int n);
};

// Null when the level has no kernels in this build.
const SimdKernels* GetSimdKernels(uint32_t level);
const SimdKernels* GetSse2Kernels();
const SimdKernels* GetAvx2Kernels();
