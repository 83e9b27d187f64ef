// SPDX-License-Identifier: Apache-2.0
#include "keywright/eat_table.h"

#include <array>

#include "dedi/ConvertorUnit.h"

namespace keywright {

std::u16string EatText(const EATarray& eat) {
  std::u16string text;
  // Only the first 3 * kEatGroupsUsed entries are written, each in decimal and separated by dots.
  for (std::size_t i = 0; i < 3 * kEatGroupsUsed; ++i) {
    if (i > 0) text += u'.';
    for (char c : std::to_string(eat[i])) text += static_cast<char16_t>(c);
  }
  return text;
}

void StoreEatText(std::u16string_view text, EATarray& eat) {
  // The text is always parsed into a fixed 18 values, and all 18 are copied into the first entries
  // of eat.
  std::array<std::uint8_t, 18> values{};
  dedi::ParseDottedBytes(text, values);
  for (std::size_t i = 0; i < values.size(); ++i) eat[i] = values[i];
}

// The size code goes in bits 0 to 3, the writer in bits 4 and 5, and the reader in bits 6 and 7.
// Size 5, reader 1 and writer 2 give 0x05 | 0x20 | 0x40 = 0x65.
std::uint8_t PackFileEatGroup(const EATarray& eat, std::size_t group) {
  const unsigned size_code = eat[3 * group] & 0x0Fu;
  const unsigned reader = eat[3 * group + 1] & 0x03u;
  const unsigned writer = eat[3 * group + 2] & 0x03u;
  return static_cast<std::uint8_t>(size_code | (writer << 4) | (reader << 6));
}

// This is the inverse of PackFileEatGroup. Bits masked off when packing are lost, so a round trip
// keeps only the 4-bit size and the 2-bit levels.
void UnpackFileEatGroup(std::uint8_t packed, EATarray& eat, std::size_t group) {
  eat[3 * group] = packed & 0x0Fu;
  eat[3 * group + 1] = (packed >> 6) & 0x03u;
  eat[3 * group + 2] = (packed >> 4) & 0x03u;
}

}  // namespace keywright
