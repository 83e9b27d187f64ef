// SPDX-License-Identifier: Apache-2.0
#include "program/user_check.h"

#include "login/password_hash.h"
#include "platform/config_db.h"

namespace dedi::service {
namespace {

// Names that match no row are verified against this, so that the answer
// takes as long as for a known name and its time tells nothing. Made once,
// with the cost of the process's database (it has one).
const std::string& DummyHash(const PasswordHashing& hashing) {
  static const std::string hash = HashPassword(GeneratePassword(), hashing);
  return hash;
}

}  // namespace

LoginVerdict CheckUser(ConfigDb& db, const std::string& usr, const std::string& pwd,
                       const std::string& remote_addr) {
  try {
    const auto rows = db.FindUsers(usr);
    const bool verified = VerifyPassword(rows.size() == 1 ? rows.front().PasswordHash : DummyHash(db.Hashing()), pwd);
    if (rows.size() != 1 || !verified) return LoginVerdict::Refused;
    const bool admin = rows.front().Admin || IsAdminName(rows.front().Username);
    if (remote_addr != "127.0.0.1" && admin && !db.ReadConfig().RemoteWeb) return LoginVerdict::RemoteAdminRefused;
    return LoginVerdict::Accepted;
  } catch (const DatabaseError&) {
    return LoginVerdict::Refused;
  }
}

void PrepareUserCheck(const ConfigDb& db) { DummyHash(db.Hashing()); }

}  // namespace dedi::service
