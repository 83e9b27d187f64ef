// SPDX-License-Identifier: Apache-2.0
#include "login/low_priority_threads.h"

#include "login/thread_priority.h"

namespace dedi::service {

LowPriorityThreads::~LowPriorityThreads() {
  {
    std::lock_guard guard(mutex_);
    stopping_ = true;
  }
  work_queued_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void LowPriorityThreads::Run(const std::function<void()>& work) {
  std::packaged_task<void()> task([&work] { work(); });
  std::future<void> done = task.get_future();
  {
    std::lock_guard guard(mutex_);
    queue_.push_back(std::move(task));
    // A thread for every caller at once: as many as the callers allow.
    if (++callers_ > threads_.size()) threads_.emplace_back([this] { Serve(); });
  }
  work_queued_.notify_one();
  done.wait();
  {
    std::lock_guard guard(mutex_);
    --callers_;
  }
  done.get();  // passes on what `work` threw
}

void LowPriorityThreads::Serve() {
  LowerThisThreadsPriority();
  std::unique_lock guard(mutex_);
  for (;;) {
    work_queued_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping
    std::packaged_task<void()> task = std::move(queue_.front());
    queue_.pop_front();
    guard.unlock();
    task();
    guard.lock();
  }
}

}  // namespace dedi::service
