// SPDX-License-Identifier: Apache-2.0
#include "login/password_hash.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

#include "login/pbkdf2_password.h"

namespace dedi::service {
namespace {

void InitSodium() {
  // sodium_init returns 1 when already initialised, so calling it before every hash or check is
  // harmless; only a negative result means failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace

// Linux: libsodium's Argon2id at its interactive cost (2 passes, 64 MiB).
std::string HashPassword(std::string_view password) {
  InitSodium();
  std::array<char, crypto_pwhash_STRBYTES> hash{};
  if (crypto_pwhash_str(hash.data(), password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw std::runtime_error("not enough memory to hash the password");
  // crypto_pwhash_str writes a NUL-terminated string, and the std::string ends at that NUL.
  return std::string(hash.data());
}

bool VerifyPassword(const std::string& stored_hash, std::string_view password) {
  // Any string that is not PBKDF2 goes to libsodium, which reads the cost from the stored string.
  if (IsPbkdf2Hash(stored_hash)) return VerifyPbkdf2Password(stored_hash, password);
  InitSodium();
  // A stored string of STRBYTES or more cannot be a NUL-terminated string that fits libsodium's
  // buffer, so it is refused before the call.
  if (stored_hash.size() >= crypto_pwhash_STRBYTES) return false;
  return crypto_pwhash_str_verify(stored_hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace dedi::service
