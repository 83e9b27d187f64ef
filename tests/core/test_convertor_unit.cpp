// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dedi/ConvertorUnit.h"
#include "scoped_env.h"

namespace dedi {
namespace {

// What a conversion returns when the caller's result must stay as it was.
const std::optional<std::u16string> kUnchanged = std::nullopt;

// One row of a conversion table: input text, ALen, separator and expected result. An expected
// nullopt (kUnchanged) means the caller's result must stay untouched.
struct Case {
  std::u16string text;
  std::uint16_t alen;
  std::u16string sep;
  std::optional<std::u16string> expected;
};

// Each character becomes its code-page byte in decimal, joined by sep. A non-zero ALen pads with 0
// or truncates, and 0 keeps the text's own length, so "AB" with ALen 3 and an empty separator
// gives "65660".
TEST(ConvStringToDelimiteredString, Cases) {
  // Unsets DEDI_ANSI_CODEPAGE for this scope so that the default code page applies. U+06A9 has no
  // byte in that code page and becomes 63, the code of '?'.
  const test::ScopedEnv default_code_page("DEDI_ANSI_CODEPAGE", nullptr);
  const Case cases[] = {
      {u"AB", 4, u".", u"65.66.0.0"},
      {u"", 3, u".", u"0.0.0"},
      {u"ABC", 2, u".", u"65.66"},
      {u"ABC", 0, u".", u"65.66.67"},
      {u"", 0, u".", u""},
      {u"AB", 0, u", ", u"65, 66"},
      {u"AB", 3, u"", u"65660"},
      // Bytes of the ANSI code page (windows-1252), not the low byte of the code.
      {u"\u00E9\u20AC", 0, u".", u"233.128"},
      {u"\u06A9", 0, u".", u"63"},
      // A character outside the BMP is two code units but one '?'.
      {u"\U0001F600", 0, u".", u"63.0"},
  };
  for (const Case& c : cases) {
    // Labels any failure with the input, converted to UTF-8.
    SCOPED_TRACE(ToUtf8(c.text));
    EXPECT_EQ(ConvStringToDelimiteredString(c.text, c.alen, c.sep), c.expected);
  }
}

// Decimal items become characters. An ALen of 1 already yields two characters, and a larger ALen
// simply keeps every item. An empty text, an empty separator, an empty item or a bad item within
// reach gives kUnchanged.
TEST(ConvDelimiteredStringToString, Cases) {
  // Only the first character of a longer separator splits. With ",;" the text "65,66;67" therefore
  // has the bad item "66;67", while whitespace and quotes still separate and trim.
  const Case cases[] = {
      {u"65.66.67", 1, u".", u"AB"},
      {u"65.66.67", 0, u".", u"ABC"},
      {u"65.66.67", 9, u".", u"ABC"},
      {u"", 0, u".", kUnchanged},
      {u" \t ", 0, u".", kUnchanged},
      {u"65.66", 0, u"", kUnchanged},
      {u"65.x.67", 0, u".", kUnchanged},
      {u"65.66.x", 1, u".", u"AB"},  // items past ALen + 1 are not read
      {u"65..66", 0, u".", kUnchanged},
      {u"65.66.", 0, u".", kUnchanged},
      {u"65 66\t67", 0, u".", u"ABC"},
      {u"\"65\" , 66", 0, u",", u"AB"},
      {u"65,66", 0, u",;", u"AB"},
      {u"65,66;67", 0, u",;", kUnchanged},
      {u"$41.0x42.+67", 0, u".", u"ABC"},
      {u"1705.0", 0, u".", std::u16string{u'\u06A9', u'\0'}},
      {u"65601.-1", 0, u".", u"A\uFFFF"},  // low sixteen bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    EXPECT_EQ(ConvDelimiteredStringToString(c.text, c.alen, c.sep), c.expected);
  }
}

// Hex pairs become decimal items. ALen asks for exactly that many pairs and gives kUnchanged if
// fewer exist. With 0, every whole pair is taken, so "0A1B2" drops its lone digit.
TEST(ConvHexStringToDelimiteredString, Cases) {
  const Case cases[] = {
      {u"0A-1B-2C-3D", 4, u".", u"10.27.44.61"},
      {u"0A-1B-2C-3D", 5, u".", kUnchanged},
      {u"0A1B2", 0, u".", u"10.27"},
      {u"0A1B2", 3, u".", kUnchanged},
      {u"0A1B2", 2, u".", u"10.27"},
      {u"0a 1b,2c.3d", 0, u".", u"10.27.44.61"},
      {u"0A1B", 1, u"", u"10"},
      {u"0A1B", 0, u"", u"1027"},
      {u"FF00", 0, u" - ", u"255 - 0"},
      {u"", 0, u".", u""},
      {u" - ", 0, u".", u""},
      {u"", 1, u".", kUnchanged},
      {u"0G", 0, u".", kUnchanged},
      {u"+1", 0, u".", kUnchanged},
      {u"0A1BZZ", 2, u".", u"10.27"},  // pairs past ALen are not read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    EXPECT_EQ(ConvHexStringToDelimiteredString(c.text, c.alen, c.sep), c.expected);
  }
}

// Decimal items become hex joined by hsep, and ALen pads with "00" or truncates. Values are not
// clipped to a byte: 300 gives "12C" and -1 gives the full 32-bit "FFFFFFFF".
TEST(ConvDelimiteredStringToHexString, Cases) {
  struct HexCase {
    std::u16string text;
    std::uint16_t alen;
    std::u16string dsep;
    std::u16string hsep;
    std::optional<std::u16string> expected;
  };
  const HexCase cases[] = {
      {u"10.27", 4, u".", u"-", u"0A-1B-00-00"},
      {u"10.27", 4, u".", u"", u"0A1B0000"},
      {u"10.27", 1, u".", u"-", u"0A"},
      {u"300", 0, u".", u"", u"12C"},
      {u"255.0.$ff", 0, u".", u":", u"FF:00:FF"},
      {u"-1", 0, u".", u"", u"FFFFFFFF"},
      {u"", 2, u".", u"", kUnchanged},
      {u"10.x", 0, u".", u"", kUnchanged},
      {u"10.27", 0, u"", u"", kUnchanged},
  };
  for (const HexCase& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    EXPECT_EQ(ConvDelimiteredStringToHexString(c.text, c.alen, c.dsep, c.hsep), c.expected);
  }
}

// Each character's code is written in hex with at least two digits and no more than it needs, so
// U+06A9 gives "6A9" and U+FFFF gives "FFFF". ALen pads with "00" or truncates.
TEST(ConvStringToHEXString, Cases) {
  const Case cases[] = {
      {u"\u06A9", 0, u"", u"6A9"},
      {u"AB", 0, u"-", u"41-42"},
      {u"AB", 4, u" ", u"41 42 00 00"},
      {u"ABC", 2, u"", u"4142"},
      {u"", 2, u"", u"0000"},
      {u"", 0, u"-", u""},
      {std::u16string{u'\x05', u'\uFFFF'}, 0, u".", u"05.FFFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    EXPECT_EQ(ConvStringToHEXString(c.text, c.alen, c.sep), c.expected);
  }
}

// Each hex pair becomes one character with a code from 0 to 255. Separators between pairs are
// skipped, a final lone digit is dropped ("414" gives "A"), and a non-hex letter refuses the text.
// The separator field of a Case is not passed here.
TEST(ConvHEXStringToString, Cases) {
  const Case cases[] = {
      {u"41 42 43", 2, u"", u"AB"},
      {u"41 42 43", 0, u"", u"ABC"},
      {u"41-42.43,44", 0, u"", u"ABCD"},
      {u"4", 0, u"", u""},
      {u"414", 0, u"", u"A"},
      {u"", 0, u"", u""},
      {u"ff", 0, u"", u"\u00FF"},
      {u"41G2", 0, u"", kUnchanged},
      {u"4142XY", 2, u"", u"AB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    EXPECT_EQ(ConvHEXStringToString(c.text, c.alen), c.expected);
  }
}

// Items that are out of range or unparsable become 0, so "1.300.x.4" gives 1, 0, 0, 4. Items
// beyond the array's size are ignored, and slots the text does not reach are zeroed.
TEST(ParseDottedBytes, FourBytes) {
  struct DottedCase {
    std::u16string text;
    std::array<std::uint8_t, 4> expected;
  };
  const DottedCase cases[] = {
      {u"10.27.44.61", {10, 27, 44, 61}},
      {u"1.300.x.4", {1, 0, 0, 4}},
      {u"1..2", {1, 0, 2, 0}},
      {u"1 2 3 4", {1, 2, 3, 4}},
      {u"\"1\".\"2\"", {1, 2, 0, 0}},
      {u"$FF.0x10.-1.256", {255, 16, 0, 0}},
      {u"10.27.44.61.99", {10, 27, 44, 61}},
      {u"", {0, 0, 0, 0}},
  };
  for (const DottedCase& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    std::array<std::uint8_t, 4> bytes{};
    // The 0xAA fill shows up any slot the parser left unwritten.
    bytes.fill(0xAA);
    ParseDottedBytes(c.text, bytes);
    EXPECT_EQ(bytes, c.expected);
  }
}

TEST(ParseDottedBytes, ZeroFillsWhatTheTextDoesNotSupply) {
  std::array<std::uint8_t, 16> bytes{};
  bytes.fill(0xAA);
  ParseDottedBytes(u"1.2", bytes);
  std::array<std::uint8_t, 16> expected{};
  expected[0] = 1;
  expected[1] = 2;
  EXPECT_EQ(bytes, expected);
}

// BytesToHex writes two uppercase digits per byte with no separator.
TEST(ByteText, DottedAndHexForms) {
  const std::vector<std::uint8_t> bytes = {10, 27, 44, 61};
  EXPECT_EQ(BytesToDotted(bytes), u"10.27.44.61");
  EXPECT_EQ(BytesToHex(bytes), u"0A1B2C3D");
  EXPECT_EQ(BytesToHex(std::vector<std::uint8_t>{0x00, 0xFF}), u"00FF");
  EXPECT_EQ(BytesToDotted({}), u"");
  EXPECT_EQ(BytesToHex({}), u"");
}

TEST(ByteText, EveryByteSurvivesDottedTextAndBack) {
  // Covers all 256 byte values in sixteen batches of sixteen.
  for (unsigned first = 0; first < 256; first += 16) {
    std::array<std::uint8_t, 16> bytes{};
    for (unsigned i = 0; i < 16; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
    std::array<std::uint8_t, 16> parsed{};
    ParseDottedBytes(BytesToDotted(bytes), parsed);
    EXPECT_EQ(parsed, bytes);
    // The hexadecimal form reads back through the exported conversions too.
    EXPECT_EQ(ConvHexStringToDelimiteredString(BytesToHex(bytes), 0, u"."), BytesToDotted(bytes));
  }
}

}  // namespace
}  // namespace dedi
