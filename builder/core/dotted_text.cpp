// SPDX-License-Identifier: Apache-2.0
#include "keywright/dotted_text.h"

#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <cstdint>

#include "dedi/ConvertorUnit.h"

namespace keywright {

namespace {
constexpr std::uint16_t kPasswordBytes = 16;
constexpr std::size_t kGroupWidth = 3;
// A group value of 256 or more does not fit a byte; MendOversizedGroup tests against this limit.
constexpr unsigned kByteLimit = 256;
constexpr unsigned kKeyBytes = 16;
// A random key leaves out 255 in every byte.
constexpr unsigned kRandomKeyLimit = 255;
}

// If the code page cannot encode the text, the result is nullopt. Otherwise the bytes are copied
// into 16 zero bytes, so "abc" becomes 3 bytes followed by 13 zeros, and anything past 16 bytes is
// cut off.
std::optional<std::u16string> PasswordToDotted(std::u16string_view typed, const PasswordCodePage& code_page) {
  const auto bytes = code_page.Encode(typed);
  if (!bytes) return std::nullopt;
  std::array<std::uint8_t, kPasswordBytes> padded{};
  std::copy_n(bytes->begin(), std::min(bytes->size(), padded.size()), padded.begin());
  return dedi::BytesToDotted(padded);
}

std::u16string DottedToPassword(std::u16string_view dotted, const PasswordCodePage& code_page) {
  std::array<std::uint8_t, kPasswordBytes> bytes{};
  dedi::ParseDottedBytes(dotted, bytes);
  // Decoding stops at the first zero byte, which drops the padding, and also drops any bytes after
  // an inner zero.
  const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  return code_page.Decode(std::string(bytes.begin(), end));
}

std::u16string WithoutBlanks(std::u16string_view masked) {
  std::u16string text(masked);
  std::erase(text, u' ');
  return text;
}

// The groups between dots are scanned from the left. Only digits count toward a group's value, and
// the value is capped at 9999 so long groups cannot overflow. The first group worth 256 or more is
// mended and returned with its start position. For example, "12.300.4" becomes "12.0  .4" with
// start 3.
std::optional<MendedGroups> MendOversizedGroup(std::u16string_view masked) {
  std::size_t start = 0;
  // After the last group, end equals the size and start becomes size + 1, which ends the loop; the
  // <= condition still checks an empty trailing group.
  while (start <= masked.size()) {
    std::size_t end = masked.find(u'.', start);
    if (end == std::u16string_view::npos) end = masked.size();
    unsigned value = 0;
    for (char16_t c : masked.substr(start, end - start))
      if (c >= u'0' && c <= u'9') value = std::min(value * 10 + static_cast<unsigned>(c - u'0'), 9999u);
    if (value >= kByteLimit) {
      std::u16string text(masked);
      // At most the group's first kGroupWidth characters are overwritten with "0" and blanks, so a
      // group's length never changes and the later dots keep their places.
      text.replace(start, std::min(kGroupWidth, end - start), std::u16string(u"0  ").substr(0, std::min(kGroupWidth, end - start)));
      return MendedGroups{text, start};
    }
    start = end + 1;
  }
  return std::nullopt;
}

std::u16string RandomKeyText() {
  std::u16string text;
  for (unsigned i = 0; i < kKeyBytes; ++i) {
    if (i > 0) text += u'.';
    // bounded(kRandomKeyLimit) gives 0 to 254. Sixteen such values are joined by dots.
    for (char c : std::to_string(QRandomGenerator::system()->bounded(kRandomKeyLimit))) text += static_cast<char16_t>(c);
  }
  return text;
}

}  // namespace keywright
