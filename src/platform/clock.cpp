/*
 * Supplies the millisecond count from an installed source or else from the system's monotonic
 * clock, while Sleep and the wall-clock functions follow real time whatever source is installed.
 */
#include "platform/clock.h"

#include <sched.h>
#include <sys/time.h>
#include <time.h>

#include <cerrno>

namespace platform {
namespace {

std::atomic<ClockSource*> g_clockSource{nullptr};

uint32_t SystemMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Truncating to 32 bits is the wrap the callers are written for.
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

}  // namespace

uint32_t TimeGetTime() {
  ClockSource* source = g_clockSource.load(std::memory_order_acquire);
  return source ? source->NowMs() : SystemMs();
}

ClockSource* SetClockSource(ClockSource* source) {
  return g_clockSource.exchange(source, std::memory_order_acq_rel);
}

// Members initialise in declaration order, so now_ holds startMs before the clock becomes visible
// to other threads. Nested clocks must be destroyed in reverse order, since each puts back the one
// it replaced.
FakeClock::FakeClock(uint32_t startMs) : now_(startMs), previous_(SetClockSource(this)) {}

FakeClock::~FakeClock() {
  SetClockSource(previous_);
}

void Sleep(uint32_t ms) {
  if (ms == 0) {
    sched_yield();
    return;
  }
  timespec request{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // An interrupted nanosleep writes the time left into request, so the retry waits only for the
  // remainder.
  while (nanosleep(&request, &request) != 0 && errno == EINTR) {
  }
}

LocalTime GetLocalTime() {
  timeval now;
  gettimeofday(&now, nullptr);
  time_t seconds = now.tv_sec;
  tm local;
  localtime_r(&seconds, &local);
  return LocalTime{static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
                   static_cast<uint16_t>(local.tm_wday),        static_cast<uint16_t>(local.tm_mday),
                   static_cast<uint16_t>(local.tm_hour),        static_cast<uint16_t>(local.tm_min),
                   static_cast<uint16_t>(local.tm_sec),         static_cast<uint16_t>(now.tv_usec / 1000)};
}

int64_t UnixTimeSeconds() {
  return static_cast<int64_t>(time(nullptr));
}

}  // namespace platform
