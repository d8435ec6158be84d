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
  bool ended = false;
  std::thread thread;
};

namespace {
thread_local Thread* t_currentThread = nullptr;
}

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
      {
        std::lock_guard lock(state->mutex);
        t_currentThread = state->owner;
      }
      state->routine();
      state->routine = nullptr;
      t_currentThread = nullptr;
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
  bool ended;
  {
    std::lock_guard lock(state_->mutex);
    state_->owner = nullptr;
    ended = state_->ended;
  }
  if (ended) {
    state_->thread.join();
  } else {
    state_->thread.detach();
  }
}

void Thread::Resume() {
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
  return t_currentThread;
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
