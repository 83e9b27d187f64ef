// SPDX-License-Identifier: Apache-2.0
// Bounds on what clients can make the request dispatcher spend: sessions,
// session log lines, login attempts and password hashes. Each is a setting
// of the settings file (names beside the fields).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <thread>

#include "login/session_store.h"

namespace dedi::service {

struct SessionLimits {
  std::size_t max_sessions = 10000;                // MaxSessions
  std::size_t session_log_lines = 1000;            // SessionLogLines
  // SessionMaxLifetimeMs: a session ends this long after its start, however busy.
  std::chrono::milliseconds max_lifetime = SessionStore::kDefaultMaxLifetime;
};

// Half the cores, at least one.
inline std::size_t DefaultConcurrentHashes() { return std::max(1u, std::thread::hardware_concurrency() / 2); }

struct LoginLimits {
  int failures_allowed = 5;                         // LoginFailuresAllowed, within the window
  std::chrono::milliseconds failure_window{60000};  // LoginFailureWindowMs
  std::chrono::milliseconds lockout{30000};         // LoginLockoutMs: logins refused unchecked
  std::size_t tracked_addresses = 10000;            // LoginTrackedAddresses
  // Each hash takes 64 MiB and 70-220 ms of a core: at most half the cores
  // hash at once, so a burst of logins leaves the others to the requests.
  std::size_t concurrent_hashes = DefaultConcurrentHashes();  // MaxConcurrentPasswordHashes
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
