// SPDX-License-Identifier: Apache-2.0
// Every request and every session event runs here under one lock, so the
// device registry, the counters and the sessions are used by one thread at a
// time. Finds or starts the request's session, then routes it. Password
// hashes (logins, new passwords) run outside the lock, a few at a time.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "http/web_types.h"
#include "login/login_throttle.h"
#include "login/service_limits.h"
#include "login/service_state.h"
#include "login/session_store.h"
#include "http/allowed_hosts.h"
#include "program/actions.h"

namespace dedi::service {

struct DispatchResult {
  WebAnswer answer;
  std::string new_session_id;  // set when the request started a session or a login renewed it
};

class RequestDispatcher {
 public:
  // `hosts`: the names requests may give in Host; others are answered 421.
  RequestDispatcher(ServiceState& state, std::chrono::milliseconds session_timeout,
                    const DispatcherLimits& limits = {}, AllowedHosts hosts = {});

  // `cookie_session_id` is the IDHTTPSESSIONID the request carried, if any.
  DispatchResult Handle(const WebRequest& request, const std::string& cookie_session_id,
                        SessionClock::time_point now = SessionClock::now());

  // Handle, for a command of a live session that touches no key, when the
  // lock is free at once; otherwise nothing, and Handle must run elsewhere.
  // Never waits, so an I/O thread may call it.
  std::optional<DispatchResult> TryHandleAtOnce(const WebRequest& request, const std::string& cookie_session_id,
                                                SessionClock::time_point now = SessionClock::now());

  // Ends the sessions idle past the time-out or past their lifetime, with
  // their bookkeeping.
  void EndIdleSessions(SessionClock::time_point now = SessionClock::now());
  // Lets the logins see the changes of the users by other processes (the
  // administration commands); without a call they see only this process's.
  void NoticeDatabaseChanges();
  // Ends every session at once without bookkeeping (the service is stopping).
  void EndAllSessions();

  // The lock itself, for the start sequence and for readers of the state.
  std::mutex& Lock() { return lock_; }
  std::chrono::milliseconds SessionTimeout() const { return state_.sessions.IdleTimeout(); }

 private:
  // The request's live session, or a new one (then noted in `result`).
  Session& EnterSession(const WebRequest& request, const std::string& cookie_session_id,
                        SessionClock::time_point now, DispatchResult& result);
  Session& StartSession(const std::string& remote_addr, SessionClock::time_point now);
  // A login lasts while the user's row is as it was at the login: true when
  // that was seen at the database's current users version.
  bool GrantChecked(const Session& session) const;
  // Looks at the row again: still so, or the session is logged out. With
  // `adopt_changes` (changes this session made itself) the row is taken as
  // it is now, as long as it exists.
  void CheckGrant(Session& session, bool adopt_changes = false);
  DispatchResult HandleLogin(const WebRequest& request, const std::string& cookie_session_id, LoginKind kind,
                       SessionClock::time_point now);

  std::mutex lock_;
  ServiceState& state_;
  const AllowedHosts hosts_;
  LoginThrottle throttle_;
};

}  // namespace dedi::service
