// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "dedi/errors.h"

namespace dedi {
namespace {

constexpr std::u16string_view kDefaultEn = u"UNKNOWN ERROR";
// Farsi texts are written as code points so that no editor can "correct" the
// Arabic yeh (U+064A) and kaf (U+0643) the deliverables send.
constexpr std::u16string_view kDefaultFa =
    u"\u062E\u0637\u0627\u064A \u0646\u0627\u0645\u0639\u0644\u0648\u0645";

constexpr ErrorTextTable kAllTables[] = {ErrorTextTable::Library, ErrorTextTable::Service,
                                         ErrorTextTable::Client};

// Every number with a row of its own (29 and 30 only in some tables).
constexpr std::array<std::uint8_t, 41> kNumbersWithText = {
    0,  1,  2,  3,  4,  5,  6,  8,  10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21, 23, 24,
    25, 26, 28, 51, 53, 60, 61, 62, 63, 64, 65, 66, 70, 71, 72, 73, 74, 130, 131, 132};

bool HasRow(unsigned number) {
  return std::ranges::find(kNumbersWithText, number) != kNumbersWithText.end();
}

TEST(ErrorTexts, NumbersWithoutRowGiveTheDefaultsInEveryTable) {
  for (const ErrorTextTable table : kAllTables) {
    for (unsigned n = 0; n <= 255; ++n) {
      if (HasRow(n) || n == 29 || n == 30) continue;
      const auto number = static_cast<std::uint8_t>(n);
      SCOPED_TRACE(n);
      EXPECT_EQ(ErrorTextEn(number, table), kDefaultEn);
      EXPECT_EQ(ErrorTextFa(number, table), kDefaultFa);
    }
  }
}

TEST(ErrorTexts, NumbersWithRowGiveTheirOwnTexts) {
  for (const std::uint8_t number : kNumbersWithText) {
    SCOPED_TRACE(number);
    const std::u16string en = ErrorTextEn(number);
    // 16 is the default text itself; 130 has no Farsi text.
    EXPECT_EQ(en == kDefaultEn, number == err::kUnknown);
    EXPECT_EQ(ErrorTextFa(number) == kDefaultFa, number == err::kUnknown || number == 130);
    EXPECT_EQ(en.find(u'\n'), std::u16string::npos);
  }
}

TEST(ErrorTexts, FarsiTextsKeepTheArabicYeh) {
  for (const ErrorTextTable table : kAllTables) {
    for (unsigned n = 0; n <= 255; ++n) {
      SCOPED_TRACE(n);
      EXPECT_EQ(ErrorTextFa(static_cast<std::uint8_t>(n), table).find(u'\u06CC'), std::u16string::npos);
    }
  }
}

TEST(ErrorTexts, KnownTexts) {
  struct Case {
    std::uint8_t number;
    std::u16string_view en;
    std::u16string_view fa;
  };
  const Case cases[] = {
      {0, u"OK", u"\u062A\u0627\u064A\u064A\u062F"},
      {1, u"Device not found", u"\u0642\u0641\u0644 \u067E\u064A\u062F\u0627 \u0646\u0634\u062F"},
      {8, u"Device is busy", u"\u0642\u0641\u0644 \u0645\u0634\u063A\u0648\u0644 \u0627\u0633\u062A"},
      {12, u"Invalid VID or Password",
       u"\u0643\u062F \u0645\u0634\u062A\u0631\u064A \u064A\u0627 \u0631\u0645\u0632 \u0639\u0628\u0648\u0631 "
       u"\u0635\u062D\u064A\u062D \u0646\u064A\u0633\u062A"},
      {16, u"UNKNOWN ERROR", kDefaultFa},
      // 18 is the one row spelled with keheh (U+06A9) rather than kaf (U+0643).
      {18, u"Secret Key is incorrect", u"\u06A9\u0644\u064A\u062F \u0633\u0631\u064A \u0646\u0627\u0645\u0639\u062A\u0628\u0631 \u0627\u0633\u062A"},
      {28, u"Error in HID", u"\u062E\u0637\u0627 \u062F\u0631 HID"},
      {53, u"Dedi is not configured for Web  ",
       u"\u062E\u0627\u0635\u064A\u062A \u0648\u0628 \u0642\u0641\u0644 \u063A\u064A\u0631\u0641\u0639\u0627\u0644 \u0627\u0633\u062A"},
      {130, u"User Key has been availabe and is not changable", kDefaultFa},
      {132, u"No device was selected",
       u"\u062F\u0633\u062A\u06AF\u0627\u0647\u064A \u0627\u0646\u062A\u062E\u0627\u0628 \u0646\u0634\u062F\u0647 \u0627\u0633\u062A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(ErrorTextEn(c.number), c.en);
    EXPECT_EQ(ErrorTextFa(c.number), c.fa);
  }
}

TEST(ErrorTexts, TwoLineMessagesAreSeparatedByOneCarriageReturn) {
  for (const std::uint8_t number : {err::kDisabled, err::kBlocked, err::kCrashed}) {
    SCOPED_TRACE(number);
    for (const std::u16string& text : {ErrorTextEn(number), ErrorTextFa(number)}) {
      EXPECT_EQ(std::ranges::count(text, u'\r'), 1);
      EXPECT_EQ(text.find(u'\n'), std::u16string::npos);
    }
  }
  EXPECT_EQ(ErrorTextEn(err::kDisabled),
            u"Device has been Disabled\rAnd should be reset via administration permission");
}

TEST(ErrorTexts, ServiceTableWordsMessage12Differently) {
  const std::u16string service_wording =
      u"\u0643\u062F \u0645\u0634\u062A\u0631\u064A \u064A\u0627 \u06AF\u0630\u0631\u0648\u0627\u0698\u0647 "
      u"\u0635\u062D\u064A\u062D \u0646\u064A\u0633\u062A";
  EXPECT_EQ(ErrorTextFa(err::kInvalidVidOrPassword, ErrorTextTable::Service), service_wording);
  EXPECT_NE(ErrorTextFa(err::kInvalidVidOrPassword, ErrorTextTable::Library), service_wording);
  EXPECT_EQ(ErrorTextFa(err::kInvalidVidOrPassword, ErrorTextTable::Client),
            ErrorTextFa(err::kInvalidVidOrPassword, ErrorTextTable::Library));
  for (const ErrorTextTable table : kAllTables) {
    EXPECT_EQ(ErrorTextEn(err::kInvalidVidOrPassword, table), u"Invalid VID or Password");
  }
}

TEST(ErrorTexts, NetworkNumbersAreKnownOnlyToTheNetworkSide) {
  const std::u16string not_logged_in_en = u"Not logged in webserver OR session timeout";
  const std::u16string unreachable_en = u"Web Service is unreachable";
  const std::u16string unreachable_fa =
      u"\u0648\u0628 \u0633\u0631\u0648\u064A\u0633 \u0627\u0632 \u062F\u0633\u062A\u0631\u0633 "
      u"\u062E\u0627\u0631\u062C \u0634\u062F\u0647 \u0627\u0633\u062A";

  EXPECT_EQ(ErrorTextEn(err::kNotLoggedIn, ErrorTextTable::Library), kDefaultEn);
  EXPECT_EQ(ErrorTextFa(err::kNotLoggedIn, ErrorTextTable::Library), kDefaultFa);
  EXPECT_EQ(ErrorTextEn(err::kServiceUnreachable, ErrorTextTable::Library), kDefaultEn);
  EXPECT_EQ(ErrorTextFa(err::kServiceUnreachable, ErrorTextTable::Library), kDefaultFa);

  EXPECT_EQ(ErrorTextEn(err::kNotLoggedIn, ErrorTextTable::Service), not_logged_in_en);
  EXPECT_NE(ErrorTextFa(err::kNotLoggedIn, ErrorTextTable::Service), kDefaultFa);
  EXPECT_EQ(ErrorTextEn(err::kServiceUnreachable, ErrorTextTable::Service), kDefaultEn);
  EXPECT_EQ(ErrorTextFa(err::kServiceUnreachable, ErrorTextTable::Service), kDefaultFa);

  EXPECT_EQ(ErrorTextEn(err::kNotLoggedIn, ErrorTextTable::Client), not_logged_in_en);
  EXPECT_EQ(ErrorTextFa(err::kNotLoggedIn, ErrorTextTable::Client),
            ErrorTextFa(err::kNotLoggedIn, ErrorTextTable::Service));
  EXPECT_EQ(ErrorTextEn(err::kServiceUnreachable, ErrorTextTable::Client), unreachable_en);
  EXPECT_EQ(ErrorTextFa(err::kServiceUnreachable, ErrorTextTable::Client), unreachable_fa);
}

}  // namespace
}  // namespace dedi
