/*
 * Checks the blending lookup tables, the packed hue, lightness and saturation conversion, and the
 * detection of processor features against known values. The feature test swaps in a scripted CPUID
 * source and later a feature override. Both stay in force until they are reset with null, so the
 * test removes each one and releases the environment before it ends.
 */
#include <gtest/gtest.h>

#include "gfx_test_support.h"

namespace {

TEST(BlendTables, Anchors) {
  EXPECT_EQ(g_alphaFactor[0], (std::array<uint16_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(g_alphaFactor[255], (std::array<uint16_t, 4>{256, 256, 256, 0}));
  EXPECT_EQ(g_alphaFactorCut[1][0], 0);
  EXPECT_EQ(g_alphaFactorCut[2][0], 0);
  EXPECT_EQ(g_alphaFactorCut[3], (std::array<uint16_t, 4>{4, 4, 4, 0}));
  EXPECT_EQ(g_byteSpread[0xA5], 0xA5A5A5A5u);
  // The subscript is the unclamped value itself, so negative ones must stay valid down to at least
  // -768.
  EXPECT_EQ(g_clamp[-768], 0);
  EXPECT_EQ(g_clamp[-1], 0);
  EXPECT_EQ(g_clamp[200], 200);
  EXPECT_EQ(g_clamp[1023], 255);
  for (int a = 0; a < 256; ++a) {
    EXPECT_EQ(g_mulTable[255][a], a);
    EXPECT_EQ(g_mulTable[a][0], 0);
    EXPECT_EQ(g_unionTable[0][a], a);
    EXPECT_EQ(g_unionTable[a][255], 255);
    EXPECT_EQ(g_weightTable[0][a], 255);
    // Row 0 is 255 throughout, [0][0] included, so the zero column only holds from row 1.
    if (a >= 1) {
      EXPECT_EQ(g_weightTable[a][0], 0);
    }
  }
  EXPECT_EQ(g_mulTable[128][128], 64);
  EXPECT_EQ(g_weightTable[255][255], 255);
  EXPECT_EQ(g_weightTable[255][100], 100);
  EXPECT_EQ(g_weightTable[255][33], 32) << "the evaluation order, not the exact fraction, decides";
}

// The weight table is evaluated in double in a fixed order; the compile-time table must match the
// same evaluation done at run time, bit for bit.
TEST(BlendTables, WeightTableMatchesRunTimeEvaluation) {
  // Volatile makes the steps run at run time and stores each intermediate as a double, so the
  // compiler can neither fold the expression nor fuse operations and round differently.
  volatile double one = 1.0, scale = 255.0;
  const double k = one / scale;
  for (int b = 1; b < 256; ++b)
    for (int a = 0; a < 256; ++a) {
      // For b = 128 and a = 64, q is 0.5, t about 1.249 and r about 0.4003, which times 255
      // truncates to 102. Row 0 is left out because B would be zero.
      volatile double A = a * k, B = b * k;
      volatile double q = A / B;
      volatile double t = (one - A) + q;
      volatile double r = q / t;
      const int entry = static_cast<int>(r * scale);
      ASSERT_EQ(g_weightTable[b][a], entry > 255 ? 255 : entry) << b << "," << a;
    }
}

TEST(Hls, Anchors) {
  const uint32_t red = RgbToHls(0xFF0000);
  EXPECT_EQ(red >> 16, 0u);
  EXPECT_EQ((red >> 8) & 0xFF, 127u);
  EXPECT_EQ(red & 0xFF, 255u);
  // Lightness was truncated from 127.5 to 127, so the way back reaches only 2 * 127 = 254 (0xFE)
  // in the top channel.
  EXPECT_EQ(HlsToRgb(red), 0xFE0000u);
  EXPECT_EQ(RgbToHls(0x808080), 128u << 8) << "grey has no hue or saturation";
  EXPECT_EQ(RgbToHls(0x00FF00) >> 16, 120u);
  EXPECT_EQ(RgbToHls(0x0000FF) >> 16, 240u);
  EXPECT_EQ(HlsToRgb(RgbToHls(0x0000FF)) & 0xFF, 254u);
  EXPECT_EQ(HlsToRgb(RgbToHls(0xFFFFFF)), 0xFFFFFFu);
}

// A pretend processor for the probes.
struct FakeCpu {
  // The state is static because the probe is handed bare functions with no object.
  static inline bool hasCpuid = true;
  static inline uint32_t maxBasic = 1, maxExtended = 0x80000001u, edx1 = 0, edxExt = 0;
  static bool HasCpuid() { return hasCpuid; }
  static void Cpuid(uint32_t f, uint32_t regs[4]) {
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
    if (f == 0) regs[0] = maxBasic;
    if (f == 1) regs[3] = edx1;
    if (f == 0x80000000u) regs[0] = maxExtended;
    if (f == 0x80000001u) regs[3] = edxExt;
  }
};

TEST(ProcessorProbe, FeatureBitsAndMissingCpuid) {
  const CpuidSource fake{FakeCpu::HasCpuid, FakeCpu::Cpuid};
  SetCpuidSource(&fake);
  struct Case {
    bool cpuid;
    uint32_t maxBasic, maxExtended, edx1, edxExt;
    bool mmx, threeDNow;
  };
  const Case cases[] = {
      {true, 1, 0x80000001u, 1u << 23, 1u << 31, true, true},
      {true, 1, 0x80000001u, 0, 0, false, false},
      {true, 0, 0x80000001u, 1u << 23, 1u << 31, false, true},  // no basic functions
      {true, 1, 0, 1u << 23, 1u << 31, true, false},            // no extended functions
      {false, 1, 0x80000001u, 1u << 23, 1u << 31, false, false},
  };
  for (const Case& c : cases) {
    FakeCpu::hasCpuid = c.cpuid;
    FakeCpu::maxBasic = c.maxBasic;
    FakeCpu::maxExtended = c.maxExtended;
    FakeCpu::edx1 = c.edx1;
    FakeCpu::edxExt = c.edxExt;
    EXPECT_EQ(CpuHasMmx(), c.mmx);
    EXPECT_EQ(Has3DNow(), c.threeDNow);
  }
  // Without CPUID the environment reports neither feature, so every operation runs its plain form.
  FakeCpu::hasCpuid = false;
  // Released so that the next call builds the environment from the current source instead of
  // returning what an earlier one found.
  ReleaseGfxEnvironment();
  EXPECT_EQ(GetGfxEnvironment()->hasMmx, 0u);
  EXPECT_EQ(GetGfxEnvironment()->has3DNow, 0u);
  SetCpuidSource(nullptr);
  ReleaseGfxEnvironment();
#if defined(__x86_64__)
  EXPECT_EQ(GetGfxEnvironment()->hasMmx, 1u) << "every x86-64 processor has MMX";
#endif
  // The override pins a form whatever the processor says.
  const GfxFeatureOverride plain{0, 0, SimdLevel::kNone};
  // The override shows in the next read without a release in between.
  SetGfxFeatureOverride(&plain);
  EXPECT_EQ(GetGfxEnvironment()->hasMmx, 0u);
  SetGfxFeatureOverride(nullptr);
  ReleaseGfxEnvironment();
}

}  // namespace
