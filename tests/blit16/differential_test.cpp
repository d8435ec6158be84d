// The contract between the two forms: for any images, keying, level and layout, the SIMD member leaves
// the destination exactly as its integer twin does (the rule XOR the same in all four lanes).

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "blit16/image.h"
#include "blit16/operations.h"
#include "blit16/tables.h"

namespace {

using blit16::BltParam;
using blit16::g_opTables;
using blit16::testing::Image;

constexpr const char* kSlotNames[] = {
    "copy",           "bright",         "blend",          "add", "sub",           "rule",         "rulecut",
    "bright_addmark", "bright_submark", "copy_blendmark", "xor", "blend_dstmark", "blend_dstkey", "and"};
constexpr const char* kPolicyNames[] = {"msrc", "mclr", "mset", "minv"};

// Levels across each range, its edges, and levels past it (which both forms clamp).
std::vector<int> LevelsFor(int slot) {
  if (slot == 0 || slot == 10 || slot == 13) return {0, 200};  // no level
  if (slot == 1 || slot == 5) return {0, 1, 15, 16, 31, 32, 33, 40, 47, 48, 63, 64, 65, 255};
  return {0, 1, 7, 15, 16, 17, 31, 32, 33, 64, 255};
}

class Differential : public ::testing::TestWithParam<int> {};

// Sources hit the key colour a quarter of the time and destinations the destination key, each with a
// random mark, so every keying and mark rule gets pixels on both sides.
void Fill(Image& image, std::mt19937& rng, uint16_t key) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.At(x, y) = rng() % 4 == 0 ? static_cast<uint16_t>((key & 0x7FFF) | (rng() & 0x8000))
                                      : static_cast<uint16_t>(rng());
}

// Blanks the drawn area so what remains is the padding and the guards.
std::vector<uint16_t> Outside(Image image, int width, int height) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.At(x, y) = 0;
  return image.storage();
}

TEST_P(Differential, SimdMatchesInteger) {
  blit16::BuildBlendTables();
  const int slot = GetParam();
  std::mt19937 rng(0xB1716 + slot);
  const uint32_t keyings[] = {0, 0x10000, 0x20000, 0x40000, 0x50000};
  int failures = 0;
  for (int policy = 0; policy < 4; ++policy) {
    for (uint32_t keying : keyings) {
      for (int width = 1; width <= 17; ++width) {
        for (int height : {1, 3}) {
          for (bool bottomUp : {false, true}) {
            for (int level : LevelsFor(slot)) {
              BltParam p;
              p.flags = keying | (rng() & 0xFF00FFFF);  // bits outside 16-23 must not matter
              p.level = static_cast<uint8_t>(level);
              p.sourceKey = static_cast<uint16_t>(rng());
              p.destKey = static_cast<uint16_t>(rng());
              p.andMask = static_cast<uint16_t>(rng());
              const uint16_t ruleXor = static_cast<uint16_t>(rng());
              for (uint16_t& lane : p.ruleXor) lane = ruleXor;

              Image src(width, height, static_cast<int>(rng() % 4), bottomUp);
              Image dst(width, height, static_cast<int>(rng() % 4), bottomUp);
              Image rule(width, height, static_cast<int>(rng() % 4), !bottomUp);
              Fill(src, rng, p.sourceKey);
              Fill(dst, rng, p.destKey);
              Fill(rule, rng, 0);

              Image byInteger = dst, bySimd = dst;
              g_opTables[policy][slot](byInteger.Row0(), src.Row0(), rule.Row0(), width, &p,
                                       byInteger.Pitch(), src.Pitch(), rule.Pitch(), height);
              g_opTables[4 + policy][slot](bySimd.Row0(), src.Row0(), rule.Row0(), width, &p, bySimd.Pitch(),
                                           src.Pitch(), rule.Pitch(), height);
              const bool same = byInteger.storage() == bySimd.storage();
              const bool inside = Outside(byInteger, width, height) == Outside(dst, width, height);
              if (!same || !inside) {
                ADD_FAILURE() << kSlotNames[slot] << "_" << kPolicyNames[policy] << " flags 0x" << std::hex
                              << p.flags << std::dec << " level " << level << " " << width << "x" << height
                              << (bottomUp ? " bottom-up" : " top-down") << (same ? "" : ": the forms differ")
                              << (inside ? "" : ": wrote outside");
                if (++failures == 10) return;
              }
            }
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Blit16, Differential, ::testing::Range(0, blit16::kOperationCount),
                         [](const ::testing::TestParamInfo<int>& info) { return kSlotNames[info.param]; });

}  // namespace
