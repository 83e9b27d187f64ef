// SPDX-License-Identifier: Apache-2.0
// Drives the key tool's checks of typed values (vendor codes, passwords,
// secrets, hexadecimal data, cipher blocks) with any text, and checks that
// whatever they accept is what the library will read the way the user meant.
//
// Input: the text, as UTF-8 (ill-formed input becomes U+FFFD, as on a
// command line).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "key_arguments.h"

namespace {

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Accepted dotted text holds exactly `count` numbers of 0 to 255.
void CheckDotted(const std::string& text, std::size_t count) {
  try {
    const std::string dotted = dedi::tools::CheckDottedBytes(text, count, "value");
    std::size_t numbers = 0;
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = dotted.find('.', start);
      const std::string item = dotted.substr(start, end == std::string::npos ? std::string::npos : end - start);
      Require(!item.empty() && item.size() <= 3, "an accepted item has one to three digits");
      for (const char c : item) Require(c >= '0' && c <= '9', "an accepted item is decimal");
      Require(std::stoi(item) <= 255, "an accepted item is a byte");
      ++numbers;
      if (end == std::string::npos) break;
      start = end + 1;
    }
    Require(numbers == count, "accepted dotted text has the asked number of items");
  } catch (const dedi::tools::UsageError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckDotted(text, 4);
  CheckDotted(text, 16);
  try {
    const std::string digits = dedi::tools::CheckHexBytes(text, "value");
    Require(!digits.empty() && digits.size() % 2 == 0, "accepted hexadecimal data is whole bytes");
    for (const char c : digits) Require(IsHexDigit(c), "accepted hexadecimal data holds only digits");
  } catch (const dedi::tools::UsageError&) {
  }
  try {
    const std::string block = dedi::tools::CheckBlock(text);
    CheckDotted(block, 16);
    Require(dedi::tools::CheckDottedBytes(block, 16, "block") == block, "an accepted block is 16 dotted bytes");
  } catch (const dedi::tools::UsageError&) {
  }
  return 0;
}
