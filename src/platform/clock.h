#pragma once
// Time. The runtime measures everything in a 32-bit millisecond count that wraps after about 49.7
// days, and every comparison of two readings is an unsigned difference, so waits and polls keep
// working across the wrap. The clock is injectable: tests and the headless backend install a
// FakeClock that they advance by hand.

#include <atomic>
#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary origin, wrapping at 2^32. Safe to call from any thread.
uint32_t TimeGetTime();

// Milliseconds from `since` to `now`, across the wrap.
constexpr uint32_t ElapsedMs(uint32_t since, uint32_t now) {
  return now - since;
}

// A source of the millisecond count. The installed one must outlive its installation.
class ClockSource {
 public:
  virtual ~ClockSource() = default;
  virtual uint32_t NowMs() const = 0;
};

// Installs `source` (null restores the system clock) and returns the previous one (null for the
// system clock).
ClockSource* SetClockSource(ClockSource* source);

// A clock that moves only when told to. Installs itself while it lives.
class FakeClock : public ClockSource {
 public:
  explicit FakeClock(uint32_t startMs = 0);
  ~FakeClock() override;
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  uint32_t NowMs() const override { return now_.load(std::memory_order_relaxed); }
  void Set(uint32_t ms) { now_.store(ms, std::memory_order_relaxed); }
  void Advance(uint32_t ms) { now_.fetch_add(ms, std::memory_order_relaxed); }

 private:
  std::atomic<uint32_t> now_;
  ClockSource* previous_;
};

// Blocks the calling thread for `ms` milliseconds of real time; 0 gives up the rest of the time
// slice to other threads that are ready to run.
void Sleep(uint32_t ms);

// The local wall-clock time, as the save records keep it.
struct LocalTime {
  uint16_t year;
  uint16_t month;      // 1..12
  uint16_t dayOfWeek;  // 0 = Sunday
  uint16_t day;        // 1..31
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint16_t milliseconds;
};
LocalTime GetLocalTime();

// Seconds since 1970 in UTC, for seeding the random generator.
int64_t UnixTimeSeconds();

}  // namespace platform
