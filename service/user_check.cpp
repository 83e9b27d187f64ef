#include "user_check.h"

#include "config_db.h"
#include "password_hash.h"

namespace dedi::service {

LoginVerdict CheckUser(ConfigDb& db, const std::string& usr, const std::string& pwd,
                       const std::string& remote_addr) {
  try {
    const auto rows = db.FindUsers(usr);
    // Zero rows and duplicate rows are both refused.
    if (rows.size() != 1) return LoginVerdict::Refused;
    if (!VerifyPassword(rows.front().PasswordHash, pwd)) return LoginVerdict::Refused;
    if (remote_addr != "127.0.0.1" && rows.front().Admin && !db.ReadConfig().RemoteWeb)
      return LoginVerdict::RemoteAdminRefused;
    return LoginVerdict::Accepted;
  } catch (const DatabaseError&) {
    return LoginVerdict::Refused;
  }
}

}  // namespace dedi::service
