// SPDX-License-Identifier: Apache-2.0
// The platform's delimited-text reading (non-strict delimiter) and its
// integer syntax, which every conversion of delimited input relies on.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dedi/ConvertorUnit.h"

namespace dedi {
namespace {

constexpr char16_t kQuote = u'"';

// Codes 1 to 32; code 0 is the end of the text.
bool IsWhiteSpace(char16_t c) { return c >= 1 && c <= 32; }

// Reads a quoted item starting at text[pos] (the opening quote); a doubled
// quote stands for one. An unclosed quote runs to the end of the text.
std::u16string ReadQuotedItem(std::u16string_view text, std::size_t& pos) {
  std::u16string item;
  ++pos;
  while (pos < text.size()) {
    const char16_t c = text[pos++];
    if (c != kQuote) {
      item.push_back(c);
    } else if (pos < text.size() && text[pos] == kQuote) {
      item.push_back(kQuote);
      ++pos;
    } else {
      break;
    }
  }
  return item;
}

}  // namespace

std::vector<std::u16string> SplitDelimitedText(std::u16string_view text, char16_t delimiter) {
  // The platform's texts end at the first code 0.
  text = text.substr(0, text.find(u'\0'));

  std::vector<std::u16string> items;
  std::size_t pos = 0;
  const auto skip_white_space = [&] {
    while (pos < text.size() && IsWhiteSpace(text[pos])) ++pos;
  };

  skip_white_space();
  while (pos < text.size()) {
    if (text[pos] == kQuote) {
      items.push_back(ReadQuotedItem(text, pos));
    } else {
      const std::size_t start = pos;
      while (pos < text.size() && !IsWhiteSpace(text[pos]) && text[pos] != delimiter) ++pos;
      items.emplace_back(text.substr(start, pos - start));
    }
    skip_white_space();
    if (pos < text.size() && text[pos] == delimiter) {
      ++pos;
      if (pos == text.size()) items.emplace_back();
      skip_white_space();
    }
  }
  return items;
}

std::optional<std::int32_t> ParsePlatformInteger(std::u16string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == u'-' || text.front() == u'+')) {
    negative = text.front() == u'-';
    text.remove_prefix(1);
  }
  std::int64_t base = 10;
  if (text.starts_with(u'$')) {
    base = 16;
    text.remove_prefix(1);
  } else if (text.starts_with(u"0x") || text.starts_with(u"0X")) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;

  // One past the largest magnitude: -2^31 is the only value that needs it.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (const char16_t c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0 || digit >= base) return std::nullopt;
    magnitude = magnitude * base + digit;
    if (magnitude > kLimit) return std::nullopt;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace dedi
