// SPDX-License-Identifier: Apache-2.0
// Slows password guessing: after too many failed logins from one address
// within a window, that address's logins are refused unchecked for a while.
// The table of addresses is bounded; when full, the address heard from least
// recently is forgotten.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <list>
#include <string>
#include <unordered_map>

#include "login/service_limits.h"

namespace dedi::service {

class LoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;

  explicit LoginThrottle(const LoginLimits& limits = {}) : limits_(limits) {}
  void Configure(const LoginLimits& limits) { limits_ = limits; }

  // True while the address's logins are refused without a check.
  bool Blocked(const std::string& address, Clock::time_point now);
  // Counts a failed login; the failure that reaches the limit starts the lock-out.
  void RecordFailure(const std::string& address, Clock::time_point now);

  std::size_t TrackedAddresses() const { return entries_.size(); }

 private:
  struct Entry {
    std::deque<Clock::time_point> failures;  // within the window, oldest first
    Clock::time_point blocked_until{};
    std::list<std::string>::iterator recency;
  };
  Entry& Touch(const std::string& address);

  LoginLimits limits_;
  std::unordered_map<std::string, Entry> entries_;
  std::list<std::string> recency_;  // least recently heard from first
};

}  // namespace dedi::service
