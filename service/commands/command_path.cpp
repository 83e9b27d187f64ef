// SPDX-License-Identifier: Apache-2.0
#include "commands/command_path.h"

#include "dedi/ConvertorUnit.h"

namespace dedi::service {
namespace {

constexpr std::size_t kCommandPrefixLength = 5;  // "/cmd/"

char16_t LowerAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

}  // namespace

CommandCall ParseCommandPath(std::u16string_view path) {
  CommandCall call;
  // A path of five characters or fewer leaves nothing to parse; the prefix is skipped by length,
  // not checked.
  const std::u16string_view rest = path.size() > kCommandPrefixLength ? path.substr(kCommandPrefixLength) : u"";
  const std::size_t open = rest.find(u'(');
  if (open == std::u16string_view::npos) return call;
  for (char16_t c : rest.substr(0, open)) call.name += LowerAscii(c);
  // The last character is taken to be the closing bracket, whatever it is.
  const std::size_t first = open + 1;
  // For /cmd/GetPid(a,b) the rest is GetPid(a,b), open is 6 and first 7, so the arguments are the
  // 3 units a,b; x() gives empty arguments since 3 is not above 3.
  if (rest.size() > first + 1) call.arguments = std::u16string(rest.substr(first, rest.size() - 1 - first));
  return call;
}

CommandFields SplitFields(std::u16string_view arguments) {
  CommandFields fields;
  std::size_t index = 0;
  for (char16_t c : arguments) {
    if (c == u',') {
      // The seventh comma ends field 6 and stops the loop, dropping everything after it.
      if (++index == kMaxFields) break;
      continue;
    }
    fields[index] += c;
  }
  return fields;
}

std::int32_t IntegerField(std::u16string_view text) {
  if (auto value = ParsePlatformInteger(text)) return *value;
  throw FieldConversionError("'" + ToUtf8(text) + "' is not a valid integer value");
}

}  // namespace dedi::service
