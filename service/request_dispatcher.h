// Every request and every session event runs here under one lock, so the
// device registry, the database and the counters are used by one thread at a
// time. Finds or starts the request's session, then routes it.
#pragma once

#include <chrono>
#include <mutex>
#include <string>

#include "service_state.h"
#include "session_store.h"
#include "web_types.h"

namespace dedi::service {

struct DispatchResult {
  WebAnswer answer;
  std::string new_session_id;  // set when the request started a session
};

class RequestDispatcher {
 public:
  RequestDispatcher(ServiceState& state, std::chrono::milliseconds session_timeout)
      : state_(state), sessions_(session_timeout) {}

  // `cookie_session_id` is the IDHTTPSESSIONID the request carried, if any.
  DispatchResult Handle(const WebRequest& request, const std::string& cookie_session_id,
                        SessionClock::time_point now = SessionClock::now());

  // Ends the sessions idle past the time-out, with their bookkeeping.
  void EndIdleSessions(SessionClock::time_point now = SessionClock::now());
  // Ends every session at once without bookkeeping (the service is stopping).
  void EndAllSessions();

  // The lock itself, for the start sequence and for readers of the state.
  std::mutex& Lock() { return lock_; }
  std::chrono::milliseconds SessionTimeout() const { return sessions_.IdleTimeout(); }

 private:
  std::mutex lock_;
  ServiceState& state_;
  SessionStore sessions_;
};

}  // namespace dedi::service
