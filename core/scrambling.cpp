// SPDX-License-Identifier: Apache-2.0
#include <cstdint>

#include "dedi/ConvertorUnit.h"
#include "dedi/key_protocol.h"

namespace dedi {
namespace {

std::uint8_t Not(unsigned v) { return static_cast<std::uint8_t>(~v & 0xFFu); }
std::uint8_t Xor(unsigned a, unsigned b) { return static_cast<std::uint8_t>((a ^ b) & 0xFFu); }

// K[s] for selector s (1..4).
std::uint8_t KeyByte(const ScrambleKey& k, std::size_t selector_index) {
  return k[static_cast<std::size_t>(KeySelectorTable[selector_index] - 1)];
}

}  // namespace

std::optional<ScrambleKey> scramble_key_from_digits(std::u16string_view digits) {
  if (digits.size() != 8) return std::nullopt;
  ScrambleKey key{};
  for (std::size_t i = 0; i < 4; ++i) {
    const int hi = HexDigitValue(digits[2 * i]);
    const int lo = HexDigitValue(digits[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    key[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return key;
}

// The triples (3,4,5) .. (36,37,38) are independent, so any prefix ending at
// a triple boundary can be unscrambled on its own.
void ScrambleRequest(ReportBuffer& r, const ScrambleKey& k) {
  const auto [k1, k2, k3, k4] = k;
  r[1] = Xor(r[1], Not(Xor(k4, k3)));
  r[2] = Xor(r[2], Xor(k1, k2));
  for (std::size_t i = 1; i <= 12; ++i) {
    const std::size_t p = 3 * i + 1;
    r[p - 1] = Xor(r[p - 1], r[p]);
    r[p] = Xor(r[p], r[p + 1]);
    r[p + 1] = Xor(r[p + 1], Not(KeyByte(k, i - 1)));
  }
}

void UnscrambleRequest(ReportBuffer& r, const ScrambleKey& k) {
  const auto [k1, k2, k3, k4] = k;
  r[1] = Xor(r[1], Not(Xor(k4, k3)));
  r[2] = Xor(r[2], Xor(k1, k2));
  for (std::size_t i = 1; i <= 12; ++i) {
    const std::size_t p = 3 * i + 1;
    r[p + 1] = Xor(r[p + 1], Not(KeyByte(k, i - 1)));
    r[p] = Xor(r[p], r[p + 1]);
    r[p - 1] = Xor(r[p - 1], r[p]);
  }
}

void ScrambleAnswer(ReportBuffer& r, const ScrambleKey& k) {
  const auto [k1, k2, k3, k4] = k;
  r[1] = Xor(r[1], Not(Xor(k1, k3)));
  r[2] = Xor(r[2], Not(Xor(k2, k4)));
  for (std::size_t i = 1; i <= 5; ++i) {
    const std::size_t p = 3 * i + 2;
    r[p - 2] = Xor(r[p - 2], r[p - 1]);
    r[p - 1] = Xor(r[p - 1], r[p]);
    r[p] = Xor(r[p], Not(KeyByte(k, i - 1)));
  }
}

void UnscrambleAnswer(ReportBuffer& r, const ScrambleKey& k) {
  const auto [k1, k2, k3, k4] = k;
  r[1] = Xor(r[1], Not(Xor(k1, k3)));
  r[2] = Xor(r[2], Not(Xor(k2, k4)));
  for (std::size_t i = 1; i <= 5; ++i) {
    const std::size_t p = 3 * i + 2;
    r[p] = Xor(r[p], Not(KeyByte(k, i - 1)));
    r[p - 1] = Xor(r[p - 1], r[p]);
    r[p - 2] = Xor(r[p - 2], r[p - 1]);
  }
}

}  // namespace dedi
