// SPDX-License-Identifier: Apache-2.0
// HTTP sessions: an unguessable id carried in the cookie "IDHTTPSESSIONID",
// bound to the address that started it, ended after an idle time-out and, however
// busy, after a lifetime. The table is bounded: a full table ends its longest
// idle session that is not logged in to make room (or, when all are logged
// in, the longest idle one).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace dedi::service {

inline constexpr const char* kSessionCookieName = "IDHTTPSESSIONID";
inline constexpr const char* kUserValue = "usr";
inline constexpr const char* kSerialValue = "serial";
inline constexpr const char16_t* kNoSerial = u"0.0.0.0";

using SessionClock = std::chrono::steady_clock;

// What a login was granted on: the user's row as it was then. A login lasts
// only while the row stays so (no removal, no new password, the same Admin flag).
struct LoginGrant {
  std::string username;       // as the login named it
  std::string password_hash;  // as stored
  bool admin = false;
  std::uint64_t checked = 0;  // the database's users version it was last found good at
};

struct Session {
  std::string id;
  std::string remote_addr;
  SessionClock::time_point started;
  SessionClock::time_point last_used;
  std::map<std::string, std::u16string> values;
  std::string form_token;  // embedded in the administration forms; made on first use
  LoginGrant grant;        // while logged in

  // Empty when the value is not set.
  std::u16string Value(const std::string& name) const;
  bool LoggedIn() const { return !Value(kUserValue).empty(); }
};

class SessionStore {
 public:
  explicit SessionStore(std::chrono::milliseconds idle_timeout, std::size_t max_sessions = 10000,
                        std::chrono::milliseconds max_lifetime = kDefaultMaxLifetime)
      : idle_timeout_(idle_timeout), max_sessions_(max_sessions), max_lifetime_(max_lifetime) {}
  SessionStore(const SessionStore&) = delete;
  SessionStore& operator=(const SessionStore&) = delete;
  void Configure(std::chrono::milliseconds idle_timeout, std::size_t max_sessions,
                 std::chrono::milliseconds max_lifetime) {
    idle_timeout_ = idle_timeout;
    max_sessions_ = max_sessions;
    max_lifetime_ = max_lifetime;
  }

  // SessionMaxLifetimeMs: a working day, more than any login needs.
  static constexpr std::chrono::milliseconds kDefaultMaxLifetime{12 * 60 * 60 * 1000};

  // The live session with this id that was started from `remote_addr`, with
  // its idle time restarted; nullptr otherwise (also past its lifetime).
  Session* Find(const std::string& id, const std::string& remote_addr, SessionClock::time_point now);

  // A new session with a fresh random id. Call MakeRoom first when Full().
  Session& Start(const std::string& remote_addr, SessionClock::time_point now);

  bool Full() const { return by_id_.size() >= max_sessions_; }
  // Removes and returns the session to end for room: the longest idle one
  // that is not logged in, else the longest idle one.
  Session MakeRoom();
  // Removes and returns the session with this id, if it exists.
  std::optional<Session> End(const std::string& id);

  // Removes and returns the sessions idle for longer than the time-out or
  // older than their lifetime.
  std::vector<Session> TakeExpired(SessionClock::time_point now);

  // Ends every session at once, without session-end bookkeeping.
  void Clear();

  // Longest idle first.
  void ForEach(const std::function<void(const Session&)>& visit) const;
  std::size_t Count() const { return by_id_.size(); }
  std::chrono::milliseconds IdleTimeout() const { return idle_timeout_; }

 private:
  Session Remove(std::list<Session>::iterator at);

  bool Expired(const Session& session, SessionClock::time_point now) const {
    return now - session.last_used > idle_timeout_ || now - session.started > max_lifetime_;
  }

  std::chrono::milliseconds idle_timeout_;
  std::size_t max_sessions_;
  std::chrono::milliseconds max_lifetime_;
  std::list<Session> by_use_;  // longest idle first: every use moves a session to the end
  std::unordered_map<std::string, std::list<Session>::iterator> by_id_;
};

// 128 random bits from the system's CSPRNG, as 32 hexadecimal digits.
std::string NewSessionId();

// The Set-Cookie header value that hands a browser or program its session:
// out of reach of page scripts, not sent along by other sites' forms, and
// over HTTPS only when it came over HTTPS.
std::string SessionCookie(const std::string& session_id, bool secure);

// The session id in a Cookie header value, empty when there is none.
std::string SessionIdFromCookieHeader(const std::string& cookie_header);

}  // namespace dedi::service
