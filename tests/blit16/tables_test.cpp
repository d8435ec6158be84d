/*
 * Builds the blend tables and checks them against results worked out independently.
 * BuildBlendTables fills shared storage that Tables() exposes by reference and MmxFlag() reports
 * on, so each test builds before it reads. One test checks the returned and stored flag, one
 * sweeps the tables with integer formulas, and one pins a few entries as plain numbers.
 */
#include "blit16/tables.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/cpu_features.h"

namespace {

using blit16::Tables;

TEST(BuildBlendTables, ReturnsAndStoresTheMmxFlag) {
  const uint32_t flag = blit16::BuildBlendTables();
  EXPECT_EQ(flag, blit16::HasMMX());
  EXPECT_EQ(blit16::MmxFlag(), flag);
#if defined(__x86_64__)
  EXPECT_EQ(flag, 1u);  // every x86-64 processor has MMX
#endif
  // The probe is the platform's, so its override plays a processor without MMX.
  platform::CpuFeatures none;
  platform::SetCpuFeaturesOverride(none);
  EXPECT_EQ(blit16::BuildBlendTables(), 0u);
  EXPECT_EQ(blit16::MmxFlag(), 0u);
  // Clearing the override is not enough: the stored flag stays 0 until the tables are built again,
  // so the rebuild below restores it for later tests.
  platform::SetCpuFeaturesOverride(std::nullopt);
  EXPECT_EQ(blit16::BuildBlendTables(), flag);
}

// Every entry against integer arithmetic that does not go through doubles.
TEST(BuildBlendTables, EveryEntryMatchesTheIntegerFormulas) {
  blit16::BuildBlendTables();
  const auto& t = Tables();
  for (int level = 0; level <= 32; ++level) {
    for (int i = 0; i < 32; ++i) {
      for (int j = 0; j < 32; ++j) {
        SCOPED_TRACE(::testing::Message() << "level " << level << " i " << i << " j " << j);
        ASSERT_EQ(t.blend[level][i][j], (i * level + j * (32 - level)) / 32);
        ASSERT_EQ(t.add[level][i][j], std::min(31, j + i * level / 32));
        // Adding 31 before the division rounds the subtracted amount up, whereas blend and add
        // round down.
        ASSERT_EQ(t.sub[level][i][j], std::max(0, j - (i * level + 31) / 32));
      }
    }
  }
  // Above level 32 the add table no longer depends on j: the entry runs from i towards 31. For i =
  // 0 at level 48 that is 31 * 16 / 32 = 15.
  for (int level = 33; level <= 64; ++level)
    for (int i = 0; i < 32; ++i)
      for (int j = 0; j < 32; ++j)
        ASSERT_EQ(t.add[level][i][j], (i * (64 - level) + 31 * (level - 32)) / 32)
            << "level " << level << " i " << i << " j " << j;
  for (uint32_t v = 0; v < 32768; ++v) {
    const uint32_t red = v >> 10, green = (v >> 5) & 31, blue = v & 31;
    // Each five-bit channel lands in a ten-bit slot, leaving five spare bits above it.
    ASSERT_EQ(t.spread[v], red << 20 | green << 10 | blue) << v;
  }
}

TEST(BuildBlendTables, NamedEntries) {
  blit16::BuildBlendTables();
  const auto& t = Tables();
  struct Case {
    const char* what;
    int got, want;
  } cases[] = {
      {"blend[16][31][0]", t.blend[16][31][0], 15}, {"blend[0][7][25]", t.blend[0][7][25], 25},
      {"blend[32][7][25]", t.blend[32][7][25], 7},  {"add[32][20][20]", t.add[32][20][20], 31},
      {"add[64][0][0]", t.add[64][0][0], 31},       {"add[64][13][5]", t.add[64][13][5], 31},
      {"add[48][0][0]", t.add[48][0][0], 15},       {"add[48][31][0]", t.add[48][31][0], 31},
      {"sub[32][20][10]", t.sub[32][20][10], 0},    {"sub[0][31][9]", t.sub[0][31][9], 9},
      {"sub[8][5][10]", t.sub[8][5][10], 8},  // ceiling(5 * 8 / 32) = 2
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_EQ(t.spread[0x7FFF], 0x01F07C1Fu);
}

}  // namespace
