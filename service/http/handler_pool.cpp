// SPDX-License-Identifier: Apache-2.0
#include "http/handler_pool.h"

namespace dedi::service {

HandlerPool::HandlerPool(unsigned threads, std::size_t max_queued) : max_queued_(max_queued) {
  // Threads start at once and capture this, so the members they use must be built first; mutex_,
  // wake_ and queue_ are declared before threads_.
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

HandlerPool::~HandlerPool() { Stop(); }

bool HandlerPool::Submit(std::function<void()> task) {
  {
    std::lock_guard guard(mutex_);
    if (stopping_ || queue_.size() >= max_queued_) return false;
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
  return true;
}

void HandlerPool::Stop() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard guard(mutex_);
    stopping_ = true;
    // Queued tasks are moved out under the lock and destroyed after the threads are joined,
    // outside the lock.
    dropped.swap(queue_);
  }
  wake_.notify_all();
  for (std::thread& thread : threads_)
    if (thread.joinable()) thread.join();
}

void HandlerPool::Work() {
  std::unique_lock guard(mutex_);
  for (;;) {
    wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
    // Stopping wins over a non-empty queue, so no queued task runs once Stop has begun.
    if (stopping_) return;
    std::function<void()> task = std::move(queue_.front());
    queue_.pop_front();
    guard.unlock();
    task();
    task = nullptr;  // what the task holds goes before the lock is taken again
    guard.lock();
  }
}

}  // namespace dedi::service
