#include "platform/thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <system_error>
#include <thread>

namespace platform {

struct Semaphore::State {
  std::mutex mutex;
  std::condition_variable released;
  uint32_t count = 0;
};

Semaphore::Semaphore(uint32_t initial) : state_(std::make_unique<State>()) {
  state_->count = initial;
}

Semaphore::~Semaphore() = default;

void Semaphore::Release(uint32_t count) {
  {
    std::lock_guard lock(state_->mutex);
    state_->count += count;
  }
  state_->released.notify_all();
}

void Semaphore::Acquire() {
  std::unique_lock lock(state_->mutex);
  state_->released.wait(lock, [this] { return state_->count > 0; });
  --state_->count;
}

bool Semaphore::TryAcquireFor(uint32_t timeoutMs) {
  std::unique_lock lock(state_->mutex);
  if (!state_->released.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [this] { return state_->count > 0; })) {
    return false;
  }
  --state_->count;
  return true;
}

struct Thread::State {
  Routine routine;
  Semaphore resume;
  Thread* owner = nullptr;  // cleared when the Thread object lets the thread go
  std::mutex mutex;
  std::condition_variable endedSignal;
  bool started = false;    // Resume was called at least once
  bool cancelled = false;  // the Thread object went away before the routine was started
  bool ended = false;
  std::thread thread;
};

namespace {
// The state of the calling thread (it holds a reference to it while it runs).
thread_local Thread::State* t_currentState = nullptr;
}  // namespace

Thread::Thread(std::shared_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<Thread> Thread::CreateSuspended(Routine routine) {
  auto state = std::make_shared<State>();
  state->routine = std::move(routine);
  std::unique_ptr<Thread> thread(new Thread(state));
  state->owner = thread.get();
  try {
    // The thread holds its own reference, so it may outlive the Thread object.
    state->thread = std::thread([state] {
      state->resume.Acquire();
      bool cancelled;
      {
        std::lock_guard lock(state->mutex);
        cancelled = state->cancelled;
      }
      if (!cancelled) {
        t_currentState = state.get();
        state->routine();
        t_currentState = nullptr;
      }
      state->routine = nullptr;
      {
        std::lock_guard lock(state->mutex);
        state->ended = true;
      }
      state->endedSignal.notify_all();
    });
  } catch (const std::system_error&) {
    return nullptr;
  }
  return thread;
}

Thread::~Thread() {
  bool join;
  {
    std::lock_guard lock(state_->mutex);
    state_->owner = nullptr;
    // A thread that was never started would wait for its first turn for ever: wake it to end
    // without running the routine.
    if (!state_->started) state_->cancelled = true;
    join = state_->ended || state_->cancelled;
  }
  if (state_->cancelled) state_->resume.Release();
  if (join) {
    state_->thread.join();
  } else {
    state_->thread.detach();
  }
}

void Thread::Resume() {
  {
    std::lock_guard lock(state_->mutex);
    state_->started = true;
  }
  state_->resume.Release();
}

void Thread::SuspendSelf() {
  state_->resume.Acquire();
}

bool Thread::WaitEnded(uint32_t timeoutMs) {
  std::unique_lock lock(state_->mutex);
  return state_->endedSignal.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                      [this] { return state_->ended; });
}

bool Thread::HasEnded() const {
  std::lock_guard lock(state_->mutex);
  return state_->ended;
}

Thread* Thread::Current() {
  // Through the state, so a thread whose Thread object was let go sees null, not a dead object.
  if (!t_currentState) return nullptr;
  std::lock_guard lock(t_currentState->mutex);
  return t_currentState->owner;
}

bool SetCurrentThreadPriority(ThreadPriority priority) {
  int nice = 0;
  switch (priority) {
    case ThreadPriority::kNormal:
      nice = 0;
      break;
    case ThreadPriority::kAboveNormal:
      nice = -5;
      break;
    case ThreadPriority::kHighest:
      nice = -10;
      break;
  }
  // On Linux the nice value of a thread id is per thread.
  pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
  return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0;
}

}  // namespace platform
