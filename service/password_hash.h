// User passwords are kept only as salted, memory-hard hashes.
#pragma once

#include <string>
#include <string_view>

namespace dedi::service {

std::string HashPassword(std::string_view password);
// True only when `password` is exactly the one that was hashed.
bool VerifyPassword(const std::string& stored_hash, std::string_view password);
// A random password of letters and digits for a new account.
std::string GeneratePassword(std::size_t length = 20);

}  // namespace dedi::service
