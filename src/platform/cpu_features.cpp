#include "platform/cpu_features.h"

#include <mutex>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define VELDRAN_X86 1
#endif

namespace platform {
namespace {

std::mutex g_overrideMutex;
std::optional<CpuFeatures> g_override;

#if VELDRAN_X86
uint64_t ReadXcr0() {
  uint32_t low, high;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (static_cast<uint64_t>(high) << 32) | low;
}
#endif

}  // namespace

bool HasCpuidInstruction() {
#if defined(__x86_64__)
  uint64_t before, after;
  __asm__ volatile(
      "pushfq\n\t"
      "pop %0\n\t"
      "mov %0, %1\n\t"
      "xor $0x200000, %1\n\t"
      "push %1\n\t"
      "popfq\n\t"
      "pushfq\n\t"
      "pop %1\n\t"
      "push %0\n\t"
      "popfq\n\t"
      : "=&r"(before), "=&r"(after)
      :
      : "cc");
  return ((before ^ after) & 0x200000) != 0;
#elif defined(__i386__)
  // __get_cpuid_max toggles the identification flag itself and answers 0 when it does not stick.
  return __get_cpuid_max(0, nullptr) != 0;
#else
  return false;
#endif
}

CpuidResult Cpuid(uint32_t leaf, uint32_t subleaf) {
  CpuidResult r;
#if VELDRAN_X86
  // __get_cpuid_count checks that the leaf exists (and, on 32-bit, that CPUID does).
  if (!__get_cpuid_count(leaf, subleaf, &r.eax, &r.ebx, &r.ecx, &r.edx)) return CpuidResult{};
#else
  (void)leaf;
  (void)subleaf;
#endif
  return r;
}

CpuFeatures DetectCpuFeatures() {
  CpuFeatures f;
#if VELDRAN_X86
  CpuidResult basic = Cpuid(1);
  f.mmx = basic.edx & (1u << 23);
  f.sse = basic.edx & (1u << 25);
  f.sse2 = basic.edx & (1u << 26);
  f.sse3 = basic.ecx & (1u << 0);
  f.ssse3 = basic.ecx & (1u << 9);
  f.sse41 = basic.ecx & (1u << 19);
  f.sse42 = basic.ecx & (1u << 20);
  bool osxsave = basic.ecx & (1u << 27);
  // The wide registers are usable only when the system saves them across task switches.
  bool ymmSaved = osxsave && (ReadXcr0() & 0x6) == 0x6;
  f.avx = ymmSaved && (basic.ecx & (1u << 28));
  f.avx2 = f.avx && (Cpuid(7, 0).ebx & (1u << 5));
  // 3DNow is only looked for on a processor with MMX, as the blur's choice expects.
  if (f.mmx && Cpuid(0x80000000).eax >= 0x80000001) f.amd3dnow = Cpuid(0x80000001).edx & (1u << 31);
#endif
  return f;
}

CpuFeatures GetCpuFeatures() {
  {
    std::lock_guard lock(g_overrideMutex);
    if (g_override) return *g_override;
  }
  static const CpuFeatures detected = DetectCpuFeatures();
  return detected;
}

void SetCpuFeaturesOverride(std::optional<CpuFeatures> features) {
  std::lock_guard lock(g_overrideMutex);
  g_override = features;
}

}  // namespace platform
