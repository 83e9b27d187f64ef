// SPDX-License-Identifier: Apache-2.0
#include "program/user_check.h"

#include <exception>

#include "login/password_hash.h"
#include "platform/config_db.h"

namespace dedi::service {
namespace {

// For a database without users: made once.
const std::string& DummyHash() {
  static const std::string hash = HashPassword(GeneratePassword());
  return hash;
}

// Names that match no row are verified against the stored hash of some user
// (whose outcome counts for nothing), so that the answer takes as long as for
// a known name, in the scheme and at the cost of this database's hashes,
// whichever service wrote them: its time tells nothing.
std::string StandInHash(ConfigDb& db) {
  if (auto stored = db.AnyPasswordHash()) return std::move(*stored);
  return DummyHash();
}

// A hash of an older form is made anew now that the password is known, and
// the row then holds it; the login stands even if the database cannot take it.
void Rehash(ConfigDb& db, UserRow& row, const std::string& pwd) {
  if (!NeedsRehash(row.PasswordHash)) return;
  try {
    std::string renewed = HashPassword(pwd);
    if (db.ReplacePasswordHash(row.Username, row.PasswordHash, renewed)) row.PasswordHash = std::move(renewed);
  } catch (const std::exception&) {
  }
}

}  // namespace

LoginVerdict CheckUser(ConfigDb& db, const std::string& usr, const std::string& pwd,
                       const std::string& remote_addr, UserRow* granted) {
  try {
    auto rows = db.FindUsers(usr);
    const bool verified = VerifyPassword(rows.size() == 1 ? rows.front().PasswordHash : StandInHash(db), pwd);
    if (rows.size() != 1 || !verified) return LoginVerdict::Refused;
    Rehash(db, rows.front(), pwd);
    const bool admin = rows.front().Admin || IsAdminName(rows.front().Username);
    if (remote_addr != "127.0.0.1" && admin && !db.ReadConfig().RemoteWeb) return LoginVerdict::RemoteAdminRefused;
    if (granted) *granted = rows.front();
    return LoginVerdict::Accepted;
  } catch (const DatabaseError&) {
    return LoginVerdict::Refused;
  }
}

void PrepareUserCheck() { DummyHash(); }

}  // namespace dedi::service
