#pragma once
// What the processor can do, for choosing SIMD paths at run time. Read once; tests override it so
// that every path, the plain ones included, can be run on any machine. A build for a processor
// other than x86 reports no feature.

#include <cstdint>
#include <optional>

namespace platform {

struct CpuFeatures {
  bool mmx = false;
  bool amd3dnow = false;
  bool sse = false;
  bool sse2 = false;
  bool sse3 = false;
  bool ssse3 = false;
  bool sse41 = false;
  bool sse42 = false;
  bool avx = false;   // and the system saves the wide registers
  bool avx2 = false;  // likewise

  bool operator==(const CpuFeatures&) const = default;
};

// The features in effect: the override when one is set, else what the processor reports.
CpuFeatures GetCpuFeatures();

// What the processor reports, ignoring any override.
CpuFeatures DetectCpuFeatures();

// Sets (or with nullopt clears) the override. Safe to call from any thread.
void SetCpuFeaturesOverride(std::optional<CpuFeatures> features);

// True when the processor has the CPUID instruction: the identification flag (bit 21 of the flags
// register) can be toggled. Always true on x86-64, false on other processors.
bool HasCpuidInstruction();

// Registers of one CPUID query; all zero when the processor has no CPUID or no such leaf. This is the
// one place that executes CPUID; every subsystem's feature probe goes through it.
struct CpuidResult {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};
CpuidResult Cpuid(uint32_t leaf, uint32_t subleaf = 0);

}  // namespace platform
