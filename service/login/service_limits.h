// SPDX-License-Identifier: Apache-2.0
// Bounds on what clients can make the request dispatcher spend: sessions,
// session log lines, login attempts and password hashes. Each is a setting
// of the settings file (names beside the fields).
#pragma once

#include <chrono>
#include <cstddef>

namespace dedi::service {

struct SessionLimits {
  std::size_t max_sessions = 10000;                // MaxSessions
  std::size_t session_log_lines = 1000;            // SessionLogLines
};

struct LoginLimits {
  int failures_allowed = 5;                         // LoginFailuresAllowed, within the window
  std::chrono::milliseconds failure_window{60000};  // LoginFailureWindowMs
  std::chrono::milliseconds lockout{30000};         // LoginLockoutMs: logins refused unchecked
  std::size_t tracked_addresses = 10000;            // LoginTrackedAddresses
  // Each hash takes 64 MiB and ~70 ms of a core.
  std::size_t concurrent_hashes = 2;            // MaxConcurrentPasswordHashes
  std::chrono::milliseconds hash_wait{2000};    // PasswordHashWaitMs: then the login is refused
  // Each waiting login holds a handler thread: with the hashing ones they
  // must leave some of the HTTP server's HandlerThreads (4) to other clients.
  std::size_t waiting_logins = 1;               // MaxWaitingLogins: beyond it, refused at once
};

struct DispatcherLimits {
  SessionLimits sessions;
  LoginLimits logins;
};

}  // namespace dedi::service
