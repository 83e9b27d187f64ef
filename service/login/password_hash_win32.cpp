// SPDX-License-Identifier: Apache-2.0
// Windows: Argon2id through the reference implementation, in the same
// encoded form and with the same cost as libsodium writes on Linux, so a
// database crosses between the two with its logins.
#include <argon2.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "login/password_hash.h"
#include "login/pbkdf2_password.h"
#include "login/platform_crypto.h"

namespace dedi::service {
namespace {

// libsodium's crypto_pwhash_*_INTERACTIVE: 2 passes over 64 MiB, one lane.
constexpr std::uint32_t kPasses = 2;
constexpr std::uint32_t kMemoryKiB = 64 * 1024;
constexpr std::uint32_t kLanes = 1;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;

}  // namespace

// Argon2 writes the encoded form's terminating NUL into the buffer it sized.
std::string HashPassword(std::string_view password) {
  std::array<std::uint8_t, kSaltBytes> salt{};
  FillRandom(salt);
  const std::size_t length = argon2_encodedlen(kPasses, kMemoryKiB, kLanes, kSaltBytes, kHashBytes, Argon2_id);
  std::string encoded(length, '\0');
  const int status = argon2id_hash_encoded(kPasses, kMemoryKiB, kLanes, password.data(), password.size(),
                                           salt.data(), salt.size(), kHashBytes, encoded.data(), encoded.size());
  if (status != ARGON2_OK) throw std::runtime_error(std::string("Argon2id failed: ") + argon2_error_message(status));
  encoded.resize(encoded.find('\0'));
  return encoded;
}

bool VerifyPassword(const std::string& stored_hash, std::string_view password) {
  if (IsPbkdf2Hash(stored_hash)) return VerifyPbkdf2Password(stored_hash, password);
  if (!stored_hash.starts_with("$argon2id$")) return false;
  return argon2id_verify(stored_hash.c_str(), password.data(), password.size()) == ARGON2_OK;
}

}  // namespace dedi::service
