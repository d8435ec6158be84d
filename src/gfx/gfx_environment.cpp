/*
 * Hands out one shared GfxEnvironment, built on first request with feature flags taken from the
 * processor or from a forced set. Later requests need just an atomic load, while creation, release
 * and override changes hold one lock. The MMX and 3DNow! tests go through a replaceable CPUID
 * table, but the SIMD level comes straight from platform::GetCpuFeatures. A new CPUID source
 * leaves existing flags alone until ApplyFeatures next runs.
 */
#include "gfx/gfx_environment.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "gfx/dib_surface.h"
#include "platform/cpu_features.h"

namespace {

// Constant-initialised, so nothing here depends on the order of static initialisers.
constinit std::mutex g_gfxLock;
// Read without the lock once it exists: every pixel operation asks for it.
constinit std::atomic<GfxEnvironment*> g_gfxEnvironment{nullptr};
constinit bool g_overrideSet = false;
constinit GfxFeatureOverride g_override{};

bool NativeHasCpuid() {
  return platform::HasCpuidInstruction();
}

void NativeCpuid(uint32_t function, uint32_t regs[4]) {
  const platform::CpuidResult r = platform::Cpuid(function);
  regs[0] = r.eax;
  regs[1] = r.ebx;
  regs[2] = r.ecx;
  regs[3] = r.edx;
}

constexpr CpuidSource kNativeCpuid{NativeHasCpuid, NativeCpuid};
constinit const CpuidSource* g_cpuid = &kNativeCpuid;

uint32_t Reg(uint32_t function, int index) {
  uint32_t regs[4];
  g_cpuid->cpuid(function, regs);
  return regs[index];
}

void ApplyFeatures(GfxEnvironment* env) {
  if (g_overrideSet) {
    env->hasMmx = g_override.hasMmx;
    env->has3DNow = g_override.has3DNow;
    env->simd = g_override.simd;
    return;
  }
  env->hasMmx = CpuHasMmx() ? 1 : 0;
  env->has3DNow = env->hasMmx && Has3DNow() ? 1 : 0;
  env->simd = DetectSimdLevel();
}

}  // namespace

bool CpuHasMmx() {
  if (!g_cpuid->hasCpuid()) return false;
  // Function 0 returns the highest standard function in EAX, so zero means function 1 cannot be
  // asked. EDX bit 23 of function 1 is the MMX flag.
  if (Reg(0, 0) == 0) return false;
  return (Reg(1, 3) >> 23) & 1u;
}

bool Has3DNow() {
  if (!g_cpuid->hasCpuid()) return false;
  if (Reg(0x80000000u, 0) == 0) return false;
  return (Reg(0x80000001u, 3) >> 31) & 1u;
}

SimdLevel DetectSimdLevel() {
  const platform::CpuFeatures features = platform::GetCpuFeatures();
  if (features.avx2) return SimdLevel::kAvx2;
  if (features.sse2) return SimdLevel::kSse2;
  return SimdLevel::kNone;
}

void SetCpuidSource(const CpuidSource* source) {
  // The pointer itself is kept, so the source must outlive its use.
  g_cpuid = source ? source : &kNativeCpuid;
}

void SetGfxFeatureOverride(const GfxFeatureOverride* features) {
  std::lock_guard lock(g_gfxLock);
  g_overrideSet = features != nullptr;
  if (features) g_override = *features;
  // Updating in place lets callers that already hold the pointer see the new flags.
  if (GfxEnvironment* env = g_gfxEnvironment.load()) ApplyFeatures(env);
}

GfxEnvironment* GetGfxEnvironment() {
  if (GfxEnvironment* env = g_gfxEnvironment.load(std::memory_order_acquire)) return env;
  std::lock_guard lock(g_gfxLock);
  GfxEnvironment* env = g_gfxEnvironment.load();
  if (!env) {
    env = new GfxEnvironment;
    ApplyFeatures(env);
    // Published after the flags are set, so a reader without the lock finds them filled in.
    g_gfxEnvironment.store(env, std::memory_order_release);
  }
  return env;
}

void ReleaseGfxEnvironment() {
  std::lock_guard lock(g_gfxLock);
  // Pointers handed out earlier dangle after this; the next request builds a new environment.
  delete g_gfxEnvironment.exchange(nullptr);
}

GfxEnvironment::~GfxEnvironment() {
  delete workSurface;
}

DibSurface* GfxEnvironment::GetWorkSurface(int32_t width, int32_t height) {
  if (workSurface && workSurface->Width() >= width && workSurface->Height() >= height) return workSurface;
  delete workSurface;
  // Cleared first so that a failed Create leaves no freed pointer for the next call or the
  // destructor.
  workSurface = nullptr;
  auto surface = std::make_unique<DibSurface>(8);
  if (!surface->Create(width, height)) return nullptr;
  workSurface = surface.release();
  return workSurface;
}

namespace {

// Deletes the environment at exit, as the program's other exit-time steps do.
struct EnvironmentReleaser {
  ~EnvironmentReleaser() { ReleaseGfxEnvironment(); }
} g_environmentReleaser;

}  // namespace
