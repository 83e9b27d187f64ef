// SPDX-License-Identifier: Apache-2.0
// The device lock serialises threads and processes, times out, and is freed
// when its holder dies.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <new>
#include <thread>
#include <vector>

#include "dedi/device_lock.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class DeviceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("dedi-lock-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::unique_ptr<dedi::DeviceLock> MakeLock() { return dedi::create_or_open_device_lock("TestLock", dir_.string()); }

  std::filesystem::path dir_;
};

TEST_F(DeviceLockTest, SecondHolderTimesOutUntilTheFirstSignals) {
  auto first = MakeLock();
  auto second = MakeLock();
  ASSERT_TRUE(first->wait(1000ms));

  const auto start = Clock::now();
  EXPECT_FALSE(second->wait(150ms));
  EXPECT_GE(Clock::now() - start, 150ms);

  first->signal();
  EXPECT_TRUE(second->wait(1000ms));
  second->signal();
}

TEST_F(DeviceLockTest, ThreadsOfOneProcessAreSerialised) {
  auto lock_a = MakeLock();
  auto lock_b = MakeLock();
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  auto worker = [&](dedi::DeviceLock& lock) {
    for (int i = 0; i < 200; ++i) {
      ASSERT_TRUE(lock.wait(5000ms));
      if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
      std::this_thread::yield();
      inside.fetch_sub(1);
      lock.signal();
    }
  };
  std::thread a(worker, std::ref(*lock_a));
  std::thread b(worker, std::ref(*lock_b));
  a.join();
  b.join();
  EXPECT_EQ(overlaps.load(), 0);
}

// Every holder, in any thread or process, counts itself in and out of a
// counter in shared memory; a second one inside is an overlap.
struct SharedCounters {
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> timeouts{0};
};

void HoldBriefly(dedi::DeviceLock& lock, SharedCounters& counters, int rounds) {
  for (int i = 0; i < rounds; ++i) {
    if (!lock.wait(5000ms)) {
      counters.timeouts.fetch_add(1);
      continue;
    }
    if (counters.inside.fetch_add(1) != 0) counters.overlaps.fetch_add(1);
    std::this_thread::yield();
    counters.inside.fetch_sub(1);
    lock.signal();
  }
}

// Threads that share one lock object (as they share one registry) each keep
// their own holding: none releases or loses another's, and another process
// finds the lock exclusive throughout and free afterwards.
TEST_F(DeviceLockTest, ThreadsSharingOneLockKeepTheirOwnHoldings) {
  void* shared = ::mmap(nullptr, sizeof(SharedCounters), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  auto* counters = new (shared) SharedCounters;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto lock = MakeLock();
    HoldBriefly(*lock, *counters, 300);
    ::_exit(0);
  }
  auto lock = MakeLock();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(HoldBriefly, std::ref(*lock), std::ref(*counters), 300);
  for (std::thread& thread : threads) thread.join();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_EQ(counters->overlaps.load(), 0);
  EXPECT_EQ(counters->timeouts.load(), 0);
  // Nothing leaked: a fresh holder gets the lock at once.
  auto fresh = MakeLock();
  EXPECT_TRUE(fresh->wait(0ms));
  fresh->signal();
  ::munmap(shared, sizeof(SharedCounters));
}

TEST_F(DeviceLockTest, ProcessKilledWhileHoldingReleasesTheLock) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto lock = MakeLock();
    const char held = lock->wait(1000ms) ? 'y' : 'n';
    (void)!::write(ready[1], &held, 1);
    for (;;) ::pause();
  }
  char held = 0;
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  ASSERT_EQ(held, 'y');

  auto lock = MakeLock();
  EXPECT_FALSE(lock->wait(200ms)) << "the other process holds the lock";

  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_TRUE(lock->wait(2000ms)) << "a dead holder must not keep the lock";
  lock->signal();
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST_F(DeviceLockTest, SignalWithoutAWaitIsHarmless) {
  auto lock = MakeLock();
  lock->signal();
  EXPECT_TRUE(lock->wait(100ms));
  lock->signal();
  lock->signal();
}

}  // namespace
