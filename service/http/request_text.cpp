// SPDX-License-Identifier: Apache-2.0
#include "http/request_text.h"

#include <cstdint>
#include <optional>

namespace dedi::service {
namespace {

// Decodes strict UTF-8 into UTF-16 and gives nullopt on the first bad sequence, so the caller can
// fall back for the whole text. For example, E2 82 AC has a lead with three bits set, so two bytes
// follow: code 0x2 becomes 0x82, then 0x20AC, which is above the minimum 0x800.
std::optional<std::u16string> DecodeUtf8(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t extra = 0;
    std::uint32_t code = 0;
    std::uint32_t minimum = 0;
    if (lead < 0x80) {
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, code = lead & 0x1Fu, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, code = lead & 0x0Fu, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, code = lead & 0x07u, minimum = 0x10000;
    } else {
      return std::nullopt;
    }
    // A lead whose continuation bytes would run past the end counts as invalid.
    if (i + extra >= bytes.size() && extra > 0) return std::nullopt;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      code = (code << 6) | (next & 0x3Fu);
    }
    // Refuses overlong forms (below `minimum`), values past Unicode's range, and UTF-16 surrogates
    // written directly.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    // Splits the value into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which gives 0xD83D
    // and 0xDE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (code >> 10));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FFu));
    } else {
      out += static_cast<char16_t>(code);
    }
    i += extra + 1;
  }
  return out;
}

}  // namespace

// Falls back for the whole input, never per byte, so one invalid byte turns every byte into its
// own character.
std::u16string DecodeRequestText(std::string_view bytes) {
  if (auto text = DecodeUtf8(bytes)) return *std::move(text);
  std::u16string latin1;
  latin1.reserve(bytes.size());
  for (char c : bytes) latin1 += static_cast<char16_t>(static_cast<unsigned char>(c));
  return latin1;
}

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

}  // namespace dedi::service
