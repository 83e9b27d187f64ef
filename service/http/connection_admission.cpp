// SPDX-License-Identifier: Apache-2.0
#include "http/connection_admission.h"

namespace dedi::service {

bool ConnectionAdmission::Admit(const std::string& address) {
  std::lock_guard guard(mutex_);
  // The total limit is checked first, so a refusal at capacity adds no entry for the address.
  if (open_ >= max_connections_) return false;
  std::size_t& from_address = per_address_[address];
  if (from_address >= max_per_address_) return false;
  ++from_address;
  ++open_;
  return true;
}

// Each Release must follow a successful Admit for the same address; open_ is decremented without a
// check.
void ConnectionAdmission::Release(const std::string& address) {
  std::lock_guard guard(mutex_);
  --open_;
  const auto at = per_address_.find(address);
  if (at != per_address_.end() && --at->second == 0) per_address_.erase(at);
}

std::size_t ConnectionAdmission::Open() const {
  std::lock_guard guard(mutex_);
  return open_;
}

}  // namespace dedi::service
