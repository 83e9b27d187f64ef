// SPDX-License-Identifier: Apache-2.0
#include "login/session_store.h"

#include <array>
#include <cstdint>
#include <iterator>

#include "login/platform_crypto.h"

namespace dedi::service {

std::u16string Session::Value(const std::string& name) const {
  auto it = values.find(name);
  // A missing name and one set to an empty string both give an empty result, so LoggedIn treats
  // them alike.
  return it == values.end() ? std::u16string() : it->second;
}

Session* SessionStore::Find(const std::string& id, const std::string& remote_addr, SessionClock::time_point now) {
  if (id.empty()) return nullptr;
  const auto found = by_id_.find(id);
  if (found == by_id_.end()) return nullptr;
  const auto at = found->second;
  // A session presented from another address is refused but left in place for its own client.
  if (at->remote_addr != remote_addr) return nullptr;
  if (Expired(*at, now)) return nullptr;  // about to be swept
  at->last_used = now;
  // splice relinks the node at the end without copying, and list iterators stay valid, so the
  // iterator held in by_id_ stays right.
  by_use_.splice(by_use_.end(), by_use_, at);
  return &*at;
}

Session& SessionStore::Start(const std::string& remote_addr, SessionClock::time_point now) {
  Session session;
  do {
    session.id = NewSessionId();
  } while (by_id_.contains(session.id));
  session.remote_addr = remote_addr;
  session.started = now;
  session.last_used = now;
  const auto at = by_use_.insert(by_use_.end(), std::move(session));
  by_id_.emplace(at->id, at);
  return *at;
}

Session SessionStore::MakeRoom() {
  auto victim = by_use_.begin();
  // Scans from the longest idle end: with A logged in and B, C not, B is removed; when every
  // session is logged in the victim stays begin(), the longest idle one.
  for (auto at = by_use_.begin(); at != by_use_.end(); ++at) {
    if (!at->LoggedIn()) {
      victim = at;
      break;
    }
  }
  return Remove(victim);
}

std::optional<Session> SessionStore::End(const std::string& id) {
  const auto found = by_id_.find(id);
  if (found == by_id_.end()) return std::nullopt;
  return Remove(found->second);
}

std::vector<Session> SessionStore::TakeExpired(SessionClock::time_point now) {
  // The front loop stops at the first session used within the time-out, as every later one in the
  // list was used more recently.
  std::vector<Session> expired;
  while (!by_use_.empty() && now - by_use_.front().last_used > idle_timeout_) expired.push_back(Remove(by_use_.begin()));
  // The busy ones past their lifetime may be anywhere.
  for (auto at = by_use_.begin(); at != by_use_.end();) {
    // next is taken before Remove erases the node `at` points to.
    const auto next = std::next(at);
    if (now - at->started > max_lifetime_) expired.push_back(Remove(at));
    at = next;
  }
  return expired;
}

void SessionStore::Clear() {
  by_id_.clear();
  by_use_.clear();
}

void SessionStore::ForEach(const std::function<void(const Session&)>& visit) const {
  for (const Session& session : by_use_) visit(session);
}

Session SessionStore::Remove(std::list<Session>::iterator at) {
  // The session is moved out first, so by_id_ is erased by the moved-out copy's id rather than by
  // the moved-from node's.
  Session session = std::move(*at);
  by_id_.erase(session.id);
  by_use_.erase(at);
  return session;
}

std::string NewSessionId() {
  std::array<std::uint8_t, 16> bytes{};
  FillRandom(bytes);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (const std::uint8_t byte : bytes) {
    // High nibble first, so byte 0xA7 becomes "a7" and the 16 bytes give 32 characters.
    id += kHex[byte >> 4];
    id += kHex[byte & 0x0F];
  }
  return id;
}

std::string SessionCookie(const std::string& session_id, bool secure) {
  // With id "ab" and secure false this yields "IDHTTPSESSIONID=ab; Path=/; HttpOnly;
  // SameSite=Lax".
  return std::string(kSessionCookieName) + "=" + session_id + "; Path=/; HttpOnly; SameSite=Lax" +
         (secure ? "; Secure" : "");
}

std::string SessionIdFromCookieHeader(const std::string& cookie_header) {
  const std::string name = std::string(kSessionCookieName) + "=";
  std::size_t pos = 0;
  while (pos < cookie_header.size()) {
    while (pos < cookie_header.size() && (cookie_header[pos] == ' ' || cookie_header[pos] == ';')) ++pos;
    std::size_t end = cookie_header.find(';', pos);
    if (end == std::string::npos) end = cookie_header.size();
    // The name must start right at the pair, so "XIDHTTPSESSIONID=1" does not match; for "a=1;
    // IDHTTPSESSIONID=ff" the result is "ff", and the first matching pair wins.
    if (cookie_header.compare(pos, name.size(), name) == 0)
      return cookie_header.substr(pos + name.size(), end - pos - name.size());
    pos = end;
  }
  return {};
}

}  // namespace dedi::service
