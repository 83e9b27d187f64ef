// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "dedi/ConvertorUnit.h"
#include "dedi/errors.h"
#include "scoped_env.h"

namespace dedi {
namespace {

TEST(EncodeForWire, Cases) {
  struct Case {
    std::u16string text;
    const char* codepage;
    std::string expected;
  };
  const Case cases[] = {
      {u"ABC", "ISO-8859-1", "ABC"},
      {u"", "ISO-8859-1", ""},
      {u"caf\u00E9", "ISO-8859-1", "caf\xE9"},
      {u"\u20AC1", "ISO-8859-1", "?1"},
      {u"\u20AC1", "WINDOWS-1252", "\x80" "1"},
      {u"\u06A9", "WINDOWS-1256", "\x98"},
      // Farsi "OK": teh, alef, yeh, yeh, dal.
      {ErrorTextFa(err::kOk), "WINDOWS-1256", "\xCA\xC7\xED\xED\xCF"},
      {u"\u00E9", "WINDOWS-1256", "\xE9"},
      {u"\u00C0", "WINDOWS-1256", "?"},
      // A surrogate pair is one character, so one '?'.
      {u"a\U0001F600b", "WINDOWS-1252", "a?b"},
      // Lone surrogates are not characters at all.
      {std::u16string{u'a', u'\xD800', u'b'}, "WINDOWS-1252", "a?b"},
      {std::u16string{u'a', u'\xDC00', u'b'}, "WINDOWS-1252", "a?b"},
      {std::u16string{u'a', u'\xD800'}, "WINDOWS-1252", "a?"},
      {std::u16string{u'\xDC00', u'\xD800'}, "WINDOWS-1252", "??"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text) + " to " + c.codepage);
    EXPECT_EQ(EncodeForWire(c.text, c.codepage), c.expected);
  }
}

TEST(EncodeForWire, GrowsItsOutputForLongMultiByteResults) {
  std::u16string text;
  for (int i = 0; i < 5000; ++i) text += u"\u20AC\u06A9\U0001F600";
  EXPECT_EQ(EncodeForWire(text, "UTF-8"), ToUtf8(text));
}

TEST(EncodeForWire, UnknownCharacterSetIsAnError) {
  EXPECT_THROW(EncodeForWire(u"A", "NO-SUCH-CHARSET"), std::invalid_argument);
}

TEST(ToAnsiBytes, UsesWindows1252UnlessConfigured) {
  {
    const test::ScopedEnv unset("DEDI_ANSI_CODEPAGE", nullptr);
    EXPECT_EQ(ToAnsiBytes(u"\u20AC\u06A9"), "\x80?");
  }
  {
    const test::ScopedEnv empty("DEDI_ANSI_CODEPAGE", "");
    EXPECT_EQ(ToAnsiBytes(u"\u20AC\u06A9"), "\x80?");
  }
  {
    const test::ScopedEnv arabic("DEDI_ANSI_CODEPAGE", "WINDOWS-1256");
    EXPECT_EQ(ToAnsiBytes(u"\u20AC\u06A9"), "\x80\x98");
    EXPECT_EQ(ConvStringToDelimiteredString(u"\u06A9", 0, u"."), u"152");
  }
  {
    const test::ScopedEnv wrong("DEDI_ANSI_CODEPAGE", "NO-SUCH-CHARSET");
    EXPECT_THROW(ToAnsiBytes(u"A"), std::invalid_argument);
  }
}

TEST(Utf8, Cases) {
  struct Case {
    std::u16string utf16;
    std::string utf8;
  };
  const Case cases[] = {
      {u"", ""},
      {u"A", "A"},
      {u"\u00E9", "\xC3\xA9"},
      {u"\u06A9", "\xDA\xA9"},
      {u"\u20AC", "\xE2\x82\xAC"},
      {u"\uFFFF", "\xEF\xBF\xBF"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {std::u16string{u'\0'}, std::string{'\0'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(ToUtf8(c.utf16), c.utf8);
    EXPECT_EQ(FromUtf8(c.utf8), c.utf16);
  }
}

TEST(Utf8, LoneSurrogatesBecomeReplacementCharacters) {
  EXPECT_EQ(ToUtf8(std::u16string{u'a', u'\xD800', u'b'}), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(ToUtf8(std::u16string{u'\xDC00', u'\xD800'}), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(ToUtf8(std::u16string{u'\xD800'}), "\xEF\xBF\xBD");
}

TEST(Utf8, IllFormedInputBecomesReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::u16string expected;
  };
  const Case cases[] = {
      {"\x80", u"\uFFFD"},
      {"\xC0\x80", u"\uFFFD\uFFFD"},            // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xE2\x82", u"\uFFFD"},                  // cut short at the end
      {"\xE2\x82" "A", u"\uFFFDA"},             // cut short before an ASCII character
      {"\xF0\x9F\x98", u"\uFFFD"},
      {"\xFF" "A", u"\uFFFDA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(FromUtf8(c.utf8), c.expected);
  }
}

// glibc's converter serves as an independent reference for every scalar value.
TEST(Utf8, EveryCodePointMatchesIconvAndSurvivesTheRoundTrip) {
  std::u16string text;
  for (char32_t c = 1; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (c < 0x10000) {
      text.push_back(static_cast<char16_t>(c));
    } else {
      text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
  }
  const std::string utf8 = ToUtf8(text);
  EXPECT_EQ(utf8, EncodeForWire(text, "UTF-8"));
  EXPECT_EQ(FromUtf8(utf8), text);
}

}  // namespace
}  // namespace dedi
