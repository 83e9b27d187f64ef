// SPDX-License-Identifier: Apache-2.0
// What the network client puts on the wire: command texts such as
// "GetDataChar(V,P,5)", their request paths, and the login form.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace dedi {

// A command argument: a text inserted as it is, or an integer written in
// decimal (with "-" when negative).
using CommandArgument = std::variant<std::u16string_view, std::int32_t>;

// name + "(" + the arguments joined by "," + ")". Nothing when a text argument
// of a command with several arguments holds a ",": the service cuts the
// arguments at every comma, so that text would shift the arguments after it.
std::optional<std::u16string> CommandText(std::u16string_view name, std::span<const CommandArgument> arguments);

// "/cmd/" + the command text, its UTF-8 bytes percent-encoded where a path
// segment cannot carry them (blanks, "%", "/", "?", "#", "+", non-ASCII ...).
// The service decodes the path before it reads the command.
std::string CommandPath(std::u16string_view command_text);

// An HTML form body (application/x-www-form-urlencoded, UTF-8), fields in order.
using FormField = std::pair<std::string_view, std::u16string_view>;
std::string FormBody(std::span<const FormField> fields);

}  // namespace dedi
