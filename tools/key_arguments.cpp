// SPDX-License-Identifier: Apache-2.0
#include "key_arguments.h"

#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <iostream>
#include <sstream>
#include <vector>

#include "dedi/ConvertorUnit.h"
#include "key_library.h"

namespace dedi::tools {
namespace {

std::string Trim(const std::string& text) {
  // Input made only of blanks becomes the empty string.
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

bool IsDecimalByte(const std::string& item) {
  // Allows one to three digits with a value of at most 255. "007" passes, while "256" and "0255"
  // fail. The length limit also keeps stoi within range.
  if (item.empty() || item.size() > 3) return false;
  for (const char c : item) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return std::stoi(item) <= 255;
}

}  // namespace

std::string CheckDottedBytes(const std::string& text, std::size_t count, const std::string& what) {
  const std::string trimmed = Trim(text);
  std::vector<std::string> items;
  std::stringstream stream(trimmed);
  for (std::string item; std::getline(stream, item, '.');) items.push_back(item);
  // getline drops a trailing empty field, so it is added back here. Thus "1.2.3." gives four items
  // with an empty last one, which IsDecimalByte rejects.
  if (!trimmed.empty() && trimmed.back() == '.') items.emplace_back();
  // The count must match exactly. "1.2.3" asked for as 4 bytes fails, and so does an empty text,
  // which gives no items.
  bool ok = items.size() == count;
  for (const auto& item : items) ok = ok && IsDecimalByte(item);
  if (!ok) {
    throw UsageError(what + " must be " + std::to_string(count) +
                     " decimal numbers from 0 to 255 separated by \".\"");
  }
  return trimmed;
}

std::string CheckHexBytes(const std::string& text, const std::string& what) {
  std::string digits;
  for (const char c : text) {
    // Separators are skipped wherever they appear, not only between pairs. For example, "0 a0b"
    // yields "0a0b".
    if (c == ' ' || c == ':' || c == '-') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) {
      throw UsageError(what + " holds '" + std::string(1, c) + "', which is not a hexadecimal digit");
    }
    digits.push_back(c);
  }
  if (digits.empty() || digits.size() % 2 != 0) {
    throw UsageError(what + " must be whole bytes: pairs of hexadecimal digits");
  }
  return digits;
}

std::string CheckBlock(const std::string& text) {
  const std::string trimmed = Trim(text);
  // Any dot selects the dotted form. Otherwise the text must hold exactly 32 hex digits, which are
  // converted to dotted form through the library.
  if (trimmed.find('.') != std::string::npos) return CheckDottedBytes(trimmed, 16, "the block");
  const std::string digits = CheckHexBytes(trimmed, "the block");
  if (digits.size() != 32) {
    throw UsageError("the block must be 16 bytes: 16 dotted decimal numbers or 32 hexadecimal digits");
  }
  return ToUtf8(KeyLibrary::HexToDotted(FromUtf8(digits), 16));
}

std::string ReadLine(std::istream& in, const std::string& what) {
  std::string line;
  if (!std::getline(in, line)) throw UsageError("no " + what + " was given");
  // Strips one trailing carriage return, so files with CRLF line ends read the same as LF files.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string ReadSecretLine(const std::string& prompt, const std::string& what) {
  // When standard input is not a terminal, the line is read plainly and no prompt is shown.
  if (!::isatty(STDIN_FILENO)) return ReadLine(std::cin, what);
  std::cerr << prompt << std::flush;
  termios saved{};
  // If the terminal settings cannot be read, echo stays on but the line is still read.
  const bool quiet = ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (quiet) {
    termios silent = saved;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
  }
  std::string line;
  const bool got = static_cast<bool>(std::getline(std::cin, line));
  // Echo is restored before `got` is tested, so the terminal gets its echo back even at end of
  // input.
  if (quiet) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  // Ends the prompt line, because the typed Enter was not echoed.
  std::cerr << '\n';
  if (!got) throw UsageError("no " + what + " was given");
  return line;
}

}  // namespace dedi::tools
