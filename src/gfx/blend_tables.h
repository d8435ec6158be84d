#pragma once
// The lookup tables of the 32 bpp pixel operations and the colour conversions between RGB and hue,
// lightness and saturation. Every table is a compile-time constant, so it exists before any code that
// runs during static initialisation could read it.

#include <array>
#include <cstddef>
#include <cstdint>

#include "gfx/bitmap_types.h"

namespace blend_tables_detail {

constexpr int kClampLow = -768;
constexpr int kClampHigh = 1023;

using Factors = std::array<std::array<uint16_t, 4>, 256>;
using Table256 = std::array<std::array<uint8_t, 256>, 256>;

constexpr std::array<uint32_t, 256> MakeByteSpread() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) t[i] = i * 0x01010101u;
  return t;
}

constexpr std::array<uint8_t, kClampHigh - kClampLow + 1> MakeClamp() {
  std::array<uint8_t, kClampHigh - kClampLow + 1> t{};
  for (int i = kClampLow; i <= kClampHigh; ++i)
    t[i - kClampLow] = static_cast<uint8_t>(i < 0 ? 0 : i > 255 ? 255 : i);
  return t;
}

constexpr Factors MakeAlphaFactor(int firstNonZero) {
  Factors t{};
  for (int a = firstNonZero; a < 256; ++a) {
    const auto m = static_cast<uint16_t>(a + 1);
    t[a] = {m, m, m, 0};
  }
  return t;
}

constexpr Table256 MakeMul() {
  Table256 t{};
  for (int b = 0; b < 256; ++b)
    for (int a = 0; a < 256; ++a) t[b][a] = static_cast<uint8_t>((a * b + 127) / 255);
  return t;
}

constexpr Table256 MakeUnion() {
  Table256 t{};
  for (int b = 0; b < 256; ++b)
    for (int a = 0; a < 256; ++a) {
      const int v = b + a * (255 - b) / 255;
      t[b][a] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
  return t;
}

// The share of a new layer of opacity a in its union with one of opacity b. The operations and their
// order are fixed, so the truncation of each entry is the same on every machine.
constexpr uint8_t WeightEntry(int b, int a) {
  if (b == 0) return 255;
  constexpr double k = 1.0 / 255.0;
  const double A = a * k;
  const double B = b * k;
  const double q = A / B;
  const double t = (1.0 - A) + q;
  const double r = q / t;
  const double scaled = r * 255.0;
  const int entry = static_cast<int>(scaled);
  return static_cast<uint8_t>(entry > 255 ? 255 : entry);
}

// Padded by one row so that a 32-bit gather of the last entry stays inside the object.
struct WeightTable {
  Table256 rows;
  std::array<uint8_t, 4> pad;
};

constexpr WeightTable MakeWeight() {
  WeightTable t{};
  for (int b = 0; b < 256; ++b)
    for (int a = 0; a < 256; ++a) t.rows[b][a] = WeightEntry(b, a);
  return t;
}

}  // namespace blend_tables_detail

// The tables live in one object file, constant-initialised there: no code runs to build them, so
// nothing depends on the order of static initialisers.
extern const std::array<uint32_t, 256> g_byteSpread;
extern const blend_tables_detail::Factors g_alphaFactor;
extern const blend_tables_detail::Factors g_alphaFactorCut;
extern const blend_tables_detail::Table256 g_mulTable;
extern const blend_tables_detail::Table256 g_unionTable;

namespace blend_tables_detail {
extern const std::array<uint8_t, kClampHigh - kClampLow + 1> g_clampStorage;
extern const WeightTable g_weightStorage;
}  // namespace blend_tables_detail

// Indexed -768 to 1023: every sum and difference the blend modes produce.
struct ClampTable {
  uint8_t operator[](int i) const {
    return blend_tables_detail::g_clampStorage[i - blend_tables_detail::kClampLow];
  }
};
inline constexpr ClampTable g_clamp{};

// g_weightTable[b][a]: row b the old layer's opacity, column a the new layer's.
struct WeightTableView {
  const std::array<uint8_t, 256>& operator[](std::size_t b) const {
    return blend_tables_detail::g_weightStorage.rows[b];
  }
};
inline constexpr WeightTableView g_weightTable{};

// The weight m of an opacity a: a + 1 for a >= 1, 0 for 0 (so that 255 multiplies by 256).
inline uint32_t Weight(uint32_t opacity) {
  return g_alphaFactor[opacity][0];
}

// hue << 16 | lightness << 8 | saturation, and back (alpha 0).
uint32_t RgbToHls(Color32 c);
Color32 HlsToRgb(uint32_t hls);
