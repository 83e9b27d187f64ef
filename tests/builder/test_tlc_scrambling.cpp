// SPDX-License-Identifier: Apache-2.0
// The ".TLC" wrapper: byte layout of body, header and trailer, round trips
// with every key length the trailer can carry, and damaged files.
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <numeric>
#include <set>
#include <string>

#include "keywright/tlc_format.h"
#include "keywright/tlc_scrambling.h"

namespace keywright {
namespace {

// Copies the characters of `text` as bytes, with no terminating zero, so "<x/>" gives a 4-byte
// body.
std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Key bytes count up from 7 (7, 8, 9, …), so every position in a key of up to 100 bytes holds a
// different value and a wrong key index shows as a wrong byte.
std::vector<std::uint8_t> KeyOfLength(std::size_t length) {
  std::vector<std::uint8_t> key(length);
  std::iota(key.begin(), key.end(), std::uint8_t{7});
  return key;
}

TEST(TlcScramblingTest, LayoutOfBodyHeaderAndTrailer) {
  const auto document = Bytes("<TARSK_HIDLOCK/>");
  const auto key = KeyOfLength(71);
  const auto file = ScrambleConfig(document, u"Sup", u"Op", key);
  const std::size_t b = document.size();
  // The scrambled file is the body, then an 81-byte header, then a 141-byte trailer, with no
  // length field in between.
  ASSERT_EQ(file.size(), b + 81 + 141);

  for (std::size_t p = 0; p < b; ++p)
    EXPECT_EQ(file[p], SwapNibbles(document[p]) ^ ((p + 1) & 0xFF) ^ key[p % 71]) << p;
  // The header is only a nibble-swapped copy of the fixed header text; the key does not touch it.
  for (std::size_t i = 0; i < 81; ++i) EXPECT_EQ(SwapNibbles(file[b + i]), tlc::kHeaderText[i]) << i;

  const std::uint8_t* trailer = &file[b + 81];
  // The trailer starts with two 20-byte password fields; each character is swapped and XORed with
  // its index inside its own field and with the key byte of that index.
  EXPECT_EQ(trailer[0], SwapNibbles('S') ^ 0 ^ key[0]);
  EXPECT_EQ(trailer[2], SwapNibbles('p') ^ 2 ^ key[2]);
  EXPECT_EQ(trailer[3], 3 ^ key[3]);  // past the password: character 0
  // The operator field starts at 20, but its character 1 still uses index 1 and key[1], not 21.
  EXPECT_EQ(trailer[20 + 1], SwapNibbles('p') ^ 1 ^ key[1]);
  // Bytes 40 to 139 hold the key itself, nibble-swapped, with zeros past its length.
  for (std::size_t k = 0; k < 100; ++k) EXPECT_EQ(trailer[40 + k], k < 71 ? SwapNibbles(key[k]) : 0) << k;
  // The last byte carries the key length, swapped and XORed with 1 and the mask.
  EXPECT_EQ(trailer[140], SwapNibbles(71) ^ 1 ^ tlc::kKeyLengthMask);
}

TEST(TlcScramblingTest, RoundTripWithEveryKeyLengthTheTrailerHolds) {
  std::vector<std::uint8_t> document(700);
  std::iota(document.begin(), document.end(), std::uint8_t{0});
  // Lengths at both ends of the range the trailer holds (1 and 100) and either side of the 20-byte
  // password fields.
  for (std::size_t length : {1u, 19u, 20u, 71u, 99u, 100u}) {
    const auto file = ScrambleConfig(document, u"supervisor pwd", u"operator pwd", KeyOfLength(length));
    const auto back = UnscrambleConfig(file);
    ASSERT_TRUE(back.has_value()) << length;
    EXPECT_EQ(back->document, document) << length;
    EXPECT_EQ(back->supervisor_password, u"supervisor pwd") << length;
    EXPECT_EQ(back->operator_password, u"operator pwd") << length;
  }
}

TEST(TlcScramblingTest, EmptyBodyAndEmptyPasswords) {
  const auto back = UnscrambleConfig(ScrambleConfig({}, u"", u"", KeyOfLength(80)));
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(back->document.empty());
  EXPECT_EQ(back->supervisor_password, u"");
}

TEST(TlcScramblingTest, DamagedFilesAreRefused) {
  const auto good = ScrambleConfig(Bytes("<x/>"), u"s", u"o", KeyOfLength(80));
  ASSERT_TRUE(UnscrambleConfig(good).has_value());

  // Header plus trailer need 222 bytes even for an empty body, so these 221 bytes are one too few.
  EXPECT_FALSE(UnscrambleConfig(std::vector<std::uint8_t>(good.end() - 221, good.end())).has_value());
  auto header = good;
  // The body here is 4 bytes, so this flips one bit of header byte 10.
  header[4 + 10] ^= 0x01;
  EXPECT_FALSE(UnscrambleConfig(header).has_value());
  for (std::size_t length : {std::size_t{0}, std::size_t{101}, std::size_t{255}}) {
    auto damaged = good;
    // Rewrites the length byte to say 0, 101 or 255, all outside 1 to 100.
    damaged.back() = SwapNibbles(static_cast<std::uint8_t>(length)) ^ 1 ^ tlc::kKeyLengthMask;
    EXPECT_FALSE(UnscrambleConfig(damaged).has_value()) << length;
  }
}

TEST(TlcScramblingTest, PlainXmlIsNoScrambledFile) {
  const auto xml = Bytes(std::string("<?xml version=\"1.0\"?><TARSK_HIDLOCK Version=\"09.0.0.0\">") +
                         std::string(400, ' ') + "</TARSK_HIDLOCK>");
  EXPECT_FALSE(UnscrambleConfig(xml).has_value());
}

TEST(TlcScramblingTest, FileKeysAreLongEnoughAndVary) {
  // A fixed seed keeps the 300 keys the same on every run.
  QRandomGenerator random(12345);
  std::set<std::size_t> lengths;
  // Keys kept as strings: GCC 12 at -O3 warns falsely (stringop-overread)
  // inside the ordering of a set of byte vectors.
  std::set<std::string> keys;
  for (int i = 0; i < 300; ++i) {
    const auto key = MakeFileKey(random);
    EXPECT_GE(key.size(), 71u);
    EXPECT_LE(key.size(), 99u);
    lengths.insert(key.size());
    keys.emplace(key.begin(), key.end());
  }
  // More than 10 distinct lengths and 300 distinct keys show that both length and content vary.
  EXPECT_GT(lengths.size(), 10u);
  EXPECT_EQ(keys.size(), 300u);
}

TEST(TlcScramblingTest, ReducedPasswordKeepsLowBytesOfTwentyCharacters) {
  EXPECT_EQ(ReducePassword(u"abc"), u"abc");
  // Each character keeps only its low byte, so U+0163 becomes 'c' (0x63).
  EXPECT_EQ(ReducePassword(u"a\u0100b\u0163"), u"ab\u0063");  // U+0100 has low byte 0, dropped
  // Only the first 20 characters are kept.
  EXPECT_EQ(ReducePassword(std::u16string(25, u'x')), std::u16string(20, u'x'));
}

}  // namespace
}  // namespace keywright
