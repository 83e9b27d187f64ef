// SPDX-License-Identifier: Apache-2.0
// PBKDF2-HMAC-SHA256 cases both platforms' cryptography must meet, and
// stored password hashes both must read.
#pragma once

#include <cstdint>
#include <string>

namespace dedi::service::testing {

struct Pbkdf2Vector {
  std::string password;
  std::string salt;
  std::uint32_t iterations;
  std::size_t length;
  std::string expected_hex;
};

// Published vectors (RFC 7914 section 11, and the RFC 6070 inputs with SHA-256).
inline const Pbkdf2Vector kPbkdf2Vectors[] = {
    {"password", "salt", 1, 32, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
    {"password", "salt", 2, 32, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
    {"password", "salt", 4096, 32, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
    {"passwd", "salt", 1, 64,
     "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
     "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
    {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16, "89b69d0516f829893c696226650a8687"},
};

// The stored form, pinned by an independent implementation (Python's
// hashlib.pbkdf2_hmac): "password" with the salt "saltsalt", 4096 iterations.
inline constexpr const char* kPinnedPbkdf2Hash =
    "$pbkdf2-sha256$i=4096$c2FsdHNhbHQ$ZiMD/VuDIBLM8rT9ZlFkcm8vO44PH2jtvpsH6s4pwvU";

// "password" as libsodium's crypto_pwhash_str writes it on Linux (Argon2id,
// 2 passes over 64 MiB): the Windows service must check it.
inline constexpr const char* kPinnedArgon2idHash =
    "$argon2id$v=19$m=65536,t=2,p=1$llD6F+ytb7yziuISjP9rKg$pzSQupDQ8j1KWVaCzc53FSw60R7kLu+sLyGYUHGN2o4";

inline std::string Hex(const std::uint8_t* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace dedi::service::testing
