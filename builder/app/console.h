// SPDX-License-Identifier: Apache-2.0
// Console output of the tool's texts and the hidden password prompt.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace keywright::cli {

// UTF-8 for the terminal; the line breaks inside the tool's messages become
// indented continuation lines.
std::string ConsoleText(std::u16string_view text);

// Reads one line from standard input; the typing is not echoed when it is a
// terminal. Nullopt at end of input.
std::optional<std::string> PromptPassword(std::string_view prompt);

// The first line of a file, without its line end. Nullopt when it cannot be read.
std::optional<std::string> FirstLineOf(const std::string& path);

}  // namespace keywright::cli
