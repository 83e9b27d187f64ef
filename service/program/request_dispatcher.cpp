// SPDX-License-Identifier: Apache-2.0
#include "program/request_dispatcher.h"

#include "commands/command_protocol.h"
#include "http/request_text.h"
#include "login/form_guard.h"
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

// The answer to a request whose Host names no name of this service.
WebAnswer MisdirectedAnswer() {
  WebAnswer answer;
  answer.status = 421;
  answer.content_type = "text/plain; charset=US-ASCII";
  answer.body = "This service does not answer to the name in the Host header; its administrator may add the "
                "name to AllowedHosts.";
  return answer;
}

}  // namespace

RequestDispatcher::RequestDispatcher(ServiceState& state, std::chrono::milliseconds session_timeout,
                                     const DispatcherLimits& limits, AllowedHosts hosts)
    : state_(state), hosts_(std::move(hosts)), throttle_(limits.logins) {
  state_.sessions.Configure(session_timeout, limits.sessions.max_sessions, limits.sessions.max_lifetime);
  state_.session_log.SetLineLimit(limits.sessions.session_log_lines);
  state_.connections.SetRowLimit(2 * limits.sessions.max_sessions);
  state_.hash_gate.Configure(limits.logins.concurrent_hashes, limits.logins.hash_wait, limits.logins.waiting_logins);
}

DispatchResult RequestDispatcher::Handle(const WebRequest& request, const std::string& cookie_session_id,
                                         SessionClock::time_point now) {
  if (!hosts_.Allows(request.host)) return {MisdirectedAnswer(), {}};
  if (const auto login = LoginActionOf(request)) return HandleLogin(request, cookie_session_id, *login, now);
  DispatchResult result;
  std::function<WebAnswer()> rest;
  std::string session_id;
  {
    std::lock_guard guard(lock_);
    Session& session = EnterSession(request, cookie_session_id, now, result);
    session_id = session.id;
    Routed routed = Route(request, session, state_);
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
  // The slow rest changed the users (a password): the session that made the
  // change keeps its own login, whatever it changed.
  std::lock_guard guard(lock_);
  if (Session* session = state_.sessions.Find(session_id, request.remote_addr, now)) CheckGrant(*session, true);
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
    // A login form of another site would log a browser in to an account of
    // that site's choosing (whose session it could then watch).
    if (!FromThisSite(request)) {
      LogFailedLogin(state_, request, "\tsent from another site");
      result.answer = LoginAnswerFor(kind, LoginVerdict::Refused);
      return result;
    }
    if (throttle_.Blocked(request.remote_addr, now)) {
      result.answer = LoginAnswerFor(kind, LoginVerdict::Refused);
      return result;
    }
    db = state_.db;
  }
  LoginVerdict verdict = LoginVerdict::Refused;
  UserRow row;
  // Taken before the row is read: a change meanwhile makes the login look again.
  const std::uint64_t users_version = db ? db->UsersVersion() : 0;
  const SessionClock::time_point hashing_started = SessionClock::now();
  const bool checked = db && state_.hash_gate.Run([&] {
    verdict = CheckUser(*db, request.Param("usr"), request.Param("pwd"), request.remote_addr, &row);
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
  // Its time starts when the login is done: a hash that waited long on a busy
  // machine must not hand out a session already idle past its time-out.
  Session& session = StartSession(request.remote_addr, now + (SessionClock::now() - hashing_started));
  LogIn(state_, session, DecodeRequestText(request.Param("usr")), kind == LoginKind::Program,
        LoginGrant{request.Param("usr"), std::move(row.PasswordHash), row.Admin, users_version});
  result.new_session_id = session.id;
  result.answer = LoginAnswerFor(kind, verdict);
  return result;
}

Session& RequestDispatcher::EnterSession(const WebRequest& request, const std::string& cookie_session_id,
                                         SessionClock::time_point now, DispatchResult& result) {
  if (Session* session = state_.sessions.Find(cookie_session_id, request.remote_addr, now)) {
    if (!GrantChecked(*session)) CheckGrant(*session);
    return *session;
  }
  Session& session = StartSession(request.remote_addr, now);
  result.new_session_id = session.id;
  return session;
}

std::optional<DispatchResult> RequestDispatcher::TryHandleAtOnce(const WebRequest& request,
                                                                 const std::string& cookie_session_id,
                                                                 SessionClock::time_point now) {
  if (!hosts_.Allows(request.host)) return DispatchResult{MisdirectedAnswer(), {}};
  if (!IsStateOnlyCommand(request)) return std::nullopt;
  std::unique_lock guard(lock_, std::try_to_lock);
  if (!guard.owns_lock()) return std::nullopt;
  // A new session has bookkeeping of its own, and a login to look at again
  // a database query: Handle does those.
  Session* session = state_.sessions.Find(cookie_session_id, request.remote_addr, now);
  if (!session || !GrantChecked(*session)) return std::nullopt;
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

bool RequestDispatcher::GrantChecked(const Session& session) const {
  return !session.LoggedIn() || !state_.db || session.grant.checked == state_.db->UsersVersion();
}

void RequestDispatcher::CheckGrant(Session& session, bool adopt_changes) {
  if (!session.LoggedIn() || !state_.db) return;
  const std::uint64_t version = state_.db->UsersVersion();
  try {
    const auto rows = state_.db->FindUsers(session.grant.username);
    if (rows.size() == 1) {
      const UserRow& row = rows.front();
      if (adopt_changes) {
        session.grant.password_hash = row.PasswordHash;
        session.grant.admin = row.Admin;
      }
      if (row.PasswordHash == session.grant.password_hash && row.Admin == session.grant.admin) {
        session.grant.checked = version;
        return;
      }
    }
  } catch (const DatabaseError&) {
    // Unreadable: the login cannot be shown to hold.
  }
  LogOut(state_, session);
}

void RequestDispatcher::NoticeDatabaseChanges() {
  ConfigDb* db = nullptr;
  {
    std::lock_guard guard(lock_);
    db = state_.db;
  }
  // Outside the lock: the look may wait while another process writes.
  if (db) db->NoticeChangesByOthers();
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
