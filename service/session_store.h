// HTTP sessions: an unguessable id carried in the cookie "IDHTTPSESSIONID",
// bound to the address that started it, ended after an idle time-out.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dedi::service {

inline constexpr const char* kSessionCookieName = "IDHTTPSESSIONID";
inline constexpr const char* kUserValue = "usr";
inline constexpr const char* kSerialValue = "serial";
inline constexpr const char16_t* kNoSerial = u"0.0.0.0";

using SessionClock = std::chrono::steady_clock;

struct Session {
  std::string id;
  std::string remote_addr;
  SessionClock::time_point last_used;
  std::map<std::string, std::u16string> values;

  // Empty when the value is not set.
  std::u16string Value(const std::string& name) const;
};

class SessionStore {
 public:
  explicit SessionStore(std::chrono::milliseconds idle_timeout) : idle_timeout_(idle_timeout) {}

  // The live session with this id that was started from `remote_addr`, with
  // its idle time restarted; nullptr otherwise.
  Session* Find(const std::string& id, const std::string& remote_addr, SessionClock::time_point now);

  // A new session with a fresh random id.
  Session& Start(const std::string& remote_addr, SessionClock::time_point now);

  // Removes and returns the sessions idle for longer than the time-out.
  std::vector<Session> TakeExpired(SessionClock::time_point now);

  // Ends every session at once, without session-end bookkeeping.
  void Clear() { sessions_.clear(); }

  std::size_t Count() const { return sessions_.size(); }
  std::chrono::milliseconds IdleTimeout() const { return idle_timeout_; }

 private:
  std::chrono::milliseconds idle_timeout_;
  std::map<std::string, std::unique_ptr<Session>> sessions_;
};

// 128 random bits from the system's CSPRNG, as 32 hexadecimal digits.
std::string NewSessionId();

// The session id in a Cookie header value, empty when there is none.
std::string SessionIdFromCookieHeader(const std::string& cookie_header);

}  // namespace dedi::service
