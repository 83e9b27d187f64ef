// SPDX-License-Identifier: Apache-2.0
#include "login/pbkdf2_password.h"

#include <array>
#include <charconv>
#include <optional>
#include <vector>

#include "login/platform_crypto.h"

namespace dedi::service {
namespace {

// Stored form: "$pbkdf2-sha256$i=<iterations>$<salt>$<hash>", with salt and hash in unpadded
// base64 over the standard alphabet.
constexpr std::string_view kPrefix = "$pbkdf2-sha256$i=";
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Emits one character per full 6 bits and pads the leftover bits on the right with zeros, with no
// '='. 16 salt bytes give 22 characters and 32 hash bytes give 43.
std::string Base64(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  std::uint32_t bits = 0;
  int count = 0;
  for (const std::uint8_t byte : bytes) {
    bits = (bits << 8) | byte;  // only the low 14 bits are ever read
    count += 8;
    while (count >= 6) {
      count -= 6;
      text += kAlphabet[(bits >> count) & 0x3F];
    }
  }
  if (count > 0) text += kAlphabet[(bits << (6 - count)) & 0x3F];
  return text;
}

// Unpadded base64; nullopt for any other character or a dangling bit group.
std::optional<std::vector<std::uint8_t>> FromBase64(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    const auto value = kAlphabet.find(c);
    if (value == std::string_view::npos) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<std::uint8_t>(bits >> count));
    }
  }
  // A leftover of 6 bits is a lone character that completes no byte. Leftover bits must be zero,
  // so each byte string has one accepted text: 22 characters carry 132 bits, which is 16 bytes and
  // 4 zero bits.
  if (count >= 6 || (bits & ((1u << count) - 1)) != 0) return std::nullopt;
  return bytes;
}

struct StoredHash {
  std::uint32_t iterations = 0;
  std::vector<std::uint8_t> salt;
  std::vector<std::uint8_t> hash;
};

std::optional<StoredHash> Parse(std::string_view stored) {
  if (!IsPbkdf2Hash(stored)) return std::nullopt;
  stored.remove_prefix(kPrefix.size());
  const auto salt_start = stored.find('$');
  if (salt_start == std::string_view::npos) return std::nullopt;
  // The hash part runs to the end; a further '$' in it fails base64 decoding.
  const auto hash_start = stored.find('$', salt_start + 1);
  if (hash_start == std::string_view::npos) return std::nullopt;

  StoredHash parsed;
  const std::string_view count = stored.substr(0, salt_start);
  const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), parsed.iterations);
  // An empty count fails in from_chars before front() is read. A leading '0' rejects both 0 and
  // forms such as "010", as do a sign, spaces or trailing text.
  if (error != std::errc() || end != count.data() + count.size() || count.front() == '0') return std::nullopt;
  // The bound caps the work a stored string can demand of each verification.
  if (parsed.iterations > kPbkdf2MaxIterations) return std::nullopt;

  auto salt = FromBase64(stored.substr(salt_start + 1, hash_start - salt_start - 1));
  auto hash = FromBase64(stored.substr(hash_start + 1));
  // A shorter hash would be a prefix of the right one: only the full 32 bytes count.
  if (!salt || !hash || salt->size() < 8 || salt->size() > 64 || hash->size() != kHashBytes) return std::nullopt;
  parsed.salt = std::move(*salt);
  parsed.hash = std::move(*hash);
  return parsed;
}

}  // namespace

std::string HashPbkdf2Password(std::string_view password, std::uint32_t iterations) {
  // A fresh random salt each call means the same password hashes differently every time.
  std::vector<std::uint8_t> salt(kSaltBytes);
  FillRandom(salt);
  const auto hash = Pbkdf2HmacSha256(password, salt, iterations, kHashBytes);
  return std::string(kPrefix) + std::to_string(iterations) + "$" + Base64(salt) + "$" + Base64(hash);
}

bool IsPbkdf2Hash(std::string_view stored) { return stored.starts_with(kPrefix); }

bool VerifyPbkdf2Password(std::string_view stored, std::string_view password) {
  const auto parsed = Parse(stored);
  if (!parsed) return false;
  // Recomputed with the stored salt and iteration count at the stored length (32 after Parse); any
  // malformed string has already returned false.
  const auto computed = Pbkdf2HmacSha256(password, parsed->salt, parsed->iterations, parsed->hash.size());
  return ConstantTimeEquals(computed, parsed->hash);
}

}  // namespace dedi::service
