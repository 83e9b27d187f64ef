// SPDX-License-Identifier: Apache-2.0
// Ends the test program when a call does not come back in time: a window
// that spins on its own thread can neither report the failure nor be
// stopped by a Qt timer.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace keywright::gui::testing {

class HangWatch {
 public:
  HangWatch(const char* what, std::chrono::seconds limit)
      : watcher_([this, what, limit] {
          std::unique_lock lock(mutex_);
          if (done_cv_.wait_for(lock, limit, [this] { return done_; })) return;
          std::fprintf(stderr, "FAIL: %s did not return within %lld s\n", what,
                       static_cast<long long>(limit.count()));
          std::_Exit(EXIT_FAILURE);
        }) {}
  ~HangWatch() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_one();
    watcher_.join();
  }
  HangWatch(const HangWatch&) = delete;
  HangWatch& operator=(const HangWatch&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread watcher_;
};

}  // namespace keywright::gui::testing
