// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dedi/ConvertorUnit.h"
#include "dedi/shell_answers.h"

namespace dedi {
namespace {

struct AnswerCase {
  std::u16string_view answer;
  std::u16string_view key;
  std::int32_t error;
  std::u16string_view text;
  std::int32_t integer;
};

// One row per answer: the error number, and the key's field read as text and
// as an integer. The first rows are the documented examples of the client,
// then the forms the service writes, then values with "," and "'".
const AnswerCase kAnswers[] = {
    {u"{ErrNo : 0 , Result : 'ABCD' }", u"Result : ", 0, u"ABCD", 0},
    {u"{ErrNo : 0 , Result : 12 }", u"Result : ", 0, u"", 12},
    {u"{ErrNo : 7}", u"Result : ", 7, u"", 0},
    {u"ErrNo : 0", u"Result : ", 11, u"", 0},
    {u"", u"Result : ", 11, u"", 0},
    {u"{ErrNo : x}", u"Result : ", 4, u"", 0},
    {u"{ErrNo : 0 , DeviceName : 'Key' , DeviceVer : '1.0' , DeviceSerial : '01.02.03.04' }", u"DeviceName : ", 0,
     u"Key", 0},
    {u"{ErrNo : 0 , DeviceName : 'Key' , DeviceVer : '1.0' , DeviceSerial : '01.02.03.04' }", u"DeviceVer : ", 0,
     u"1.0", 0},
    {u"{ErrNo : 0 , DeviceName : 'Key' , DeviceVer : '1.0' , DeviceSerial : '01.02.03.04' }", u"DeviceSerial : ", 0,
     u"01.02.03.04", 0},
    {u"{ErrNo : 1}", u"DeviceSerial : ", 1, u"", 0},
    {u"{ Result : '01.02.03.04' }", u"Result : ", 4, u"01.02.03.04", 0},
    // Forms A to H and the login answer, blanks as the service writes them.
    {u"{ ErrNo : 132 }", u"Result : ", 132, u"", 0},
    {u"{  ErrNo : 21 }", u"Result : ", 21, u"", 0},
    {u"{  ErrNo : 0 , Result : 400 }", u"Result : ", 0, u"", 400},
    {u"{  ErrNo : 0 , Result : -5 }", u"Result : ", 0, u"", -5},
    {u"{  ErrNo : 0 , Result : '400 Bytes' }", u"Result : ", 0, u"400 Bytes", 0},
    {u"{  Result : 'Tarsk HID Dedi FULL' }", u"Result : ", 4, u"Tarsk HID Dedi FULL", 0},
    {u"{ ErrNo : 0 , DeviceName : 'Tarsk HID Dedi FULL' , DeviceVer : '9.2' , DeviceSerial : '10.27.44.61' }",
     u"DeviceSerial : ", 0, u"10.27.44.61", 0},
    {u"{  Result : plain }", u"Result : ", 4, u"", 0},
    {u"{ }", u"Result : ", 4, u"", 0},
    {u"{ErrNo : 0}", u"Result : ", 0, u"", 0},
    {u"{ErrNo : 4}", u"Result : ", 4, u"", 0},
    // Blanks and control characters around numbers and values are dropped.
    {u"{\tErrNo : 0\r\n, Result :  '  x  ' \n}", u"Result : ", 0, u"  x  ", 0},
    {u"{ErrNo : $1F}", u"Result : ", 31, u"", 0},
    {u"{ErrNo : 99999999999}", u"Result : ", 4, u"", 0},
    // Missing field: empty text, zero, error number still read.
    {u"{  ErrNo : 12 }", u"DeviceName : ", 12, u"", 0},
    // An HTML page is not an answer.
    {u"<html><body>{ErrNo : 0}</body></html>", u"Result : ", 11, u"", 0},
    {u"{", u"Result : ", 11, u"", 0},
    // Quoted values keep their commas and undouble their quotes.
    {u"{  ErrNo : 0 , Result : 'a,b' }", u"Result : ", 0, u"a,b", 0},
    {u"{  ErrNo : 0 , Result : 'It''s' }", u"Result : ", 0, u"It's", 0},
    {u"{  ErrNo : 0 , Result : '''' }", u"Result : ", 0, u"'", 0},
    {u"{  ErrNo : 0 , Result : ',' }", u"Result : ", 0, u",", 0},
    {u"{  ErrNo : 0 , Result : 'x'', y , Result : ''z' }", u"Result : ", 0, u"x', y , Result : 'z", 0},
    {u"{ ErrNo : 0 , DeviceName : 'A, B' , DeviceVer : '1.0' , DeviceSerial : '1.2.3.4' }", u"DeviceVer : ", 0,
     u"1.0", 0},
    {u"{ ErrNo : 0 , DeviceName : 'A, B' , DeviceVer : '1.0' , DeviceSerial : '1.2.3.4' }", u"DeviceName : ", 0,
     u"A, B", 0},
    // A value that contains another item's label is not taken for that item.
    {u"{ ErrNo : 0 , DeviceName : 'DeviceSerial : 9' , DeviceVer : '1' , DeviceSerial : '1.2.3.4' }",
     u"DeviceSerial : ", 0, u"1.2.3.4", 0},
    {u"{  ErrNo : 0 , Result : 'Result : x' }", u"Result : ", 0, u"Result : x", 0},
    // A later item with the key replaces an earlier one.
    {u"{ErrNo : 0 , Result : 'one' , Result : 'two' }", u"Result : ", 0, u"two", 0},
    {u"{ErrNo : 0 , Result : 1 , Result : 2 }", u"Result : ", 0, u"", 2},
    // A quote that is never closed keeps the rest of the answer in one item.
    {u"{  ErrNo : 0 , Result : 'open , Result : 5 }", u"Result : ", 0, u"", 0},
};

TEST(ShellAnswers, EveryAnswerReadsAsDocumented) {
  for (const AnswerCase& c : kAnswers) {
    SCOPED_TRACE(ToUtf8(c.answer) + " / " + ToUtf8(c.key));
    EXPECT_EQ(ReadErrorNumber(c.answer), c.error);
    EXPECT_EQ(ReadTextField(c.answer, c.key), c.text);
    EXPECT_EQ(ReadIntegerField(c.answer, c.key), c.integer);
  }
}

TEST(ShellAnswers, ItemsAreCutAtCommasOutsideQuotesOnly) {
  using Items = std::vector<std::u16string>;
  EXPECT_EQ(SplitAnswer(u"{ErrNo : 0 , Result : 12 }"), (Items{u"ErrNo : 0 ", u" Result : 12 "}));
  EXPECT_EQ(SplitAnswer(u"{a,,b,}"), (Items{u"a", u"", u"b", u""}));
  EXPECT_EQ(SplitAnswer(u"{}"), (Items{u""}));
  EXPECT_EQ(SplitAnswer(u"{ R : 'x,''y' , S : 'z' }"), (Items{u" R : 'x,''y' ", u" S : 'z' "}));
  EXPECT_TRUE(SplitAnswer(u"ErrNo : 0").empty());
  EXPECT_TRUE(SplitAnswer(u"").empty());
}

TEST(ShellAnswers, WellFormedMeansBracesAtBothEnds) {
  EXPECT_TRUE(IsWellFormedAnswer(u"{}"));
  EXPECT_TRUE(IsWellFormedAnswer(u"{ ErrNo : 0 }"));
  EXPECT_FALSE(IsWellFormedAnswer(u""));
  EXPECT_FALSE(IsWellFormedAnswer(u"{"));
  EXPECT_FALSE(IsWellFormedAnswer(u" { ErrNo : 0 }"));
  EXPECT_FALSE(IsWellFormedAnswer(u"{ ErrNo : 0 }\n"));
}

}  // namespace
}  // namespace dedi
