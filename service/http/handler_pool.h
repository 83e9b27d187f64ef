// SPDX-License-Identifier: Apache-2.0
// A fixed set of threads that run request handlers, which may block (a key's
// lock, a password hash), so that the HTTP server's I/O threads never wait on
// them. The queue is bounded: a task beyond it is refused, not kept.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace dedi::service {

class HandlerPool {
 public:
  HandlerPool(unsigned threads, std::size_t max_queued);
  ~HandlerPool();
  HandlerPool(const HandlerPool&) = delete;
  HandlerPool& operator=(const HandlerPool&) = delete;

  // Queues a task; false when the queue is full or the pool has stopped.
  bool Submit(std::function<void()> task);
  // Waits for the running tasks and drops the queued ones; idempotent.
  void Stop();

 private:
  void Work();

  const std::size_t max_queued_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace dedi::service
