// SPDX-License-Identifier: Apache-2.0
// The 400-byte data block: hexadecimal text in and out, edits of each view,
// fill answers and the raw data file.
#include <gtest/gtest.h>

#include "config_files.h"
#include "keywright/data_block.h"

namespace keywright {
namespace {

using testing::TempFolder;

// Tests the 400-byte data block through each of its views. Hexadecimal text goes in with
// SetDataHEXStr and comes out upper-case with DataHEXStr. Single cells are edited as decimal,
// hexadecimal or a character, and a text view runs up to the first zero byte. Clear and Fill set
// every byte, and FillValueOf turns a typed answer into a fill byte. Raw loading and saving move
// exactly 400 bytes and track a proposed file name. Most tests first set every byte with Clear
// (0x20) or Fill, so untouched bytes can be checked.
TEST(DataBlockTest, HexTextRoundTripsInUpperCase) {
  DataBlock block;
  std::u16string text;
  // 400 pairs, alternating "0F" and lower-case "ab": exactly 800 digits, covering every byte.
  for (int i = 0; i < 400; ++i) text += (i % 2 ? u"ab" : u"0F");
  block.SetDataHEXStr(text);
  std::u16string upper = text;
  for (auto& c : upper) c = (c == u'a' ? u'A' : c == u'b' ? u'B' : c);
  EXPECT_EQ(block.DataHEXStr(), upper);
}

TEST(DataBlockTest, HexTextWritesOnlyTheBytesItCovers) {
  struct Case {
    const char16_t* text;
    std::array<std::uint8_t, 3> first;
  };
  // Parsing stops at the first pair that is not two hex digits: in "4142 043" the third pair " 0"
  // fails, so only 0x41 and 0x42 are written and the rest keep Clear's 0x20.
  const Case cases[] = {
      {u"41", {0x41, 0x20, 0x20}},
      {u"4G00", {0x20, 0x20, 0x20}},  // the first pair already fails
      {u"41424", {0x41, 0x42, 0x20}},  // a lone last digit is ignored
      {u"4142 043", {0x41, 0x42, 0x20}},
      {u"", {0x20, 0x20, 0x20}},
  };
  for (const auto& c : cases) {
    DataBlock block;
    block.Clear();
    block.SetDataHEXStr(c.text);
    EXPECT_EQ(block.fMemList()[0], c.first[0]) << QString::fromUtf16(c.text).toStdString();
    EXPECT_EQ(block.fMemList()[1], c.first[1]);
    EXPECT_EQ(block.fMemList()[2], c.first[2]);
    // The last byte checks that nothing past the parsed pairs was touched.
    EXPECT_EQ(block.fMemList()[399], 0x20);
  }
}

TEST(DataBlockTest, TextBeyondEightHundredDigitsIsIgnored) {
  DataBlock block;
  // 800 '1' digits set all 400 bytes to 0x11; the four extra digits have no byte left to land in.
  block.SetDataHEXStr(std::u16string(800, u'1') + u"FFFF");
  EXPECT_EQ(block.DataHEXStr(), std::u16string(800, u'1'));
}

TEST(DataBlockTest, ClearMakesEveryByteASpace) {
  DataBlock block;
  block.Clear();
  std::u16string twenty;
  for (int i = 0; i < 400; ++i) twenty += u"20";
  EXPECT_EQ(block.DataHEXStr(), twenty);
}

TEST(DataBlockTest, FillAnswers) {
  // An answer starting with '#' is read as a number and becomes a byte: "#65" is 0x41, "#-1" is
  // 0xFF, and "#300" and "#x" give 0. Any other answer takes the low byte of its first character
  // ("AB" gives 0x41, U+0627 gives 0x27), and an empty answer gives no value.
  const std::pair<const char16_t*, std::optional<std::uint8_t>> cases[] = {
      {u"#65", 0x41}, {u"#300", 0},  {u"AB", 0x41},   {u"", std::nullopt},
      {u"#6#5", 0x41}, {u"#x", 0},   {u"#-1", 0xFF},  {u"\u0627", 0x27},
  };
  for (const auto& [answer, value] : cases) EXPECT_EQ(DataBlock::FillValueOf(answer), value);
}

TEST(DataBlockTest, NumericCellsRefuseWhatDoesNotFitAByte) {
  DataBlock block;
  // A decimal value over 255 stores 0 and returns the text the cell should show instead;
  // surrounding spaces are accepted.
  EXPECT_EQ(block.EditDecimalCell(5, u"300"), u"0");
  EXPECT_EQ(block.fMemList()[5], 0);
  EXPECT_EQ(block.EditDecimalCell(5, u" 255 "), std::nullopt);
  EXPECT_EQ(block.fMemList()[5], 255);
  // Unparsable text also stores 0, but returns no replacement text.
  EXPECT_EQ(block.EditDecimalCell(5, u"x"), std::nullopt);
  EXPECT_EQ(block.fMemList()[5], 0);

  // A hexadecimal edit that does not fit a byte ("1FF") stores 0 and returns "00"; empty text
  // stores 0 with no replacement.
  EXPECT_EQ(block.EditHexCell(6, u"1FF"), u"00");
  EXPECT_EQ(block.fMemList()[6], 0);
  EXPECT_EQ(block.EditHexCell(6, u"a7"), std::nullopt);
  EXPECT_EQ(block.fMemList()[6], 0xA7);
  EXPECT_EQ(block.EditHexCell(6, u""), std::nullopt);
  EXPECT_EQ(block.fMemList()[6], 0);
}

TEST(DataBlockTest, CharactersAreStoredAsTheirLowByte) {
  DataBlock block;
  // A character cell keeps only the low byte of the first character: U+0627 stores 0x27, empty
  // text stores a space (0x20), and "xy" stores 'x'.
  block.EditCharacterCell(0, u"\u0627");  // a Farsi letter
  block.EditCharacterCell(1, u"");
  block.EditCharacterCell(2, u"xy");
  EXPECT_EQ(block.fMemList()[0], 0x27);
  EXPECT_EQ(block.fMemList()[1], 0x20);
  EXPECT_EQ(block.fMemList()[2], 'x');
  EXPECT_EQ(block.CharacterCellText(2), u"x");
}

TEST(DataBlockTest, TextViewStopsAtTheFirstZeroAndEditsOnlyWhatItReaches) {
  DataBlock block;
  block.Fill('z');
  // A zero byte at index 10 ends the text view after ten 'z's.
  block.EditHexCell(10, u"00");
  EXPECT_EQ(block.StringViewText(), std::u16string(10, u'z'));
  // The edit writes only the three typed bytes and no terminator, so the view still reaches the
  // zero at 10, and bytes past it stay 'z'.
  block.EditStringView(u"abc");
  EXPECT_EQ(block.StringViewText(), u"abc" + std::u16string(7, u'z'));
  EXPECT_EQ(block.fMemList()[11], 'z');
  // 450 characters overwrite all 400 bytes, the zero included, and the rest are dropped.
  block.EditStringView(std::u16string(450, u'q'));
  EXPECT_EQ(block.StringViewText(), std::u16string(400, u'q'));
}

TEST(DataBlockTest, CellsAndLabels) {
  // Column and row count from 1, 16 cells to a row: (16, 25) gives (25 - 1) * 16 + (16 - 1) = 399.
  EXPECT_EQ(DataBlock::CellIndex(16, 25), 399u);
  EXPECT_EQ(DataBlock::CellIndex(1, 1), 0u);
  // Labels are two-digit hexadecimal of the zero-based number: row 25 gives 24 = 0x18, and column
  // 16 gives 15 = 0x0F.
  EXPECT_EQ(DataBlock::RowLabel(25), u"18");
  EXPECT_EQ(DataBlock::ColumnLabel(16), u"0F");
  DataBlock block;
  block.SetDataHEXStr(u"FF");
  EXPECT_EQ(block.HexCellText(0), u"FF");
  EXPECT_EQ(block.DecimalCellText(0), u"255");
}

TEST(DataBlockTest, RawFileLoadsAndSavesExactlyFourHundredBytes) {
  TempFolder folder;
  DataBlock block;
  EXPECT_EQ(block.ProposedFileName(), "_untitleData.txt");

  // 500 bytes: only the first 400 are loaded, so byte 0 is the zero and byte 399 is 'L'. A
  // successful load makes the file's path the proposed name.
  QByteArray long_file(500, 'L');
  long_file[0] = '\0';
  ASSERT_TRUE(folder.Write("long.bin", long_file));
  EXPECT_TRUE(block.LoadRawFile(folder.Path("long.bin")));
  EXPECT_EQ(block.fMemList()[0], 0);
  EXPECT_EQ(block.fMemList()[399], 'L');
  EXPECT_EQ(block.ProposedFileName(), folder.Path("long.bin"));

  block.Fill(0x55);
  // Saving writes exactly 400 bytes and also adopts the saved path.
  ASSERT_TRUE(block.SaveRawFile(folder.Path("saved.txt")));
  EXPECT_EQ(folder.Read("saved.txt"), QByteArray(400, 0x55));
  EXPECT_EQ(block.ProposedFileName(), folder.Path("saved.txt"));

  ASSERT_TRUE(folder.Write("short.bin", "0123456789"));
  // A 10-byte file fails and keeps the proposed name, yet its ten bytes still overwrite the start
  // of the block.
  EXPECT_FALSE(block.LoadRawFile(folder.Path("short.bin")));
  EXPECT_EQ(block.fMemList()[9], '9');  // the bytes it holds replace the first ones
  EXPECT_EQ(block.fMemList()[10], 0x55);
  EXPECT_EQ(block.ProposedFileName(), folder.Path("saved.txt"));

  EXPECT_FALSE(block.LoadRawFile(folder.Path("missing.bin")));
  EXPECT_FALSE(block.SaveRawFile(folder.Path("no/such/folder.txt")));
  block.ForgetFileName();
  EXPECT_EQ(block.ProposedFileName(), "_untitleData.txt");
}

}  // namespace
}  // namespace keywright
