// SPDX-License-Identifier: Apache-2.0
// Threads of the lowest scheduling priority for work that may wait: the
// password hashes. The request threads always go first, so under load a
// burst of logins just takes longer instead of slowing every other client.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace dedi::service {

class LowPriorityThreads {
 public:
  LowPriorityThreads() = default;
  LowPriorityThreads(const LowPriorityThreads&) = delete;
  LowPriorityThreads& operator=(const LowPriorityThreads&) = delete;
  ~LowPriorityThreads();

  // Runs `work` on one of the threads and returns when it is done, passing on
  // what it throws. There are as many threads as callers have been at once
  // (the hash gate's slots bound them).
  void Run(const std::function<void()>& work);

 private:
  void Serve();

  std::mutex mutex_;
  std::condition_variable work_queued_;
  std::deque<std::packaged_task<void()>> queue_;
  std::size_t callers_ = 0;  // in Run now
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace dedi::service
