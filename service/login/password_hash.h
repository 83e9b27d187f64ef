// SPDX-License-Identifier: Apache-2.0
// User passwords are kept only as salted, memory-hard hashes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "login/pbkdf2_password.h"

namespace dedi::service {

// How new hashes are made. A stored hash names its own cost, so a change
// here leaves the existing ones valid.
struct PasswordHashing {
  // Where new hashes are PBKDF2 (Windows); setting Pbkdf2Iterations.
  std::uint32_t pbkdf2_iterations = kPbkdf2Iterations;
};

std::string HashPassword(std::string_view password, const PasswordHashing& hashing = {});
// True only when `password` is exactly the one that was hashed.
bool VerifyPassword(const std::string& stored_hash, std::string_view password);
// A random password of letters and digits for a new account.
std::string GeneratePassword(std::size_t length = 20);

}  // namespace dedi::service
