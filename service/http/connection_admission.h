// SPDX-License-Identifier: Apache-2.0
// Which accepted connections the HTTP server serves: at most MaxConnections
// in all and MaxConnectionsPerAddress from any one client address, so that
// one client cannot take every connection. Used from every I/O thread.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace dedi::service {

class ConnectionAdmission {
 public:
  ConnectionAdmission(std::size_t max_connections, std::size_t max_per_address)
      : max_connections_(max_connections), max_per_address_(max_per_address) {}
  ConnectionAdmission(const ConnectionAdmission&) = delete;
  ConnectionAdmission& operator=(const ConnectionAdmission&) = delete;

  // True when a connection from `address` may be served; it then counts
  // until Release.
  bool Admit(const std::string& address);
  void Release(const std::string& address);
  std::size_t Open() const;

 private:
  const std::size_t max_connections_;
  const std::size_t max_per_address_;
  mutable std::mutex mutex_;
  std::size_t open_ = 0;
  std::unordered_map<std::string, std::size_t> per_address_;  // only addresses with open connections
};

}  // namespace dedi::service
