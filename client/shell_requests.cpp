// SPDX-License-Identifier: Apache-2.0
#include "dedi/shell_requests.h"

#include <array>

#include "dedi/ConvertorUnit.h"

namespace dedi {
namespace {

bool IsAsciiAlphanumeric(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Characters a path segment carries as they are. "+", ";", "=" and "&" are
// encoded although a path may hold them, since some servers read them as
// form separators or blanks.
bool IsOneOf(unsigned char c, std::string_view set) { return set.find(static_cast<char>(c)) != std::string_view::npos; }

// Parentheses and commas stay literal, so the text Beep(1,2) reaches the path unchanged.
bool IsPathLiteral(unsigned char c) { return IsAsciiAlphanumeric(c) || IsOneOf(c, "-._~()',!*$:@"); }

// Fewer literals than paths: '~' and '(' are percent-encoded here, while spaces become '+' in
// FormBody.
bool IsFormLiteral(unsigned char c) { return IsAsciiAlphanumeric(c) || IsOneOf(c, "-._*"); }

void AppendPercentEncoded(std::string& out, unsigned char c) {
  constexpr std::array<char, 16> kHexDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                               '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
  out += '%';
  // c is unsigned, so c >> 4 and c & 0x0F both index 0..15; byte 0xC3 gives %C3.
  out += kHexDigits[c >> 4];
  out += kHexDigits[c & 0x0F];
}

std::u16string Decimal(std::int32_t value) {
  // Digits and a leading '-' widen one to one: -42 becomes u"-42".
  const std::string digits = std::to_string(value);
  return {digits.begin(), digits.end()};
}

}  // namespace

std::optional<std::u16string> CommandText(std::u16string_view name, std::span<const CommandArgument> arguments) {
  std::u16string text(name);
  text += u'(';
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) text += u',';
    // get_if for both: std::get trips GCC's null-dereference warning on i686.
    if (const auto* number = std::get_if<std::int32_t>(&arguments[i])) {
      text += Decimal(*number);
    } else if (const auto* argument = std::get_if<std::u16string_view>(&arguments[i])) {
      // With two or more arguments a comma inside a text would split it in two, so the call fails;
      // a lone text argument may hold commas. Example: Beep and {3, u"on"} give Beep(3,on).
      if (arguments.size() > 1 && argument->find(u',') != std::u16string_view::npos) return std::nullopt;
      text += *argument;
    }
  }
  text += u')';
  return text;
}

std::string CommandPath(std::u16string_view command_text) {
  std::string path = "/cmd/";
  // Encoding works per byte of ToUtf8's result, so a character of several bytes yields one %XX
  // each; a space becomes %20.
  for (const char byte : ToUtf8(command_text)) {
    const auto c = static_cast<unsigned char>(byte);
    if (IsPathLiteral(c)) {
      path += byte;
    } else {
      AppendPercentEncoded(path, c);
    }
  }
  return path;
}

std::string FormBody(std::span<const FormField> fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    // Names are appended unencoded; with {a, "x y"} and {b, "1&2"} the body is a=x+y&b=1%262.
    if (!body.empty()) body += '&';
    body += name;
    body += '=';
    for (const char byte : ToUtf8(value)) {
      const auto c = static_cast<unsigned char>(byte);
      if (IsFormLiteral(c)) {
        body += byte;
      } else if (c == ' ') {
        body += '+';
      } else {
        AppendPercentEncoded(body, c);
      }
    }
  }
  return body;
}

}  // namespace dedi
