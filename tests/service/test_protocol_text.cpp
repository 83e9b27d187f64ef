// SPDX-License-Identifier: Apache-2.0
// The brace answers and the command path syntax, byte for byte.
#include <gtest/gtest.h>

#include "commands/answer_forms.h"
#include "commands/command_path.h"
#include "http/request_text.h"

namespace dedi::service {
namespace {

TEST(AnswerForms, EachFormHasItsExactSpacing) {
  EXPECT_EQ(FormA(29), u"{ ErrNo : 29 }");
  EXPECT_EQ(FormB(21), u"{  ErrNo : 21 }");
  EXPECT_EQ(FormC(0, 65), u"{  ErrNo : 0 , Result : 65 }");
  EXPECT_EQ(FormD(0, u"abc"), u"{  ErrNo : 0 , Result : 'abc' }");
  EXPECT_EQ(FormE(u"Tarsk"), u"{  Result : 'Tarsk' }");
  EXPECT_EQ(FormF(0, u"Tarsk HID Dedi", u"9.2F", u"10.27.44.61"),
            u"{ ErrNo : 0 , DeviceName : 'Tarsk HID Dedi' , DeviceVer : '9.2F' , DeviceSerial : '10.27.44.61' }");
  EXPECT_EQ(FormG(u"a,b"), u"{  Result : a,b }");
  EXPECT_EQ(FormH(), u"{ }");
  EXPECT_EQ(LoginAnswer(0), "{ErrNo : 0}");
  EXPECT_EQ(LoginAnswer(4), "{ErrNo : 4}");
}

TEST(AnswerForms, QuotesInsideAQuotedValueAreDoubled) {
  EXPECT_EQ(FormD(0, u"it's"), u"{  ErrNo : 0 , Result : 'it''s' }");
  EXPECT_EQ(FormE(u"''"), u"{  Result : '''''' }");
  EXPECT_EQ(FormG(u"it's"), u"{  Result : it's }");  // G is never quoted
}

TEST(CommandPath, NameIsLowerCasedAndArgumentsEndBeforeTheLastCharacter) {
  struct Case {
    std::u16string path, name, arguments;
  };
  const Case cases[] = {
      {u"/cmd/GetFirstDevice()", u"getfirstdevice", u""},
      {u"/cmd/getfirstdevice()", u"getfirstdevice", u""},
      {u"/cmd/SelectDevice(10.27.44.61)", u"selectdevice", u"10.27.44.61"},
      {u"/cmd/GetDataBlockStr(1.2.3.4,5,0,16)", u"getdatablockstr", u"1.2.3.4,5,0,16"},
      {u"/cmd/set_userpwd(a(b)c)", u"set_userpwd", u"a(b)c"},
      {u"/cmd/x(abc]", u"x", u"abc"},        // the last character is dropped whatever it is
      {u"/cmd/x(", u"x", u""},               // nothing after "("
      {u"/cmd/x(a", u"x", u""},              // the only argument character is taken as the bracket
      {u"/cmd/GetFirstDevice", u"", u""},    // no "(": no command
      {u"/cmd/", u"", u""},
      {u"/cmd/(abc)", u"", u"abc"},
  };
  for (const auto& c : cases) {
    const CommandCall call = ParseCommandPath(c.path);
    EXPECT_EQ(call.name, c.name) << std::string(c.path.begin(), c.path.end());
    EXPECT_EQ(call.arguments, c.arguments) << std::string(c.path.begin(), c.path.end());
  }
}

TEST(CommandPath, FieldsSplitAtEveryCommaUpToSeven) {
  const CommandFields five = SplitFields(u"a,b,,d,e");
  EXPECT_EQ(five[0], u"a");
  EXPECT_EQ(five[2], u"");
  EXPECT_EQ(five[4], u"e");
  EXPECT_EQ(five[5], u"");  // missing fields are empty
  const CommandFields many = SplitFields(u"1,2,3,4,5,6,7,8,9");
  EXPECT_EQ(many[6], u"7");  // the text after the seventh field is ignored
  EXPECT_EQ(SplitFields(u"")[0], u"");
}

TEST(CommandPath, IntegerFieldsAcceptThePlatformSyntaxAndNameTheBadText) {
  EXPECT_EQ(IntegerField(u"16"), 16);
  EXPECT_EQ(IntegerField(u"-3"), -3);
  EXPECT_EQ(IntegerField(u"$10"), 16);
  try {
    IntegerField(u"x1");
    FAIL() << "no error for a text that is not an integer";
  } catch (const FieldConversionError& error) {
    EXPECT_STREQ(error.what(), "'x1' is not a valid integer value");
  }
  EXPECT_THROW(IntegerField(u""), FieldConversionError);
}

TEST(RequestText, Utf8IsDecodedAndOtherBytesAreLatin1) {
  EXPECT_EQ(DecodeRequestText("abc"), u"abc");
  EXPECT_EQ(DecodeRequestText("caf\xC3\xA9"), u"caf\u00E9");
  EXPECT_EQ(DecodeRequestText("caf\xE9"), u"caf\u00E9");        // not UTF-8: one character per byte
  EXPECT_EQ(DecodeRequestText("\xF0\x9F\x94\x91"), u"\U0001F511");  // a surrogate pair
  EXPECT_EQ(DecodeRequestText("\xC0\xAF"), u"\u00C0\u00AF");        // overlong form is not UTF-8
}

}  // namespace
}  // namespace dedi::service
