// SPDX-License-Identifier: Apache-2.0
#include "login/password_hash.h"

#include "login/pbkdf2_password.h"

namespace dedi::service {

// Windows has no libsodium: PBKDF2 through CNG, in a form the Linux service
// reads too. Argon2id hashes written on Linux cannot be checked here.
std::string HashPassword(std::string_view password, const PasswordHashing& hashing) {
  return HashPbkdf2Password(password, hashing.pbkdf2_iterations);
}

bool VerifyPassword(const std::string& stored_hash, std::string_view password) {
  return VerifyPbkdf2Password(stored_hash, password);
}

}  // namespace dedi::service
