/*
 * These tests demand that the vector row kernels give exactly the bits of the scalar code, with no
 * rounding tolerance. One test runs whole blits through a surface, first in a pinned scalar form
 * and then at each detected vector level, and compares the complete destinations. The others call
 * the kernels directly on rows and compare with pixel_ref. Inputs come from generators with fixed
 * seeds, so a failing case comes up again on the next run with the same library.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gfx/pixel_reference.h"
#include "gfx_test_support.h"

using namespace gfx_test;

namespace {

// Levels accumulate: a machine with AVX2 returns both SSE2 and AVX2, so the narrower kernels are
// tested there too. Without vector support the list is empty and a loop over it checks nothing, so
// a caller that needs coverage has to assert that it is not empty.
std::vector<SimdLevel> VectorLevels() {
  std::vector<SimdLevel> levels;
  const SimdLevel top = DetectSimdLevel();
  if (top >= SimdLevel::kSse2) levels.push_back(SimdLevel::kSse2);
  if (top >= SimdLevel::kAvx2) levels.push_back(SimdLevel::kAvx2);
  return levels;
}

TEST(SimdDifferential, KernelsExistForEveryDetectedLevel) {
#if defined(__x86_64__)
  EXPECT_NE(GetSimdKernels(static_cast<uint32_t>(SimdLevel::kSse2)), nullptr);
  // The AVX2 table is demanded only when detection reports that level.
  if (DetectSimdLevel() == SimdLevel::kAvx2) {
    EXPECT_NE(GetAvx2Kernels(), nullptr);
  }
#endif
  EXPECT_EQ(GetSimdKernels(static_cast<uint32_t>(SimdLevel::kNone)), nullptr);
}

// Owns the three inputs of a round. The destination is 3 columns wider and 2 rows taller than the
// source and mask, so a blit moved by up to (3, 2) is never clipped and usually leaves border
// pixels to check.
struct Scene {
  std::unique_ptr<DibSurface> dst, src, mask;
};

// Glyph-like masks: runs of empty and full coverage with a few edge values.
void GlyphMask(std::mt19937& rng, DibSurface& mask) {
  for (int y = 0; y < mask.Height(); ++y) {
    uint8_t value = 0;
    for (int x = 0; x < mask.Width(); ++x) {
      // One draw in 16 flips the run between empty and full, and another one in 16 puts a single
      // random value here without ending the run. Each row starts again with empty coverage.
      const uint32_t r = rng() % 16;
      if (r == 0) value = value ? 0 : 255;
      Px8(mask, x, y) = r == 1 ? static_cast<uint8_t>(rng()) : value;
    }
  }
}

Scene RandomScene(std::mt19937& rng, int w, int h) {
  Scene s{Surface(32, w + 3, h + 2), Surface(32, w, h), Surface(8, w, h)};
  std::uniform_int_distribution<uint32_t> any;
  // Pixels biased toward the edge values where the forms' arithmetic differs most.
  const auto pick = [&] {
    const uint32_t v = any(rng);
    const uint32_t special[] = {0x00000000u, 0xFFFFFFFFu, 0x80808080u, 0xFF000000u, 0x7F7F7F7Fu};
    // One value in eight is replaced. Multiples of 8 spread evenly over the remainders of 5, so
    // each special value is equally likely.
    return (v & 7) == 0 ? special[v % 5] : v;
  };
  for (int y = 0; y < h + 2; ++y)
    for (int x = 0; x < w + 3; ++x) Px(*s.dst, x, y) = pick();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Px(*s.src, x, y) = pick();
      // The low byte keeps the bias: the special values yield coverages 0x00, 0xFF, 0x80, 0x00 and
      // 0x7F.
      Px8(*s.mask, x, y) = static_cast<uint8_t>(pick());
    }
  return s;
}

// Runs one blit on a copy of the scene's destination in a pinned form and returns its pixels.
std::vector<uint32_t> RunBlit(const Scene& scene, bool mmx, SimdLevel level, const BlitParams& p,
                              bool maskSource, int dx, int dy) {
  // The form has to be pinned before Blt runs, because the blit picks its row code from it.
  ScopedForm form(mmx, level);
  // The blit changes its destination, and the same scene is used again for other forms and levels,
  // so the work happens on a copy.
  auto dst = Surface(32, scene.dst->Width(), scene.dst->Height());
  for (int y = 0; y < dst->Height(); ++y)
    for (int x = 0; x < dst->Width(); ++x) Px(*dst, x, y) = Px(*scene.dst, x, y);
  DibSurface* src = maskSource ? scene.mask.get() : scene.src.get();
  // The rectangle has the source's size, so the blit never stretches.
  const Rect d{dx, dy, dx + src->Width(), dy + src->Height()};
  EXPECT_TRUE(dst->Blt(&d, src, nullptr, &p));
  // The whole surface is returned, not just the drawn rectangle, so a kernel that writes past the
  // end of a row shows up as a difference too.
  std::vector<uint32_t> out;
  for (int y = 0; y < dst->Height(); ++y)
    for (int x = 0; x < dst->Width(); ++x) out.push_back(Px(*dst, x, y));
  return out;
}

TEST(SimdDifferential, VectorRowsGiveTheReferenceBits) {
  const std::vector<SimdLevel> levels = VectorLevels();
  ASSERT_FALSE(levels.empty()) << "an x86-64 build always has SSE2";
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> width(1, 37), height(1, 4), opacity(0, 255), mode(0, 6), offset(0, 3);
  struct Op {
    const char* name;
    uint32_t flags;
    bool mask, colour;
  };
  const Op ops[] = {
      {"copy", 0, false, false},
      {"fill", kBlitColorSource, true, true},
      {"slot 4", kBlitNoShortcut, false, false},
      {"slot 5", kBlitPixelAlpha, false, false},
      {"slot 11", kBlitColorSource | kBlitNoShortcut, true, true},
      {"slot 12", kBlitColorSource | kBlitPixelAlpha, true, true},
      {"slot 14", kBlitColorSource | kBlitPixelAlpha | kBlitDestAlpha, true, true},
      {"rule", kBlitRule, false, false},
  };
  int compared = 0;
  for (int round = 0; round < 300; ++round) {
    // The first eight rounds walk the widths 1 to 8. This guarantees each row length up to one
    // 8-pixel AVX2 vector whatever the generator yields; later widths are random up to 37.
    const int w = round < 8 ? 1 + round : width(rng), h = height(rng);
    const Scene scene = RandomScene(rng, w, h);
    if (round % 2) GlyphMask(rng, *scene.mask);
    for (const Op& op : ops) {
      BlitParams p;
      // The low flag bits carry the blend mode, and a random one is added for slots 4, 5, 11 and
      // 12. Slot 14 also has kBlitPixelAlpha, so the kBlitDestAlpha test is what keeps a mode out
      // of it.
      const bool modal = op.flags & (kBlitNoShortcut | kBlitPixelAlpha) && !(op.flags & kBlitDestAlpha);
      p.flags = op.flags | (modal ? static_cast<uint32_t>(mode(rng)) : 0);
      const uint32_t a = static_cast<uint32_t>(opacity(rng));
      // An opacity of 0 leaves the flag off, so now and then an image operation runs with its bare
      // flags. Colour operations skip this.
      if (!op.colour && a != 0) {
        p.flags |= kBlitAlphaValid;
        p.alpha = a;
      }
      p.color = std::uniform_int_distribution<uint32_t>()(rng);
      // The fill needs an opaque colour; with a random alpha byte it would test a blend instead.
      if (std::string(op.name) == "fill") p.color |= 0xFF000000u;
      if (std::string(op.name) == "rule") {
        // For a rule transition, p.color carries the level and not a colour.
        p.color = std::uniform_int_distribution<uint32_t>(1, 511)(rng);
        p.softness = std::uniform_int_distribution<int>(0, 511)(rng);
      }
      // dx runs from 0 to 3 and dy from 0 to 2, matching the spare columns and rows of the scene's
      // destination.
      const int dx = offset(rng), dy = offset(rng) % 3;
      for (bool mmx : {false, true}) {
        // The expected pixels are computed anew for each scalar form, because the plain and packed
        // arithmetic can differ in their bits; a vector level has to match the form it stands in
        // for.
        const std::vector<uint32_t> expect = RunBlit(scene, mmx, SimdLevel::kNone, p, op.mask, dx, dy);
        for (SimdLevel level : levels) {
          ASSERT_EQ(RunBlit(scene, mmx, level, p, op.mask, dx, dy), expect)
              << op.name << " flags 0x" << std::hex << p.flags << std::dec << " alpha " << p.alpha << " " << w
              << "x" << h << " level " << static_cast<int>(level) << (mmx ? " packed" : " plain");
          ++compared;
        }
      }
    }
  }
  // Guards against a pass in which no comparison ran.
  EXPECT_GT(compared, 0);
}

// The kernels straight on rows, every mode, many lengths, against the scalar packed form.
TEST(SimdDifferential, RowKernelsOverAllModesAndLengths) {
  std::mt19937 rng(777);
  std::uniform_int_distribution<uint32_t> any;
  for (SimdLevel level : VectorLevels()) {
    const SimdKernels* k = GetSimdKernels(static_cast<uint32_t>(level));
    ASSERT_NE(k, nullptr);
    // Lengths 1 to 40 reach five full 8-pixel vectors and include each possible remainder for
    // 4-pixel and 8-pixel steps.
    for (int n = 1; n <= 40; ++n)
      for (int mode = 0; mode < 7; ++mode) {
        std::vector<uint32_t> s(n), d(n);
        std::vector<uint8_t> mask(n + 8);
        for (int i = 0; i < n; ++i) {
          s[i] = any(rng);
          d[i] = any(rng);
          mask[i] = static_cast<uint8_t>(any(rng));
          // Every other row: glyph-like runs, an opaque colour and some transparent destination pixels.
          if (mode % 2) {
            // Runs are 8 pixels long: pixels 0 to 7 are empty, 8 to 15 full, and so on, which
            // gives whole vectors of uniform coverage.
            mask[i] = (i / 8) % 2 ? 255 : 0;
            if (any(rng) % 4 == 0 || mode == 5) d[i] &= 0x00FFFFFFu;  // mode 5: a new, transparent canvas
          }
        }
        const uint32_t a = any(rng) & 0xFF, color = mode % 2 ? any(rng) | 0xFF000000u : any(rng);
        // The same opacity is passed in two shapes: as one weight for rows with a constant
        // opacity, and as a table row for those that scale a coverage or alpha per pixel.
        const int m = static_cast<int>(Weight(a));
        const uint8_t* mul = g_mulTable[a].data();
        // Rows are blended in place, so each comparison starts from two fresh copies of d.
        auto r1 = d, v1 = d;
        pixel_ref::BlendImageRow(mode, true, r1.data(), s.data(), n, m);
        k->blendImageRow(mode, v1.data(), s.data(), n, m);
        ASSERT_EQ(v1, r1) << "image mode " << mode << " n " << n;
        auto r2 = d, v2 = d;
        pixel_ref::BlendImageAlphaRow(mode, true, r2.data(), s.data(), n, mul);
        k->blendImageAlphaRow(mode, v2.data(), s.data(), n, mul);
        ASSERT_EQ(v2, r2) << "image alpha mode " << mode << " n " << n;
        auto r3 = d, v3 = d;
        pixel_ref::BlendColorRow(mode, true, r3.data(), n, color, m);
        k->blendColorRow(mode, v3.data(), n, color, m);
        ASSERT_EQ(v3, r3) << "colour mode " << mode << " n " << n;
        auto r4 = d, v4 = d;
        pixel_ref::BlendColorMaskRow(mode, true, r4.data(), mask.data(), n, color, mul);
        k->blendColorMaskRow(mode, v4.data(), mask.data(), n, color, mul);
        ASSERT_EQ(v4, r4) << "colour mask mode " << mode << " n " << n;
        auto r5 = d, v5 = d;
        // This row function and the weights one below take no mode. The mode loop still gives them
        // new data, and its parity decides between random and glyph-like masks.
        pixel_ref::ColorMaskToDestAlphaRow(r5.data(), mask.data(), n, color, mul);
        k->colorMaskToDestAlphaRow(v5.data(), mask.data(), n, color, mul);
        ASSERT_EQ(v5, r5) << "dest alpha n " << n;
        std::vector<uint16_t> w(n);
        for (int i = 0; i < n; ++i) w[i] = static_cast<uint16_t>(Weight(mask[i]));
        auto r6 = d, v6 = d;
        pixel_ref::BlendWeightsRow(r6.data(), s.data(), w.data(), n);
        k->blendWeightsRow(v6.data(), s.data(), w.data(), n);
        ASSERT_EQ(v6, r6) << "weights n " << n;
      }
  }
}

}  // namespace

namespace {

// Slot 14's weights come from the weight table row of each pixel's alpha: every (alpha, coverage)
// pair must give the reference bits, in vectors of one alpha and of mixed alphas (0, 255 and edge
// values among them), at full and partial opacity.
TEST(SimdDifferential, DestAlphaRowCoversEveryAlphaAndCoverage) {
  std::mt19937 rng(4242);
  std::uniform_int_distribution<uint32_t> any;
  for (SimdLevel level : VectorLevels()) {
    const SimdKernels* k = GetSimdKernels(static_cast<uint32_t>(level));
    ASSERT_NE(k, nullptr);
    for (const uint32_t a : {255u, 200u}) {
      const uint8_t* mul = g_mulTable[a].data();
      const uint32_t color = any(rng) | a << 24;
      for (int da = 0; da < 256; ++da) {
        std::vector<uint8_t> mask(256);
        std::vector<uint32_t> d(256);
        // Coverage equals the pixel index, so one row passes through all values from 0 to 255. Its
        // length divides evenly by 4 and by 8; odd lengths are left to the row test above.
        for (int o = 0; o < 256; ++o) {
          mask[o] = static_cast<uint8_t>(o);
          // Even rows hold one alpha; odd rows mix it with 0, 255 and random alphas.
          const uint32_t alpha = da % 2 == 0 || o % 3 == 0 ? static_cast<uint32_t>(da)
                                 : o % 3 == 1              ? (any(rng) % 3 == 0 ? 0u : 255u)
                                                           : any(rng) & 0xFF;
          d[o] = (any(rng) & 0x00FFFFFFu) | alpha << 24;
        }
        auto r = d, v = d;
        pixel_ref::ColorMaskToDestAlphaRow(r.data(), mask.data(), 256, color, mul);
        k->colorMaskToDestAlphaRow(v.data(), mask.data(), 256, color, mul);
        ASSERT_EQ(v, r) << "alpha " << da << " opacity " << a << " level " << static_cast<int>(level);
      }
    }
  }
}

}  // namespace
