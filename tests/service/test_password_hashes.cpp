// Password hashes: the PBKDF2 form the Windows service writes, checked
// against published vectors and read back by the Linux service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "password_hash.h"
#include "pbkdf2_password.h"
#include "platform_crypto.h"

namespace dedi::service {
namespace {

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const auto b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Published PBKDF2-HMAC-SHA256 vectors (RFC 7914 section 11 and the RFC 6070 inputs).
TEST(Pbkdf2HmacSha256, MatchesPublishedVectors) {
  struct Case {
    std::string password;
    std::string salt;
    std::uint32_t iterations;
    std::size_t length;
    std::string expected;
  };
  const Case cases[] = {
      {"password", "salt", 1, 32, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
      {"password", "salt", 2, 32, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
      {"password", "salt", 4096, 32, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
      {"passwd", "salt", 1, 64,
       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16, "89b69d0516f829893c696226650a8687"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Hex(Pbkdf2HmacSha256(c.password, Bytes(c.salt), c.iterations, c.length)), c.expected) << c.password;
}

// The stored form, pinned by an independent implementation (Python's
// hashlib.pbkdf2_hmac): "password" with the salt "saltsalt", 4096 iterations.
constexpr const char* kPinnedHash = "$pbkdf2-sha256$i=4096$c2FsdHNhbHQ$ZiMD/VuDIBLM8rT9ZlFkcm8vO44PH2jtvpsH6s4pwvU";

TEST(Pbkdf2Password, StoredFormVerifiesOnlyItsPassword) {
  EXPECT_TRUE(VerifyPbkdf2Password(kPinnedHash, "password"));
  EXPECT_FALSE(VerifyPbkdf2Password(kPinnedHash, "passworD"));
  // Salts shorter than 8 bytes are refused: the same hash with the salt "salt".
  EXPECT_FALSE(VerifyPbkdf2Password("$pbkdf2-sha256$i=4096$c2FsdA$xeR41ZKIyEGqUw22hFxMjZYok6ABzk4RpJY4c6qYE0o",
                                    "password"));

  const std::string made = HashPbkdf2Password("Pa$$ word é", 1000);
  EXPECT_EQ(made.rfind("$pbkdf2-sha256$i=1000$", 0), 0u) << made;
  EXPECT_TRUE(VerifyPbkdf2Password(made, "Pa$$ word é"));
  EXPECT_FALSE(VerifyPbkdf2Password(made, "Pa$$ word e"));
  EXPECT_FALSE(VerifyPbkdf2Password(made, ""));
  EXPECT_NE(HashPbkdf2Password("same", 1000), HashPbkdf2Password("same", 1000));  // salted
  EXPECT_TRUE(VerifyPassword(made, "Pa$$ word é"));  // through the service's check
}

TEST(Pbkdf2Password, MalformedOrCostlyFormsAreRefusedUnchecked) {
  const std::string good = HashPbkdf2Password("pw", 1000);
  const auto salt_start = good.find('$', 18);
  const std::string tail = good.substr(salt_start);  // "$salt$hash"
  const std::string bad[] = {
      "",
      "$pbkdf2-sha256$i=1000",
      "$pbkdf2-sha256$i=$" + tail.substr(1),
      "$pbkdf2-sha256$i=01000" + tail,
      "$pbkdf2-sha256$i=-1000" + tail,
      "$pbkdf2-sha256$i=1000x" + tail,
      "$pbkdf2-sha256$i=0" + tail,
      "$pbkdf2-sha256$i=99999999999" + tail,
      "$pbkdf2-sha256$i=10000001" + tail,  // past the bound: never computed
      good + "=",                          // padding is not part of the form
      good + "A",                          // a dangling base64 digit
      good.substr(0, good.size() - 20),    // a shortened hash (a prefix of the right one)
      "$pbkdf2-sha512$i=1000" + tail,
  };
  for (const std::string& stored : bad) EXPECT_FALSE(VerifyPbkdf2Password(stored, "pw")) << stored;
  EXPECT_TRUE(VerifyPbkdf2Password(good, "pw"));
}

TEST(PasswordHash, NewHashesAreArgon2idAndBothFormsVerify) {
  const std::string argon = HashPassword("secret");
  EXPECT_EQ(argon.rfind("$argon2id$", 0), 0u) << argon;
  EXPECT_TRUE(VerifyPassword(argon, "secret"));
  EXPECT_FALSE(VerifyPassword(argon, "Secret"));
  const std::string pbkdf2 = HashPbkdf2Password("secret", 1000);
  EXPECT_TRUE(VerifyPassword(pbkdf2, "secret"));
  EXPECT_FALSE(VerifyPassword(pbkdf2, "secret "));
  EXPECT_FALSE(VerifyPassword("plain text", "plain text"));
}

TEST(GeneratedPasswords, AreLongAndUnlikeEachOther) {
  const std::string first = GeneratePassword();
  EXPECT_EQ(first.size(), 20u);
  EXPECT_EQ(first.find_first_of("0O1lI"), std::string::npos);
  EXPECT_NE(first, GeneratePassword());
  EXPECT_EQ(GeneratePassword(64).size(), 64u);
}

}  // namespace
}  // namespace dedi::service
