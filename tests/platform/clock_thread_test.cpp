#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/thread.h"

namespace {

using platform::FakeClock;
using platform::Semaphore;
using platform::Thread;

TEST(Clock, FakeClockWrapsAndElapsedCrossesTheWrap) {
  FakeClock clock(0xFFFFFFF0u);
  EXPECT_EQ(platform::TimeGetTime(), 0xFFFFFFF0u);
  uint32_t start = platform::TimeGetTime();
  clock.Advance(0x20);
  EXPECT_EQ(platform::TimeGetTime(), 0x10u);
  EXPECT_EQ(platform::ElapsedMs(start, platform::TimeGetTime()), 0x20u);
  clock.Set(5);
  EXPECT_EQ(platform::TimeGetTime(), 5u);
}

TEST(Clock, InjectedClockIsSeenOnEveryThreadAndRemovedAfter) {
  uint32_t seenOnThread = 0;
  {
    FakeClock outer(1000);
    {
      FakeClock inner(77);
      std::thread([&] { seenOnThread = platform::TimeGetTime(); }).join();
    }
    EXPECT_EQ(platform::TimeGetTime(), 1000u);  // the outer clock is back
  }
  EXPECT_EQ(seenOnThread, 77u);
  // The system clock is in effect again and moves with real time.
  uint32_t before = platform::TimeGetTime();
  platform::Sleep(20);
  EXPECT_GE(platform::ElapsedMs(before, platform::TimeGetTime()), 20u);
}

TEST(Clock, LocalTimeFieldsAreInRange) {
  platform::LocalTime now = platform::GetLocalTime();
  EXPECT_GE(now.year, 2020);
  EXPECT_TRUE(now.month >= 1 && now.month <= 12);
  EXPECT_LE(now.dayOfWeek, 6);
  EXPECT_TRUE(now.day >= 1 && now.day <= 31);
  EXPECT_LE(now.hour, 23);
  EXPECT_LE(now.minute, 59);
  EXPECT_LE(now.milliseconds, 999);
}

TEST(Semaphore, CountsAndTimesOut) {
  Semaphore semaphore(1);
  EXPECT_TRUE(semaphore.TryAcquireFor(0));
  EXPECT_FALSE(semaphore.TryAcquireFor(5));
  semaphore.Release(2);
  EXPECT_TRUE(semaphore.TryAcquireFor(0));
  EXPECT_TRUE(semaphore.TryAcquireFor(0));
  EXPECT_FALSE(semaphore.TryAcquireFor(0));
}

TEST(RecursiveLock, OwnerReentersOthersWait) {
  platform::RecursiveLock lock;
  lock.Lock();
  lock.Lock();
  auto tryFromOtherThread = [&] {
    bool got = false;
    std::thread([&] {
      got = lock.TryLock();
      if (got) lock.Unlock();
    }).join();
    return got;
  };
  EXPECT_FALSE(tryFromOtherThread());
  lock.Unlock();
  EXPECT_FALSE(tryFromOtherThread());  // still held once
  lock.Unlock();
  EXPECT_TRUE(tryFromOtherThread());
}

TEST(Thread, StartsSuspendedAndKnowsItself) {
  std::atomic<bool> ran{false};
  Thread* seen = reinterpret_cast<Thread*>(1);
  auto thread = Thread::CreateSuspended([&] {
    ran = true;
    seen = Thread::Current();
  });
  ASSERT_TRUE(thread);
  EXPECT_FALSE(thread->WaitEnded(30));
  EXPECT_FALSE(ran);
  thread->Resume();
  ASSERT_TRUE(thread->WaitEnded(5000));
  EXPECT_TRUE(ran);
  EXPECT_EQ(seen, thread.get());
  EXPECT_EQ(Thread::Current(), nullptr);
}

TEST(Thread, AResumeBeforeTheSuspendIsNotLost) {
  Thread* self = nullptr;
  std::atomic<bool> started{false};
  Semaphore go;
  auto thread = Thread::CreateSuspended([&] {
    self = Thread::Current();
    started = true;
    go.Acquire();
    self->SuspendSelf();  // the resume below came first: returns at once
  });
  ASSERT_TRUE(thread);
  thread->Resume();
  while (!started) platform::Sleep(0);
  thread->Resume();
  go.Release();
  EXPECT_TRUE(thread->WaitEnded(5000));
}

// The scheduler's pattern: the main thread hands each thread one turn and waits until it is given
// back; a thread gives it back and stops in one step. The log shows strict alternation, and no two
// turns ever overlap.
TEST(Thread, TurnsAreHandedOverStrictly) {
  constexpr int kThreads = 3;
  constexpr int kRounds = 4;
  std::vector<std::string> log;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  Semaphore turnGivenBack;
  std::vector<std::unique_ptr<Thread>> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.push_back(Thread::CreateSuspended([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        if (inside.fetch_add(1) != 0) overlapped = true;
        log.push_back(std::to_string(t) + ":" + std::to_string(round));
        inside.fetch_sub(1);
        if (round + 1 == kRounds) break;  // the last turn ends with the routine
        turnGivenBack.Release();
        Thread::Current()->SuspendSelf();
      }
    }));
    ASSERT_TRUE(threads.back());
  }
  std::string expected;
  for (int round = 0; round < kRounds; ++round) {
    for (int t = 0; t < kThreads; ++t) {
      threads[t]->Resume();
      // Wait for the turn to come back, or for the thread to end.
      while (!turnGivenBack.TryAcquireFor(1)) {
        if (threads[t]->WaitEnded(1)) break;
      }
      if (inside.fetch_add(1) != 0) overlapped = true;
      inside.fetch_sub(1);
      expected += std::to_string(t) + ":" + std::to_string(round) + " ";
    }
    log.push_back("frame");
    expected += "frame ";
  }
  std::string actual;
  for (const std::string& entry : log) actual += entry + " ";
  EXPECT_EQ(actual, expected);
  EXPECT_FALSE(overlapped);
  for (auto& thread : threads) EXPECT_TRUE(thread->WaitEnded(5000));
}

