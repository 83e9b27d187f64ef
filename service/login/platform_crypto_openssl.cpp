// SPDX-License-Identifier: Apache-2.0
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <stdexcept>

#include "login/platform_crypto.h"

namespace dedi::service {

void FillRandom(std::span<std::uint8_t> out) {
  // RAND_bytes takes an int length; the || short-circuits, so the cast runs only when the size
  // fits, and any result but 1 counts as failure.
  if (out.size() > INT_MAX || RAND_bytes(out.data(), static_cast<int>(out.size())) != 1)
    throw std::runtime_error("the random number generator is not available");
}

std::vector<std::uint8_t> Pbkdf2HmacSha256(std::string_view password, std::span<const std::uint8_t> salt,
                                           std::uint32_t iterations, std::size_t length) {
  // All four values go to PKCS5_PBKDF2_HMAC as int, so even a uint32 iteration count above INT_MAX
  // is refused here.
  if (password.size() > INT_MAX || salt.size() > INT_MAX || iterations > INT_MAX || length > INT_MAX)
    throw std::runtime_error("PBKDF2 parameters out of range");
  std::vector<std::uint8_t> key(length);
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                        static_cast<int>(iterations), EVP_sha256(), static_cast<int>(length), key.data()) != 1)
    throw std::runtime_error("PBKDF2-HMAC-SHA256 failed");
  return key;
}

std::array<std::uint8_t, 32> Sha256(std::string_view data) {
  std::array<std::uint8_t, 32> digest{};
  // EVP_Digest takes a size_t length, so no range check is needed; the nullptr arguments skip
  // reporting the digest size and use the default implementation.
  if (EVP_Digest(data.data(), data.size(), digest.data(), nullptr, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  return digest;
}

}  // namespace dedi::service
