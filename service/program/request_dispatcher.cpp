// SPDX-License-Identifier: Apache-2.0
#include "program/request_dispatcher.h"

#include "commands/command_protocol.h"
#include "http/request_text.h"
#include "platform/config_db.h"
#include "platform/service_log.h"
#include "program/request_router.h"

namespace dedi::service {
namespace {

// User names come from outside: no control characters, and not too long, in a log line.
std::string LoggableName(const std::string& name) {
  constexpr std::size_t kMaxLength = 64;
  std::string text;
  for (const char c : name.substr(0, kMaxLength))
    text += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
  return name.size() > kMaxLength ? text + "..." : text;
}

void LogFailedLogin(const ServiceState& state, const WebRequest& request, const std::string& reason = "") {
  if (!state.folder) return;
  try {
    AppendLogLine(state.folder->ExtractServicePath() + kErrorLogFileName,
                  "Login failed\t" + request.remote_addr + "\t" + LoggableName(request.Param("usr")) + reason);
  } catch (const std::exception&) {
    // A full disk must not turn a refused login into an error answer.
  }
}

}  // namespace

RequestDispatcher::RequestDispatcher(ServiceState& state, std::chrono::milliseconds session_timeout,
                                     const DispatcherLimits& limits)
    : state_(state), throttle_(limits.logins) {
  state_.sessions.Configure(session_timeout, limits.sessions.max_sessions);
  state_.session_log.SetLineLimit(limits.sessions.session_log_lines);
  state_.connections.SetRowLimit(2 * limits.sessions.max_sessions);
  state_.hash_gate.Configure(limits.logins.concurrent_hashes, limits.logins.hash_wait, limits.logins.waiting_logins);
}

DispatchResult RequestDispatcher::Handle(const WebRequest& request, const std::string& cookie_session_id,
                                         SessionClock::time_point now) {
  if (const auto login = LoginActionOf(request)) return HandleLogin(request, cookie_session_id, *login, now);
  DispatchResult result;
  std::function<WebAnswer()> rest;
  {
    std::lock_guard guard(lock_);
    Routed routed = Route(request, EnterSession(request, cookie_session_id, now, result), state_);
    if (!routed.outside_lock) {
      result.answer = std::move(routed.answer);
      return result;
    }
    rest = std::move(routed.outside_lock);
  }
  try {
    result.answer = rest();
  } catch (const std::exception& error) {
    result.answer = ErrorAnswer(error);
  }
  return result;
}

DispatchResult RequestDispatcher::HandleLogin(const WebRequest& request, const std::string& cookie_session_id,
                                              LoginKind kind, SessionClock::time_point now) {
  DispatchResult result;
  std::string session_id;
  ConfigDb* db = nullptr;
  {
    std::lock_guard guard(lock_);
    session_id = EnterSession(request, cookie_session_id, now, result).id;
    if (throttle_.Blocked(request.remote_addr, now)) {
      result.answer = LoginAnswerFor(kind, LoginVerdict::Refused);
      return result;
    }
    db = state_.db;
  }
  LoginVerdict verdict = LoginVerdict::Refused;
  const bool checked = db && state_.hash_gate.Run([&] {
    verdict = CheckUser(*db, request.Param("usr"), request.Param("pwd"), request.remote_addr);
  });

  std::lock_guard guard(lock_);
  if (db && !checked) {  // a flood of logins, not this client's mistake: no mark against its address
    LogFailedLogin(state_, request, "\tbusy: too many logins at once");
    result.answer = LoginAnswerFor(kind, verdict);
    return result;
  }
  if (verdict != LoginVerdict::Accepted) {
    throttle_.RecordFailure(request.remote_addr, now);
    LogFailedLogin(state_, request);
    result.answer = LoginAnswerFor(kind, verdict);
    return result;
  }
  // A login gets a new session id, so an id learnt before the login is worth nothing.
  if (auto old = state_.sessions.End(session_id)) OnSessionEnd(state_, *old);
  Session& session = StartSession(request.remote_addr, now);
  LogIn(state_, session, DecodeRequestText(request.Param("usr")), kind == LoginKind::Program);
  result.new_session_id = session.id;
  result.answer = LoginAnswerFor(kind, verdict);
  return result;
}

Session& RequestDispatcher::EnterSession(const WebRequest& request, const std::string& cookie_session_id,
                                         SessionClock::time_point now, DispatchResult& result) {
  if (Session* session = state_.sessions.Find(cookie_session_id, request.remote_addr, now)) return *session;
  Session& session = StartSession(request.remote_addr, now);
  result.new_session_id = session.id;
  return session;
}

std::optional<DispatchResult> RequestDispatcher::TryHandleAtOnce(const WebRequest& request,
                                                                 const std::string& cookie_session_id,
                                                                 SessionClock::time_point now) {
  if (!IsStateOnlyCommand(request)) return std::nullopt;
  std::unique_lock guard(lock_, std::try_to_lock);
  if (!guard.owns_lock()) return std::nullopt;
  // A new session has bookkeeping of its own: Handle does that.
  Session* session = state_.sessions.Find(cookie_session_id, request.remote_addr, now);
  if (!session) return std::nullopt;
  DispatchResult result;
  result.answer = Route(request, *session, state_).answer;  // a command has no slow rest
  return result;
}

Session& RequestDispatcher::StartSession(const std::string& remote_addr, SessionClock::time_point now) {
  while (state_.sessions.Full()) OnSessionEnd(state_, state_.sessions.MakeRoom());
  Session& session = state_.sessions.Start(remote_addr, now);
  OnSessionStart(state_, session);
  return session;
}

void RequestDispatcher::EndIdleSessions(SessionClock::time_point now) {
  std::lock_guard guard(lock_);
  for (const Session& session : state_.sessions.TakeExpired(now)) OnSessionEnd(state_, session);
}

void RequestDispatcher::EndAllSessions() {
  std::lock_guard guard(lock_);
  state_.sessions.Clear();
}

}  // namespace dedi::service
