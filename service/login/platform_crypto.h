// SPDX-License-Identifier: Apache-2.0
// The primitives the service takes from the platform's cryptography:
// OpenSSL on Linux, CNG (bcrypt.dll) on Windows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace dedi::service {

// Fills `out` from the system's cryptographic random source; throws
// std::runtime_error when none is available.
void FillRandom(std::span<std::uint8_t> out);

// PBKDF2 with HMAC-SHA256 (RFC 8018); throws std::runtime_error on failure.
std::vector<std::uint8_t> Pbkdf2HmacSha256(std::string_view password, std::span<const std::uint8_t> salt,
                                           std::uint32_t iterations, std::size_t length);

// SHA-256 of `data`; throws std::runtime_error on failure.
std::array<std::uint8_t, 32> Sha256(std::string_view data);

// Equal bytes, compared in a time that tells nothing about where they differ.
inline bool ConstantTimeEquals(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  if (a.size() != b.size()) return false;
  std::uint8_t difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference = static_cast<std::uint8_t>(difference | (a[i] ^ b[i]));
  return difference == 0;
}

// A uniformly chosen number below `bound` (> 0).
inline std::uint32_t RandomBelow(std::uint32_t bound) {
  // Values in the last, partial run of `bound` are drawn again, so no number is favoured.
  const std::uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
  std::uint32_t value = 0;
  do {
    FillRandom(std::span(reinterpret_cast<std::uint8_t*>(&value), sizeof value));
  } while (value >= limit);
  return value % bound;
}

}  // namespace dedi::service
