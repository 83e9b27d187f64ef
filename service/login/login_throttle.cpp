// SPDX-License-Identifier: Apache-2.0
#include "login/login_throttle.h"

namespace dedi::service {

bool LoginThrottle::Blocked(const std::string& address, Clock::time_point now) {
  // This is only a read: an unknown address is never blocked, and asking neither creates an entry
  // nor refreshes its recency.
  const auto found = entries_.find(address);
  return found != entries_.end() && now < found->second.blocked_until;
}

void LoginThrottle::RecordFailure(const std::string& address, Clock::time_point now) {
  Entry& entry = Touch(address);
  while (!entry.failures.empty() && now - entry.failures.front() >= limits_.failure_window)
    entry.failures.pop_front();
  entry.failures.push_back(now);
  // With failures_allowed 3, for example, the third failure inside the window sets blocked_until;
  // the list is cleared, so counting starts again from zero after the lock-out.
  if (entry.failures.size() >= static_cast<std::size_t>(limits_.failures_allowed)) {
    entry.blocked_until = now + limits_.lockout;
    entry.failures.clear();
  }
}

LoginThrottle::Entry& LoginThrottle::Touch(const std::string& address) {
  const auto found = entries_.find(address);
  if (found != entries_.end()) {
    // splice relinks the node without invalidating it, so the iterator stored in the entry stays
    // valid.
    recency_.splice(recency_.end(), recency_, found->second.recency);
    return found->second;
  }
  // Evicting an address also forgets its lock-out. The empty check ends the loop when the limit is
  // 0.
  while (!entries_.empty() && entries_.size() >= limits_.tracked_addresses) {
    entries_.erase(recency_.front());
    recency_.pop_front();
  }
  recency_.push_back(address);
  Entry& entry = entries_[address];
  entry.recency = std::prev(recency_.end());
  return entry;
}

}  // namespace dedi::service
