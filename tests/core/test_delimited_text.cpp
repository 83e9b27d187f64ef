// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "dedi/ConvertorUnit.h"

namespace dedi {
namespace {

using Items = std::vector<std::u16string>;

// Items split at the delimiter and at runs of whitespace, and each is trimmed. A whitespace-only
// text gives no items, while leading, doubled or final delimiters give empty items.
TEST(SplitDelimitedText, Cases) {
  struct Case {
    std::u16string text;
    char16_t delimiter;
    Items expected;
  };
  const Case cases[] = {
      {u"", u',', {}},
      {u" \t\r\n", u',', {}},
      {u"a", u',', {u"a"}},
      {u"a,b,c", u',', {u"a", u"b", u"c"}},
      {u"  a , b  ", u',', {u"a", u"b"}},
      {u"a b\tc\r\nd", u',', {u"a", u"b", u"c", u"d"}},
      {u"a,,b", u',', {u"a", u"", u"b"}},
      {u"a , , b", u',', {u"a", u"", u"b"}},
      {u",a", u',', {u"", u"a"}},
      {u"a,", u',', {u"a", u""}},
      // Only a delimiter at the very end adds an empty item.
      {u"a, ", u',', {u"a"}},
      {u"a;b,c", u';', {u"a", u"b,c"}},
      {u"\"a, b\",c", u',', {u"a, b", u"c"}},
      {u"\"say \"\"hi\"\"\"", u',', {u"say \"hi\""}},
      {u"\"\",x", u',', {u"", u"x"}},
      {u"\"a\"b", u',', {u"a", u"b"}},
      {u"a\"b", u',', {u"a\"b"}},
      {u"\"unclosed, still", u',', {u"unclosed, still"}},
      {u"a  b", u' ', {u"a", u"b"}},
      {u"\u06A9,\u0627", u',', {u"\u06A9", u"\u0627"}},
      // Texts end at code 0, as the platform's do.
      {std::u16string{u'a', u'\0', u',', u'b'}, u',', {u"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    EXPECT_EQ(SplitDelimitedText(c.text, c.delimiter), c.expected);
  }
}

// The whole text must be an optional sign followed by decimal digits, or by hex digits after "$"
// or "0x". It may contain no spaces and no non-ASCII digits, and it must fit int32 once signed.
TEST(ParsePlatformInteger, Cases) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    std::u16string text;
    std::optional<std::int32_t> expected;
  };
  const Case cases[] = {
      {u"0", 0},
      {u"255", 255},
      {u"007", 7},
      {u"+7", 7},
      {u"-1", -1},
      {u"$FF", 255},
      {u"$ff", 255},
      {u"0x1A", 26},
      {u"0X1a", 26},
      {u"-$10", -16},
      {u"-0x10", -16},
      {u"2147483647", kMax},
      {u"-2147483648", kMin},
      {u"$7FFFFFFF", kMax},
      {u"-$80000000", kMin},
      {u"2147483648", std::nullopt},
      {u"-2147483649", std::nullopt},
      {u"$80000000", std::nullopt},
      {u"99999999999999999999999", std::nullopt},
      {u"", std::nullopt},
      {u"-", std::nullopt},
      {u"$", std::nullopt},
      {u"0x", std::nullopt},
      {u" 1", std::nullopt},
      {u"1 ", std::nullopt},
      {u"1a", std::nullopt},
      {u"x1", std::nullopt},
      {u"++1", std::nullopt},
      {u"$-1", std::nullopt},
      {u"0x$1", std::nullopt},
      {u"\u0661", std::nullopt},  // Arabic-Indic digit one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    EXPECT_EQ(ParsePlatformInteger(c.text), c.expected);
  }
}

}  // namespace
}  // namespace dedi
