#include "blit16/tables.h"

#include "platform/cpu_features.h"

namespace blit16 {
namespace {

LookupTables g_tables;
uint32_t g_mmxFlag = 0;

// Conversion of a double to an integer by truncation toward zero, as the entries are defined.
int Trunc(double v) {
  return static_cast<int>(v);
}

uint8_t Clamp31(int v) {
  return static_cast<uint8_t>(v > 31 ? 31 : v < 0 ? 0 : v);
}

// The entries are computed in double with these exact constants; every product involved is a small
// integer times a multiple of 1/32, so the results are exact and the same on every machine.
void BuildBlend() {
  for (int level = 0; level < kBlendLevels; ++level) {
    const double weight = level * 0.03125;
    for (int i = 0; i < 32; ++i)
      for (int j = 0; j < 32; ++j)
        g_tables.blend[level][i][j] = Clamp31(Trunc(j * (1.0 - weight) + i * weight));
  }
}

void BuildAdd() {
  for (int level = 0; level < kAddLevels; ++level) {
    for (int i = 0; i < 32; ++i) {
      for (int j = 0; j < 32; ++j) {
        int v;
        if (level <= 32) {
          v = Trunc(j + i * (level * 0.03125));
        } else {
          const double k = (level - 32) * 0.03125;
          v = Trunc(i * (1.0 - k) + 31.0 * k);
        }
        g_tables.add[level][i][j] = Clamp31(v);
      }
    }
  }
}

void BuildSub() {
  for (int level = 0; level < kSubLevels; ++level) {
    const double weight = level * 0.03125;
    for (int i = 0; i < 32; ++i)
      for (int j = 0; j < 32; ++j) g_tables.sub[level][i][j] = Clamp31(Trunc(j - i * weight));
  }
}

void BuildSpread() {
  for (uint32_t v = 0; v < 32768; ++v)
    g_tables.spread[v] = (v & 0x7C00) << 10 | (v & 0x03E0) << 5 | (v & 0x001F);
}

}  // namespace

const LookupTables& Tables() {
  return g_tables;
}

uint32_t MmxFlag() {
  return g_mmxFlag;
}

uint32_t HasMMX() {
  // The platform's probe reads leaf 1 only when the processor has CPUID and reports leaf 1, and
  // honours the test override.
  return platform::GetCpuFeatures().mmx ? 1 : 0;
}

uint32_t BuildBlendTables() {
  BuildBlend();
  BuildAdd();
  BuildSub();
  BuildSpread();
  g_mmxFlag = HasMMX();
  return g_mmxFlag;
}

}  // namespace blit16
