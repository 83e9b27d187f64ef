/*
 * Runs each request and each session event under one mutex, so the session store and the shared
 * state are touched by one thread at a time. Handle looks the session up by cookie id, remote
 * address and time; when none is found it starts one, runs OnSessionStart, and returns the new id
 * for the cookie before routing the request. EndIdleSessions gives each expired session its
 * OnSessionEnd bookkeeping, while EndAllSessions clears the store without it.
 */
#include "request_dispatcher.h"

#include "request_router.h"

namespace dedi::service {

DispatchResult RequestDispatcher::Handle(const WebRequest& request, const std::string& cookie_session_id,
                                         SessionClock::time_point now) {
  std::lock_guard guard(lock_);
  DispatchResult result;
  Session* session = sessions_.Find(cookie_session_id, request.remote_addr, now);
  if (!session) {
    session = &sessions_.Start(request.remote_addr, now);
    OnSessionStart(state_, *session);
    result.new_session_id = session->id;
  }
  result.answer = Route(request, *session, state_);
  return result;
}

void RequestDispatcher::EndIdleSessions(SessionClock::time_point now) {
  std::lock_guard guard(lock_);
  for (const Session& session : sessions_.TakeExpired(now)) OnSessionEnd(state_, session);
}

void RequestDispatcher::EndAllSessions() {
  std::lock_guard guard(lock_);
  sessions_.Clear();
}

}  // namespace dedi::service
