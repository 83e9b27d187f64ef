// SPDX-License-Identifier: Apache-2.0
// Password hashes in the PBKDF2-HMAC-SHA256 form, which both platforms read
// (the Windows service writes it; a database written there opens on Linux):
//   $pbkdf2-sha256$i=<iterations>$<salt>$<hash>
// salt and hash in standard base64 without padding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dedi::service {

// OWASP's figure for PBKDF2-HMAC-SHA256 (2023): the default for new hashes.
inline constexpr std::uint32_t kPbkdf2Iterations = 600000;
// The least a setting may ask for new hashes (NIST SP 800-63B's floor).
inline constexpr std::uint32_t kPbkdf2MinIterations = 10000;
// A stored hash asking for more is refused unchecked: one login must not cost minutes.
inline constexpr std::uint32_t kPbkdf2MaxIterations = 10000000;

std::string HashPbkdf2Password(std::string_view password, std::uint32_t iterations = kPbkdf2Iterations);
// True when `stored` claims this form (whether or not it is well made).
bool IsPbkdf2Hash(std::string_view stored);
// True only for a well-made hash of exactly `password`.
bool VerifyPbkdf2Password(std::string_view stored, std::string_view password);

}  // namespace dedi::service
