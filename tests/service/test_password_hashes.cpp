// SPDX-License-Identifier: Apache-2.0
// Password hashes: Argon2id as both platforms write it, and the PBKDF2 form of
// earlier Windows services, checked against published vectors and still read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "login/password_hash.h"
#include "login/pbkdf2_password.h"
#include "login/platform_crypto.h"
#include "pbkdf2_vectors.h"

namespace dedi::service {
namespace {

using testing::Hex;
using testing::kPbkdf2Vectors;
using testing::kPinnedArgon2idHash;
using testing::kPinnedPbkdf2Hash;

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Pbkdf2HmacSha256, MatchesPublishedVectors) {
  for (const auto& c : kPbkdf2Vectors) {
    const auto key = Pbkdf2HmacSha256(c.password, Bytes(c.salt), c.iterations, c.length);
    EXPECT_EQ(Hex(key.data(), key.size()), c.expected_hex) << c.password;
  }
}

TEST(Pbkdf2Password, StoredFormVerifiesOnlyItsPassword) {
  EXPECT_TRUE(VerifyPbkdf2Password(kPinnedPbkdf2Hash, "password"));
  EXPECT_FALSE(VerifyPbkdf2Password(kPinnedPbkdf2Hash, "passworD"));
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
  EXPECT_EQ(argon.rfind("$argon2id$v=19$m=65536,t=2,p=1$", 0), 0u) << argon;
  EXPECT_FALSE(NeedsRehash(argon));
  EXPECT_TRUE(VerifyPassword(kPinnedArgon2idHash, "password"));
  EXPECT_TRUE(VerifyPassword(argon, "secret"));
  EXPECT_FALSE(VerifyPassword(argon, "Secret"));
  const std::string pbkdf2 = HashPbkdf2Password("secret", 1000);
  EXPECT_TRUE(NeedsRehash(pbkdf2));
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
