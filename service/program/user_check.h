// SPDX-License-Identifier: Apache-2.0
// The login rule shared by program clients and browsers: exactly one user row
// whose name matches, the password verified against its hash, and an
// administrator from another computer only while remote administration is on.
// It takes a password hash's time whether the name exists or not, and a
// second one when a successful login replaces a hash of an older form; callers
// run it outside the request lock and within a slot of the hash gate.
#pragma once

#include <string>

namespace dedi::service {

class ConfigDb;
struct UserRow;

enum class LoginVerdict {
  Accepted,
  Refused,              // no such user, wrong password, database error
  RemoteAdminRefused,   // administrator from another computer, RemoteWeb off
};

// Only the address 127.0.0.1 counts as local. An accepted login's row (with
// the hash that replaced one of an older form) goes
// to `granted`, when given.
LoginVerdict CheckUser(ConfigDb& db, const std::string& usr, const std::string& pwd, const std::string& remote_addr,
                       UserRow* granted = nullptr);
// Makes the stand-in hash for unknown names now rather than at the first login.
void PrepareUserCheck();

}  // namespace dedi::service
