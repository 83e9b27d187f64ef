// SPDX-License-Identifier: Apache-2.0
// The data permission page without widgets: boundaries, the permission text
// both ways, the chart's slices, and the two packings of the table.
#include <gtest/gtest.h>

#include "dedi/admin_commands.h"
#include "keywright/eat_table.h"
#include "keywright/permission_layout.h"

namespace keywright {
namespace {

// Tests the data permission page's logic on plain values. It covers the part boundaries computed
// from size choices, the permission text written and read back, choices decoded from a key's
// packed table, the two byte packings (key and file), and the chart's slices. Sizes starts from
// DefaultPartChoices and overwrites only the five size positions, so reader and writer keep their
// defaults. The Boundaries that CalculateBoundaries returns feed both the label checks and
// ChartSlices, so a change there shows in both tests.
PartChoices Sizes(std::array<int, 5> positions) {
  PartChoices choices = DefaultPartChoices();
  for (std::size_t k = 0; k < 5; ++k) choices[k].size = positions[k];
  return choices;
}

// Collects the seven boundary labels, indices 0 to 6. Boundaries that are not used read "--".
std::vector<std::u16string> Labels(const Boundaries& b) {
  std::vector<std::u16string> labels;
  for (std::size_t k = 0; k < 7; ++k) labels.push_back(b.LabelText(k));
  return labels;
}

TEST(PermissionLayoutTest, Boundaries) {
  struct Case {
    std::array<int, 5> positions;  // 0 = 16 bytes .. 4 = 256, 5 = to the end
    std::vector<std::u16string> labels;
    unsigned part6;
  };
  // Positions 0 to 4 give 16, 32, 64, 128 and 256 bytes, and the data ends at 400. With all zeros,
  // five 16-byte parts end at 80 and part 6 gets 400 − 80 = 320. {3,3,2,1,1} gives 128 + 128 + 64
  // + 32 + 32 = 384, so part 6 gets 16. With {4,4}, the second part is cut at 400 and nothing is
  // left.
  const Case cases[] = {
      {{0, 0, 0, 0, 0}, {u"0", u"16", u"32", u"48", u"64", u"80", u"400"}, 320},
      {{4, 4, 0, 0, 0}, {u"0", u"256", u"400", u"--", u"--", u"--", u"--"}, 0},
      {{5, 0, 0, 0, 0}, {u"0", u"400", u"--", u"--", u"--", u"--", u"--"}, 0},
      {{3, 3, 2, 2, 0}, {u"0", u"128", u"256", u"320", u"384", u"400", u"--"}, 0},
      {{3, 3, 2, 1, 1}, {u"0", u"128", u"256", u"320", u"352", u"384", u"400"}, 16},
  };
  for (const auto& c : cases) {
    const Boundaries b = CalculateBoundaries(Sizes(c.positions));
    EXPECT_EQ(Labels(b), c.labels);
    EXPECT_EQ(b.part6_size, c.part6);
  }
}

// The text has five size.reader.writer groups, and the size is written as position + 4. Position 1
// gives "5" and position 5 gives "9". Parsing the built text must give back the same choices.
TEST(PermissionLayoutTest, PermissionTextOfThePage) {
  EXPECT_EQ(BuildPermissionText(DefaultPartChoices()), u"4.2.2.4.2.2.4.2.2.4.2.2.4.2.2");
  PartChoices choices = DefaultPartChoices();
  choices[0] = {1, 1, 2};
  choices[4] = {5, 0, 0};
  EXPECT_EQ(BuildPermissionText(choices), u"5.1.2.4.2.2.4.2.2.4.2.2.9.0.0");
  EXPECT_EQ(ChoicesFromPermissionText(BuildPermissionText(choices)), choices);
}

// An empty text gives no choice at all. A size code of 0 or 15, or a reader/writer level of 3, has
// no item, so it reads as nullopt. The fourth group is missing from the text, and its reader and
// writer read as 0.
TEST(PermissionLayoutTest, BoxesFromTheConfigurationText) {
  const PartChoices none{};
  EXPECT_EQ(ChoicesFromPermissionText(u""), none);  // operator rights: nothing chosen
  const PartChoices choices = ChoicesFromPermissionText(u"5.1.2.0.1.1.15.3.0");
  EXPECT_EQ(choices[0], (PartChoice{1, 1, 2}));
  EXPECT_EQ(choices[1], (PartChoice{std::nullopt, 1, 1}));           // size code 0 has no item
  EXPECT_EQ(choices[2], (PartChoice{std::nullopt, std::nullopt, 0}));  // neither 15 nor level 3
  EXPECT_EQ(choices[3], (PartChoice{std::nullopt, 0, 0}));           // missing values are 0
}

// 0x95 = 1001 0101: the low nibble 5 is size position 1 (32 bytes), bits 4-5 = 01 are reader 1,
// and bits 6-7 = 10 are writer 2. 0x24 gives size position 0, reader 2 and writer 0.
TEST(PermissionLayoutTest, BoxesFromTheKeysTable) {
  const std::array<std::uint8_t, 5> key_bytes = {0x95, 0x24, 0x24, 0x24, 0x24};
  std::array<std::uint16_t, 15> words{};
  dedi::UnpackEat(key_bytes.data(), words.data());
  const PartChoices choices = ChoicesFromKeyTable(words);
  EXPECT_EQ(choices[0], (PartChoice{1, 1, 2}));  // "32", reader 1, writer 2
  EXPECT_EQ(SizeInBytes(*choices[0].size), 32u);
  EXPECT_EQ(choices[1], (PartChoice{0, 2, 0}));
}

// The key byte 0x95 and the file byte 0x65 (0110 0101) share the size nibble 5, but their two-bit
// fields are swapped. For 9.3.0, the key byte 0x39 has reader 3 in bits 4-5, while the file byte
// 0xC9 has it in bits 6-7.
TEST(PermissionLayoutTest, KeyAndFileSwapReaderAndWriterBits) {
  EATarray eat{};
  StoreEatText(u"5.1.2.9.3.0", eat);
  EXPECT_EQ(dedi::PackEat(eat)[0], 0x95);  // the key: reader in bits 4-5, writer in bits 6-7
  EXPECT_EQ(PackFileEatGroup(eat, 0), 0x65);  // the file: writer in bits 4-5, reader in bits 6-7
  EXPECT_EQ(dedi::PackEat(eat)[1], 0x39);
  EXPECT_EQ(PackFileEatGroup(eat, 1), 0xC9);

  // Unpacking the two file bytes into a zeroed array restores the first two groups, and the other
  // groups stay 0.
  EATarray back{};
  UnpackFileEatGroup(0x65, back, 0);
  UnpackFileEatGroup(0xC9, back, 1);
  EXPECT_EQ(EatText(back), u"5.1.2.9.3.0.0.0.0.0.0.0.0.0.0");

  // The size keeps its low nibble (20 = 10100 gives 4), writer 6 keeps 2 and reader 5 keeps 1,
  // placed in the file's writer and reader bits.
  StoreEatText(u"20.5.6", eat);  // too large for their bits: the high bits go
  EXPECT_EQ(PackFileEatGroup(eat, 0), 4 | (2 << 4) | (1 << 6));
}

// The defaults give five 16-byte slices plus part 6 with 320 bytes. With sizes {4,4}, there are
// only two slices: the second covers 400 − 256 = 144 bytes and shows its reader set to 0.
TEST(PermissionLayoutTest, ChartOfTheDefaultsAndOfAFullLayout) {
  const PartChoices defaults = DefaultPartChoices();
  const auto slices = ChartSlices(defaults, CalculateBoundaries(defaults));
  ASSERT_EQ(slices.size(), 6u);
  EXPECT_EQ(slices[0], (ChartSlice{u"1(R:2,W:2)", 16}));
  EXPECT_EQ(slices[4], (ChartSlice{u"5(R:2,W:2)", 16}));
  EXPECT_EQ(slices[5], (ChartSlice{u"6(R:2,W:2)", 320}));

  PartChoices big = Sizes({4, 4, 0, 0, 0});
  big[1].reader = 0;
  const auto two = ChartSlices(big, CalculateBoundaries(big));
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1], (ChartSlice{u"2(R:0,W:2)", 144}));
}

}  // namespace
}  // namespace keywright
