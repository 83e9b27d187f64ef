/*
 * Hashes and checks passwords with libsodium's crypto_pwhash string format, where the salt and the
 * cost settings are stored inside the returned text, and draws random passwords for new accounts.
 * Each function calls InitSodium first, so any of them may be called first, and each throws
 * std::runtime_error when libsodium cannot start.
 */
#include "password_hash.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace dedi::service {
namespace {

void InitSodium() {
  // sodium_init returns 0 on the first call and 1 on later ones; only a negative result is a
  // failure, so calling it before every operation is fine.
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace

std::string HashPassword(std::string_view password) {
  InitSodium();
  std::array<char, crypto_pwhash_STRBYTES> hash{};
  if (crypto_pwhash_str(hash.data(), password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw std::runtime_error("not enough memory to hash the password");
  return std::string(hash.data());
}

bool VerifyPassword(const std::string& stored_hash, std::string_view password) {
  InitSodium();
  // A stored text of STRBYTES or more cannot be a NUL-terminated string produced by HashPassword,
  // so it is rejected without calling the verifier.
  if (stored_hash.size() >= crypto_pwhash_STRBYTES) return false;
  return crypto_pwhash_str_verify(stored_hash.c_str(), password.data(), password.size()) == 0;
}

std::string GeneratePassword(std::size_t length) {
  InitSodium();
  static constexpr std::string_view kAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
  std::string password;
  // randombytes_uniform returns an index below the alphabet's size without modulo bias; the
  // default length is 20 characters.
  for (std::size_t i = 0; i < length; ++i)
    password += kAlphabet[randombytes_uniform(static_cast<std::uint32_t>(kAlphabet.size()))];
  return password;
}

}  // namespace dedi::service
