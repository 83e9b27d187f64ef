// SPDX-License-Identifier: Apache-2.0
// Parsing of a device command path "/cmd/" + name + "(" + arguments + ")".
// Pure functions over the decoded path, so they can be tested and fuzzed alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dedi::service {

struct CommandCall {
  std::u16string name;       // lower-cased; empty when the path has no "("
  std::u16string arguments;  // between the first "(" and the last character
};

// `path` is the decoded document path in the letter case it was sent in.
CommandCall ParseCommandPath(std::u16string_view path);

// The protocol has room for seven fields; text after the seventh comma-separated
// field is ignored. Missing fields are empty.
inline constexpr std::size_t kMaxFields = 7;
using CommandFields = std::array<std::u16string, kMaxFields>;
CommandFields SplitFields(std::u16string_view arguments);

// A field that should hold an integer and does not; the request then fails
// with status 500 and what() as its body.
class FieldConversionError : public std::runtime_error {
 public:
  explicit FieldConversionError(const std::string& message) : std::runtime_error(message) {}
};

// Decimal (or the platform's hexadecimal) integer text; throws FieldConversionError.
std::int32_t IntegerField(std::u16string_view text);

}  // namespace dedi::service
