/*
 * Keeps sessions in a map from id to an owned Session, so the reference returned by Start stays
 * valid while its entry lives. Find checks the id, the address and the idle time on each lookup
 * and restarts the idle time. TakeExpired moves idle sessions out to the caller for their
 * session-end handling. Ids are random bytes written as lowercase hex.
 */
#include "session_store.h"

#include <array>
#include <cstdint>

#include "platform_crypto.h"

namespace dedi::service {

std::u16string Session::Value(const std::string& name) const {
  auto it = values.find(name);
  return it == values.end() ? std::u16string() : it->second;
}

Session* SessionStore::Find(const std::string& id, const std::string& remote_addr, SessionClock::time_point now) {
  if (id.empty()) return nullptr;
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return nullptr;
  Session& session = *it->second;
  // The right id from another address is not a match.
  if (session.remote_addr != remote_addr) return nullptr;
  // The session stays stored until TakeExpired removes it.
  if (now - session.last_used > idle_timeout_) return nullptr;  // expired, about to be swept
  session.last_used = now;
  return &session;
}

Session& SessionStore::Start(const std::string& remote_addr, SessionClock::time_point now) {
  auto session = std::make_unique<Session>();
  // Drawn again until the id is not already in use.
  do {
    session->id = NewSessionId();
  } while (sessions_.contains(session->id));
  session->remote_addr = remote_addr;
  session->last_used = now;
  // Taken before the move; the unique_ptr keeps the Session's address unchanged inside the map.
  Session& started = *session;
  sessions_.emplace(started.id, std::move(session));
  return started;
}

std::vector<Session> SessionStore::TakeExpired(SessionClock::time_point now) {
  std::vector<Session> expired;
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    if (now - it->second->last_used > idle_timeout_) {
      expired.push_back(std::move(*it->second));
      it = sessions_.erase(it);
    } else {
      ++it;
    }
  }
  return expired;
}

std::string NewSessionId() {
  std::array<std::uint8_t, 16> bytes{};
  FillRandom(bytes);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (const std::uint8_t byte : bytes) {
    // High nibble first, so byte 0x3F becomes "3f".
    id += kHex[byte >> 4];
    id += kHex[byte & 0x0F];
  }
  return id;
}

std::string SessionIdFromCookieHeader(const std::string& cookie_header) {
  const std::string name = std::string(kSessionCookieName) + "=";
  std::size_t pos = 0;
  while (pos < cookie_header.size()) {
    while (pos < cookie_header.size() && (cookie_header[pos] == ' ' || cookie_header[pos] == ';')) ++pos;
    std::size_t end = cookie_header.find(';', pos);
    if (end == std::string::npos) end = cookie_header.size();
    // For "a=1; IDHTTPSESSIONID=ab12" this returns "ab12". A present but empty value returns "",
    // the same as no cookie.
    if (cookie_header.compare(pos, name.size(), name) == 0)
      return cookie_header.substr(pos + name.size(), end - pos - name.size());
    pos = end;
  }
  return {};
}

}  // namespace dedi::service
