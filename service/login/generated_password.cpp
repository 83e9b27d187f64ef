// SPDX-License-Identifier: Apache-2.0
#include "login/password_hash.h"
#include "login/platform_crypto.h"

namespace dedi::service {

std::string GeneratePassword(std::size_t length) {
  // No look-alike characters (0/O, 1/l/I): the password is read off a screen.
  static constexpr std::string_view kAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
  std::string password;
  for (std::size_t i = 0; i < length; ++i)
    password += kAlphabet[RandomBelow(static_cast<std::uint32_t>(kAlphabet.size()))];
  return password;
}

}  // namespace dedi::service
