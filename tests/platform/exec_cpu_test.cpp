/*
 * Exercises executable memory and CPU feature detection on the machine that runs the tests. A
 * memory block starts out writable, Seal makes it runnable and Unseal makes it writable again, and
 * the accessor that does not fit the current state returns null. The feature tests share an
 * override that outlives a single test, so the test that sets it clears it before it ends.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "platform/cpu_features.h"
#include "platform/exec_memory.h"

namespace {

using platform::CpuFeatures;
using platform::ExecutableMemory;

TEST(ExecutableMemory, IsWritableOrRunnableNeverBoth) {
  auto memory = ExecutableMemory::Allocate(100);
  ASSERT_TRUE(memory);
  EXPECT_GE(memory->Size(), 100u);
  ASSERT_NE(memory->Writable(), nullptr);
  EXPECT_EQ(memory->Entry<void (*)()>(), nullptr);
  ASSERT_TRUE(memory->Seal());
  EXPECT_EQ(memory->Writable(), nullptr);
  // Writing into sealed code must fault.
  uint8_t* raw = const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(memory->Entry<void (*)()>()));
  // The store runs in a forked child because a fatal signal is the expected outcome and would
  // otherwise end the whole test run.
  pid_t pid = fork();
  if (pid == 0) {
    raw[0] = 0x90;
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // The child exits with 0 only if the store went through, so death by a signal passes.
  EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "sealed code was writable";
  EXPECT_FALSE(ExecutableMemory::Allocate(0));
}

#if defined(__x86_64__)
TEST(ExecutableMemory, RunsWrittenCodeAndCanBeRewritten) {
  auto memory = ExecutableMemory::Allocate(16);
  ASSERT_TRUE(memory);
  const uint8_t addOne[] = {0x8D, 0x47, 0x01, 0xC3};  // lea eax, [rdi + 1]; ret
  std::memcpy(memory->Writable(), addOne, sizeof addOne);
  ASSERT_TRUE(memory->Seal());
  // The argument 41 arrives in edi and the lea leaves 42 in eax, where the x86-64 System V
  // convention expects an int result.
  EXPECT_EQ(memory->Entry<int (*)(int)>()(41), 42);
  ASSERT_TRUE(memory->Unseal());
  EXPECT_EQ(memory->Entry<int (*)(int)>(), nullptr);
  const uint8_t doubled[] = {0x8D, 0x04, 0x3F, 0xC3};  // lea eax, [rdi + rdi]; ret
  std::memcpy(memory->Writable(), doubled, sizeof doubled);
  ASSERT_TRUE(memory->Seal());
  EXPECT_EQ(memory->Entry<int (*)(int)>()(21), 42);
}
#endif

TEST(CpuFeatures, OverrideReplacesDetectionUntilCleared) {
  const CpuFeatures detected = platform::DetectCpuFeatures();
  EXPECT_EQ(platform::GetCpuFeatures(), detected);
  platform::SetCpuFeaturesOverride(CpuFeatures{});
  EXPECT_EQ(platform::GetCpuFeatures(), CpuFeatures{});
  // Differs from the empty set before it, so a second override has to replace the first.
  CpuFeatures onlyMmx;
  onlyMmx.mmx = true;
  platform::SetCpuFeaturesOverride(onlyMmx);
  EXPECT_EQ(platform::GetCpuFeatures(), onlyMmx);
  platform::SetCpuFeaturesOverride(std::nullopt);
  EXPECT_EQ(platform::GetCpuFeatures(), detected);
}

TEST(CpuFeatures, DetectionIsConsistent) {
  const CpuFeatures f = platform::DetectCpuFeatures();
#if defined(__x86_64__)
  // Every x86-64 processor has these.
  EXPECT_TRUE(f.mmx && f.sse && f.sse2);
  EXPECT_GE(platform::Cpuid(0).eax, 1u);
  // AVX2 builds on AVX and AVX on SSE2, so a flag set without its base would point to misread
  // feature bits.
  EXPECT_TRUE(!f.avx2 || f.avx);
  EXPECT_TRUE(!f.avx || f.sse2);
#else
  EXPECT_EQ(f, CpuFeatures{});
  EXPECT_EQ(platform::Cpuid(0).eax, 0u);
#endif
}

}  // namespace