TEST(Thread, AThreadThatNeverEndsCanBeLetGo) {
  std::atomic<bool> stopped{false};
  auto thread = Thread::CreateSuspended([&] {
    stopped = true;
    Thread::Current()->SuspendSelf();  // nobody resumes it again
  });
  ASSERT_TRUE(thread);
  thread->Resume();
  while (!stopped) platform::Sleep(0);
  EXPECT_FALSE(thread->HasEnded());
  thread.reset();  // returns without waiting for it
}

size_t ThreadsOfThisProcess() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

TEST(Thread, OneThatWasNeverResumedEndsWithItsObjectWithoutRunning) {
  size_t before = ThreadsOfThisProcess();
  std::atomic<int> ran{0};
  for (int i = 0; i < 16; ++i) {
    auto thread = Thread::CreateSuspended([&] { ++ran; });
    ASSERT_TRUE(thread);
  }
  // Nothing is left waiting for a first turn that can never come. (A joined thread may stay listed
  // for a moment while the kernel finishes it.)
  for (int i = 0; i < 400 && ThreadsOfThisProcess() != before; ++i) platform::Sleep(5);
  EXPECT_EQ(ThreadsOfThisProcess(), before);
  EXPECT_EQ(ran.load(), 0);
}

TEST(Thread, OneThatWasLetGoNoLongerSeesItsObject) {
  Semaphore stopped, goOn, done;
  Thread* seen = reinterpret_cast<Thread*>(1);
  auto thread = Thread::CreateSuspended([&] {
    stopped.Release();
    goOn.Acquire();
    seen = Thread::Current();
    done.Release();
  });
  ASSERT_TRUE(thread);
  thread->Resume();
  stopped.Acquire();
  thread.reset();
  goOn.Release();
  ASSERT_TRUE(done.TryAcquireFor(5000));
  EXPECT_EQ(seen, nullptr);
}

}  // namespace
