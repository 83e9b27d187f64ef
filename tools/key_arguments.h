// SPDX-License-Identifier: Apache-2.0
// Checking what the user typed before it reaches a key: the library turns
// malformed credentials into zero bytes silently, the tool says what is wrong.
#pragma once

#include <cstddef>
#include <istream>
#include <stdexcept>
#include <string>

namespace dedi::tools {

// A value on the command line or in a file that cannot be used.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `text` as exactly `count` dotted decimal bytes ("10.20.30.40"), trimmed;
// throws UsageError naming `what` otherwise.
std::string CheckDottedBytes(const std::string& text, std::size_t count, const std::string& what);

// Hexadecimal digits with optional blanks, ":" or "-" between pairs; returns
// the digits alone (an even number of them, at least one pair).
std::string CheckHexBytes(const std::string& text, const std::string& what);

// A 16-byte block as dotted decimal or as 32 hexadecimal digits; returns it
// dotted (through the library's conversion).
std::string CheckBlock(const std::string& text);

// The first line of a stream without its line end; UsageError naming `what`
// when there is none.
std::string ReadLine(std::istream& in, const std::string& what);

// Reads one secret line from the terminal without echoing it, or plainly from
// a pipe; `prompt` goes to stderr on a terminal only.
std::string ReadSecretLine(const std::string& prompt, const std::string& what);

}  // namespace dedi::tools
