// SPDX-License-Identifier: Apache-2.0
#include "program/user_check.h"

#include <exception>

#include "login/password_hash.h"
#include "platform/config_db.h"

namespace dedi::service {
namespace {

// Names that match no row are verified against this, so that the answer
// takes as long as for a known name and its time tells nothing. Made once.
const std::string& DummyHash() {
  static const std::string hash = HashPassword(GeneratePassword());
  return hash;
}

// A hash of an older form is made anew now that the password is known; the
// login stands even if the database cannot take the new hash.
void Rehash(ConfigDb& db, const UserRow& row, const std::string& pwd) {
  if (!NeedsRehash(row.PasswordHash)) return;
  try {
    db.ReplacePasswordHash(row.Username, row.PasswordHash, HashPassword(pwd));
  } catch (const std::exception&) {
  }
}

}  // namespace

LoginVerdict CheckUser(ConfigDb& db, const std::string& usr, const std::string& pwd,
                       const std::string& remote_addr) {
  try {
    const auto rows = db.FindUsers(usr);
    const bool verified = VerifyPassword(rows.size() == 1 ? rows.front().PasswordHash : DummyHash(), pwd);
    if (rows.size() != 1 || !verified) return LoginVerdict::Refused;
    Rehash(db, rows.front(), pwd);
    const bool admin = rows.front().Admin || IsAdminName(rows.front().Username);
    if (remote_addr != "127.0.0.1" && admin && !db.ReadConfig().RemoteWeb) return LoginVerdict::RemoteAdminRefused;
    return LoginVerdict::Accepted;
  } catch (const DatabaseError&) {
    return LoginVerdict::Refused;
  }
}

void PrepareUserCheck() { DummyHash(); }

}  // namespace dedi::service
