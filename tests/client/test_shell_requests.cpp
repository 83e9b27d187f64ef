// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "dedi/ConvertorUnit.h"
#include "dedi/shell_requests.h"

namespace dedi {
namespace {

// Arguments go in as they are. Integers are written in decimal, including -3 and the int32
// maximum, and an empty text leaves an empty slot before the closing parenthesis.
TEST(CommandText, JoinsArgumentsAsTheyAre) {
  EXPECT_EQ(CommandText(u"GetFirstDevice", {}), u"GetFirstDevice()");
  const CommandArgument read[] = {u"V", u"P", std::int32_t{5}};
  EXPECT_EQ(CommandText(u"GetDataChar", read), u"GetDataChar(V,P,5)");
  const CommandArgument write[] = {u"10.20.30.40", u"0.0.0.0", std::int32_t{-3}, std::int32_t{2147483647}, u"a b",
                                   u""};
  EXPECT_EQ(CommandText(u"SetDataBlockStr", write), u"SetDataBlockStr(10.20.30.40,0.0.0.0,-3,2147483647,a b,)");
}

// With more than one argument, a comma inside a text would be read as a separator, so CommandText
// yields nothing.
TEST(CommandText, RefusesACommaThatWouldShiftTheArguments) {
  const CommandArgument data[] = {u"10.20.30.40", u"0.0.0.0", std::int32_t{0}, std::int32_t{3}, u"a,b", u" "};
  EXPECT_FALSE(CommandText(u"SetDataBlockStr", data));
  const CommandArgument vid[] = {u"10,20", u"0.0.0.0"};
  EXPECT_FALSE(CommandText(u"GetPID", vid));
  // A single argument is the whole argument text, commas included.
  const CommandArgument serial[] = {u"1,2"};
  EXPECT_EQ(CommandText(u"SelectDevice", serial), u"SelectDevice(1,2)");
}

// A command text and the exact path that CommandPath must produce for it.
struct PathCase {
  std::u16string_view command;
  std::string_view path;
};

// Unreserved characters and the listed sub-delimiters pass unchanged. Anything else is sent as
// percent-encoded UTF-8, including NUL, control characters and a four-byte character outside the
// BMP.
TEST(CommandPath, EncodesWhatAPathSegmentCannotCarry) {
  const PathCase cases[] = {
      {u"GetDataChar(V,P,5)", "/cmd/GetDataChar(V,P,5)"},
      {u"SelectDevice(10.27.44.61)", "/cmd/SelectDevice(10.27.44.61)"},
      {u"X(-._~()',!*$:@)", "/cmd/X(-._~()',!*$:@)"},
      {u"X(a b)", "/cmd/X(a%20b)"},
      {u"X(100%)", "/cmd/X(100%25)"},
      {u"X(a/../b)", "/cmd/X(a%2F..%2Fb)"},
      {u"X(?#&=+;)", "/cmd/X(%3F%23%26%3D%2B%3B)"},
      {u"X(\"<>[\\]^`{|})", "/cmd/X(%22%3C%3E%5B%5C%5D%5E%60%7B%7C%7D)"},
      {u"X(\t\r\n\x7F)", "/cmd/X(%09%0D%0A%7F)"},
      {u"X(\u00E9\u06A9\u20AC)", "/cmd/X(%C3%A9%DA%A9%E2%82%AC)"},
      {u"X(\U0001F511)", "/cmd/X(%F0%9F%94%91)"},
      {std::u16string_view(u"X(\0)", 4), "/cmd/X(%00)"},
      // A lone surrogate cannot be sent as it is; it travels as U+FFFD.
      {u"X(\xD800)", "/cmd/X(%EF%BF%BD)"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(ToUtf8(c.command));
    EXPECT_EQ(CommandPath(c.command), c.path);
  }
}

// Fields are joined with & in the order given. A space becomes +, while +, %, & and = are
// percent-encoded and é becomes its UTF-8 bytes. An empty value still writes its name and =.
TEST(FormBody, EncodesFieldsInOrder) {
  const FormField login[] = {{"action", u"login2"}, {"usr", u"bob"}, {"pwd", u"p a&s=s+%\u00E9"}};
  EXPECT_EQ(FormBody(login), "action=login2&usr=bob&pwd=p+a%26s%3Ds%2B%25%C3%A9");
  const FormField empty[] = {{"usr", u""}};
  EXPECT_EQ(FormBody(empty), "usr=");
}

}  // namespace
}  // namespace dedi
