// SPDX-License-Identifier: Apache-2.0
#include "program/user_check.h"

#include "login/password_hash.h"
#include "platform/config_db.h"

namespace dedi::service {
namespace {

// For a database without users: made once, as new hashes are made here.
const std::string& DummyHash(const PasswordHashing& hashing) {
  static const std::string hash = HashPassword(GeneratePassword(), hashing);
  return hash;
}

// Names that match no row are verified against the stored hash of some user
// (whose outcome counts for nothing), so that the answer takes as long as for
// a known name, in the scheme and at the cost of this database's hashes,
// whichever service wrote them: its time tells nothing.
std::string StandInHash(ConfigDb& db) {
  if (auto stored = db.AnyPasswordHash()) return std::move(*stored);
  return DummyHash(db.Hashing());
}

}  // namespace

LoginVerdict CheckUser(ConfigDb& db, const std::string& usr, const std::string& pwd,
                       const std::string& remote_addr, UserRow* granted) {
  try {
    const auto rows = db.FindUsers(usr);
    const bool verified = VerifyPassword(rows.size() == 1 ? rows.front().PasswordHash : StandInHash(db), pwd);
    if (rows.size() != 1 || !verified) return LoginVerdict::Refused;
    const bool admin = rows.front().Admin || IsAdminName(rows.front().Username);
    if (remote_addr != "127.0.0.1" && admin && !db.ReadConfig().RemoteWeb) return LoginVerdict::RemoteAdminRefused;
    if (granted) *granted = rows.front();
    return LoginVerdict::Accepted;
  } catch (const DatabaseError&) {
    return LoginVerdict::Refused;
  }
}

void PrepareUserCheck(const ConfigDb& db) { DummyHash(db.Hashing()); }

}  // namespace dedi::service
