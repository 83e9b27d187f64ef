// SPDX-License-Identifier: Apache-2.0
// User passwords are kept only as salted, memory-hard hashes: Argon2id in
// the encoded form "$argon2id$v=19$m=65536,t=2,p=1$<salt>$<hash>" on both
// systems (libsodium's on Linux, the reference implementation on Windows),
// so a database moves between them with its logins. The PBKDF2 form that
// earlier Windows services wrote is still checked.
#pragma once

#include <string>
#include <string_view>

namespace dedi::service {

std::string HashPassword(std::string_view password);
// True only when `password` is exactly the one that was hashed.
bool VerifyPassword(const std::string& stored_hash, std::string_view password);
// A stored hash of an older form, to be made anew at the next successful login.
inline bool NeedsRehash(std::string_view stored_hash) { return !stored_hash.starts_with("$argon2id$"); }
// A random password of letters and digits for a new account.
std::string GeneratePassword(std::size_t length = 20);

}  // namespace dedi::service
