// SPDX-License-Identifier: Apache-2.0
// Bounds the password hashes that run at once: each takes 64 MiB and tens of
// milliseconds of a core, so a flood of logins must queue here instead of
// growing memory. A caller that cannot get a slot in time gives up, and so
// does one that finds the queue full: each waiting caller holds one of the
// HTTP server's few handler threads. The hashes run on threads of the
// lowest priority, so the requests of other clients always go first.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

#include "login/low_priority_threads.h"

namespace dedi::service {

class HashGate {
 public:
  explicit HashGate(std::size_t slots = 2, std::chrono::milliseconds wait = std::chrono::milliseconds(2000),
                    std::size_t max_waiting = 1)
      : slots_(slots), wait_(wait), max_waiting_(max_waiting) {}
  HashGate(const HashGate&) = delete;
  HashGate& operator=(const HashGate&) = delete;

  // Holds one slot while it lives; false when none came free in time or too
  // many callers were waiting already.
  class Slot {
   public:
    explicit Slot(HashGate& gate);
    ~Slot();
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    explicit operator bool() const { return held_; }

   private:
    HashGate& gate_;
    bool held_;
  };

  // Runs `hash` holding a slot, on a thread of the lowest priority while the
  // caller waits; false (and `hash` not run) when it got no slot.
  bool Run(const std::function<void()>& hash);

  void Configure(std::size_t slots, std::chrono::milliseconds wait, std::size_t max_waiting);
  // The most hashes that have run at once so far.
  std::size_t PeakInUse() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  std::size_t slots_;
  std::chrono::milliseconds wait_;
  std::size_t max_waiting_;
  std::size_t in_use_ = 0;
  std::size_t waiting_ = 0;
  std::size_t peak_ = 0;
  LowPriorityThreads hashing_threads_;  // last: its threads stop before the rest goes
};

}  // namespace dedi::service
