// The device lock serialises threads and processes, times out, and is freed
// when its holder dies.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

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
