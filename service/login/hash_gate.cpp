// SPDX-License-Identifier: Apache-2.0
#include "login/hash_gate.h"

#include <algorithm>

namespace dedi::service {

HashGate::Slot::Slot(HashGate& gate) : gate_(gate) {
  std::unique_lock guard(gate_.mutex_);
  const auto free = [&] { return gate_.in_use_ < gate_.slots_; };
  // With the defaults (2 slots, 1 waiter), a third concurrent caller waits up to 2 s and a fourth
  // is refused at once.
  if (free()) {
    held_ = true;
  } else if (gate_.waiting_ >= gate_.max_waiting_) {
    held_ = false;
  } else {
    ++gate_.waiting_;
    // wait_for with a predicate reports whether a slot came free in time; the lock is held again
    // afterwards, so in_use_ is counted under it.
    held_ = gate_.freed_.wait_for(guard, gate_.wait_, free);
    --gate_.waiting_;
  }
  if (held_) {
    ++gate_.in_use_;
    gate_.peak_ = std::max(gate_.peak_, gate_.in_use_);
  }
}

HashGate::Slot::~Slot() {
  if (!held_) return;
  {
    std::lock_guard guard(gate_.mutex_);
    --gate_.in_use_;
  }
  // Only one waiter is woken because only one slot came free.
  gate_.freed_.notify_one();
}

bool HashGate::Run(const std::function<void()>& hash) {
  Slot slot(*this);
  if (!slot) return false;
  // If hash throws, the exception passes through here and the slot's destructor still releases the
  // slot.
  hashing_threads_.Run(hash);
  return true;
}

void HashGate::Configure(std::size_t slots, std::chrono::milliseconds wait, std::size_t max_waiting) {
  std::lock_guard guard(mutex_);
  slots_ = slots;
  wait_ = wait;
  max_waiting_ = max_waiting;
  // Waiters re-check at once, so a raised slot count admits them without waiting for a release.
  freed_.notify_all();
}

std::size_t HashGate::PeakInUse() const {
  std::lock_guard guard(mutex_);
  return peak_;
}

}  // namespace dedi::service
