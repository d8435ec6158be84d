#pragma once
// The process-wide drawing environment: which arithmetic form the pixel operations use (detected once
// from the processor, overridable by tests), which SIMD width stands in for it, and the shared 8 bpp
// work surface of the text renderer.

#include <cstdint>

class DibSurface;

// The widest vector unit the hot loops may use. Each vector path gives exactly the bits of the
// scalar form it replaces.
enum class SimdLevel : uint32_t { kNone = 0, kSse2 = 1, kAvx2 = 2 };

struct GfxEnvironment {
  DibSurface* workSurface = nullptr;
  // Selects the second arithmetic form of the operations (the one a processor with 64-bit packed
  // integer instructions runs); without it the plain form runs.
  uint32_t hasMmx = 0;
  uint32_t has3DNow = 0;
  SimdLevel simd = SimdLevel::kNone;

  ~GfxEnvironment();

  // The work surface, grown (and replaced, old pixels lost) when it is smaller than asked for.
  DibSurface* GetWorkSurface(int32_t width, int32_t height);
};

GfxEnvironment* GetGfxEnvironment();
void ReleaseGfxEnvironment();

// Forces the forms the operations choose, for tests that pin one form. The override outlives
// ReleaseGfxEnvironment and applies to every environment created afterwards as well.
struct GfxFeatureOverride {
  uint32_t hasMmx;
  uint32_t has3DNow;
  SimdLevel simd;
};
void SetGfxFeatureOverride(const GfxFeatureOverride* features);

// The processor tests, and a replaceable CPUID source so that tests can play other processors.
bool CpuHasMmx();
bool Has3DNow();
SimdLevel DetectSimdLevel();

struct CpuidSource {
  bool (*hasCpuid)();
  // eax, ebx, ecx, edx of one CPUID function (subleaf 0).
  void (*cpuid)(uint32_t function, uint32_t regs[4]);
};
// Null restores the processor's own.
void SetCpuidSource(const CpuidSource* source);
