// SPDX-License-Identifier: Apache-2.0
// Password hashes in the PBKDF2-HMAC-SHA256 form that earlier Windows
// services wrote, which both platforms still check (and replace at the next
// login):
//   $pbkdf2-sha256$i=<iterations>$<salt>$<hash>
// salt and hash in standard base64 without padding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dedi::service {

// A stored hash asking for more is refused unchecked: one login must not cost minutes.
inline constexpr std::uint32_t kPbkdf2MaxIterations = 10000000;

// The form as earlier services wrote it (tests make such databases with it).
std::string HashPbkdf2Password(std::string_view password, std::uint32_t iterations);
// True when `stored` claims this form (whether or not it is well made).
bool IsPbkdf2Hash(std::string_view stored);
// True only for a well-made hash of exactly `password`.
bool VerifyPbkdf2Password(std::string_view stored, std::string_view password);

}  // namespace dedi::service
