// SPDX-License-Identifier: Apache-2.0
// Both scramblings: the key's side undoes the host's, prefixes that end at a
// triple boundary stand alone, and the key comes from eight digits.
#include <gtest/gtest.h>

#include <random>

#include "dedi/key_protocol.h"

namespace dedi {
namespace {

ReportBuffer RandomBuffer(std::mt19937& rng) {
  ReportBuffer r{};
  for (auto& b : r) b = static_cast<std::uint8_t>(rng() & 0xFFu);
  return r;
}

TEST(Scrambling, KeyComesFromEightHexadecimalDigits) {
  EXPECT_EQ(scramble_key_from_digits(u"0A1B2C3D"), (ScrambleKey{0x0A, 0x1B, 0x2C, 0x3D}));
  EXPECT_EQ(scramble_key_from_digits(u"0a1b2c3d"), (ScrambleKey{0x0A, 0x1B, 0x2C, 0x3D}));
  for (const std::u16string bad : {u"0A1B2C3", u"0A1B2C3D4", u"0A1B2C3G", u"", u"0A 1B2C3"}) {
    EXPECT_EQ(scramble_key_from_digits(bad), std::nullopt);
  }
}

TEST(Scrambling, EachSideUndoesTheOther) {
  std::mt19937 rng(7);
  for (int i = 0; i < 200; ++i) {
    const ScrambleKey key{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                          static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())};
    const ReportBuffer original = RandomBuffer(rng);

    ReportBuffer request = original;
    ScrambleRequest(request, key);
    EXPECT_NE(request, original);
    EXPECT_EQ(request[0], original[0]) << "the report id stays";
    UnscrambleRequest(request, key);
    EXPECT_EQ(request, original);

    ReportBuffer answer = original;
    ScrambleAnswer(answer, key);
    UnscrambleAnswer(answer, key);
    EXPECT_EQ(answer, original);
  }
}

TEST(Scrambling, FirstTwoBytesUseTheirOwnMasks) {
  const ScrambleKey key{0x0A, 0x1B, 0x2C, 0x3D};
  ReportBuffer r{};
  r[1] = 0x3F;
  r[2] = 0x55;
  ScrambleRequest(r, key);
  EXPECT_EQ(r[1], 0x3F ^ static_cast<std::uint8_t>(~(0x3D ^ 0x2C)));
  EXPECT_EQ(r[2], 0x55 ^ 0x0A ^ 0x1B);

  ReportBuffer a{};
  a[1] = 0x80;
  a[2] = 0x01;
  ScrambleAnswer(a, key);
  UnscrambleAnswer(a, key);
  EXPECT_EQ(a[1], 0x80);
  ReportBuffer b{};
  b[1] = 0x80;
  UnscrambleAnswer(b, key);
  EXPECT_EQ(b[1], 0x80 ^ static_cast<std::uint8_t>(~(0x0A ^ 0x2C)));
  EXPECT_EQ(b[2], static_cast<std::uint8_t>(~(0x1B ^ 0x3D)));
}

TEST(Scrambling, PrefixesEndingAtATripleBoundaryStandAlone) {
  std::mt19937 rng(11);
  const ScrambleKey key{0x12, 0x34, 0x56, 0x78};
  for (const std::size_t length : {3u, 18u, 27u, 39u}) {
    const ReportBuffer original = RandomBuffer(rng);
    ReportBuffer sent = original;
    ScrambleRequest(sent, key);
    ReportBuffer received{};  // only the transferred bytes arrive
    std::copy_n(sent.begin(), length, received.begin());
    UnscrambleRequest(received, key);
    EXPECT_TRUE(std::equal(original.begin(), original.begin() + static_cast<long>(length), received.begin()))
        << length;
  }
}

TEST(Scrambling, SelectorsNameKeyBytes) {
  for (const std::uint8_t s : KeySelectorTable) {
    EXPECT_GE(s, 1);
    EXPECT_LE(s, 4);
  }
  EXPECT_EQ(report_length(1), 3u);
  EXPECT_EQ(report_length(2), 18u);
  EXPECT_EQ(report_length(3), 27u);
  EXPECT_EQ(report_length(4), 39u);
  EXPECT_EQ(report_length(5), 0u);
}

}  // namespace
}  // namespace dedi
