// SPDX-License-Identifier: Apache-2.0
#include "console.h"

#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <iostream>

#include "dedi/ConvertorUnit.h"

namespace keywright::cli {

std::string ConsoleText(std::u16string_view text) {
  std::string out;
  for (char c : dedi::ToUtf8(text)) {
    if (c == '\r') {
      out += "\n    ";
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

// Turns echo off for as long as it lives, when standard input is a terminal.
class EchoOff {
 public:
  EchoOff() {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (!active_) return;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    std::cerr << '\n';
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  termios saved_{};
  bool active_ = false;
};

void StripLineEnd(std::string& line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
}

}  // namespace

std::optional<std::string> PromptPassword(std::string_view prompt) {
  if (isatty(STDIN_FILENO)) std::cerr << prompt << std::flush;
  std::string line;
  {
    EchoOff echo_off;
    if (!std::getline(std::cin, line)) return std::nullopt;
  }
  StripLineEnd(line);
  return line;
}

std::optional<std::string> FirstLineOf(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::string line;
  std::getline(in, line);  // an empty file is an empty password
  if (in.bad()) return std::nullopt;
  StripLineEnd(line);
  return line;
}

}  // namespace keywright::cli
