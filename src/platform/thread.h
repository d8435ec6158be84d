#pragma once
// Threads, semaphores and re-entrant locks.
//
// Script threads run one at a time, handed the turn by the main thread: a thread made here starts
// suspended and runs only while it has been resumed. Suspension is a per-thread counting semaphore,
// so a resume that arrives before the thread has stopped is kept, never lost, and "give the turn
// back and stop" cannot race with the next resume.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

// A counting semaphore.
class Semaphore {
 public:
  explicit Semaphore(uint32_t initial = 0);
  ~Semaphore();
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  void Release(uint32_t count = 1);
  void Acquire();
  // False when the count stayed 0 for `timeoutMs` milliseconds.
  bool TryAcquireFor(uint32_t timeoutMs);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A lock the owning thread may take again; each Lock needs its Unlock. Works with std::lock_guard.
class RecursiveLock {
 public:
  void Lock() { mutex_.lock(); }
  bool TryLock() { return mutex_.try_lock(); }
  void Unlock() { mutex_.unlock(); }

  void lock() { Lock(); }
  bool try_lock() { return TryLock(); }
  void unlock() { Unlock(); }

 private:
  std::recursive_mutex mutex_;
};

enum class ThreadPriority { kNormal, kAboveNormal, kHighest };

// A thread that runs its routine only once resumed.
class Thread {
 public:
  using Routine = std::function<void()>;

  // Creates the thread suspended (default stack size). Null when the system refuses a thread.
  static std::unique_ptr<Thread> CreateSuspended(Routine routine);

  // A thread that was never resumed ends without running its routine; one that has started and not
  // ended is let go: it keeps its own state and may still end later (Current() is null there then).
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // The first call starts the routine; later calls end a SuspendSelf of the thread.
  void Resume();

  // Called on this thread only: stops until the next Resume (at once when one is pending).
  void SuspendSelf();

  // True once the routine has returned; waits up to `timeoutMs` for it.
  bool WaitEnded(uint32_t timeoutMs);
  bool HasEnded() const;

  // The Thread of the calling thread, null on a thread not made here (the main thread).
  static Thread* Current();

  struct State;

 private:
  explicit Thread(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

// Best effort: priorities above normal need rights that a player's session often lacks, so a
// refusal leaves the thread as it was and returns false.
bool SetCurrentThreadPriority(ThreadPriority priority);

}  // namespace platform
